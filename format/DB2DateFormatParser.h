#pragma once
#include "format/DateFormatParser.h"

namespace qb {

// Dates for DB2 targets: names in TIMESTAMP_FORMAT notation (FF3 ...).
class TDB2DateFormatParser : public TDateFormatParser {
public:
  void FinishValue() override;
  std::string FormatName(std::string_view genericName) override;
  std::string FunctionFormat(std::string_view format, TFieldType fieldType) override;
};

// Makes TDB2DateFormatParser creatable under "UDB2DateFormatParser.TDB2DateFormatParser".
void RegisterDB2DateFormatParser();

}  // namespace qb
