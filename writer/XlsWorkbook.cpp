#include "writer/XlsWorkbook.h"

#include "platform/Error.h"

namespace qb {

std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& path, bool readExisting) {
  (void)readExisting;
  throw Exception("Cannot write \"" + path + "\": Excel 97 workbooks are not supported yet");
}

}  // namespace qb
