#pragma once
#include <memory>
#include <string>

#include "writer/Workbook.h"

namespace qb {

// An ".xlsx" workbook: a new package, or an existing one changed at the
// package level. Sheets are streamed into their entries, deflated on a
// thread of their own while the next rows are formatted; the parts the
// export does not touch are copied without recompressing.
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const std::string& path, bool readExisting, const std::string& outputPath);

}  // namespace qb
