#pragma once
#include <memory>
#include <string>

#include "writer/Workbook.h"

namespace qb {

// An ".xls" workbook (Excel 97: BIFF8 records in a compound document).
std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& path, bool readExisting, const std::string& outputPath);

}  // namespace qb
