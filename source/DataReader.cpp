#include "source/DataReader.h"

namespace qb {

std::string TDataReader::PositionText() const { return " Row " + std::to_string(RecNo()); }

std::string TDataReader::DescribeReader() {
  return "DataReader class " + ClassName() + "\r\n" + " Desc: " + GetDesc();
}

}  // namespace qb
