#pragma once
// What the Excel writer does with a user's existing workbook, on a workbook
// file made from fuzz input: read its sheets and cells, add rows below the
// cells of its first sheet, add a sheet, save. A workbook that could be read
// and saved must read back with the new cells where they were put.

#include <string>

namespace qb::fuzz {

void ExerciseWorkbook(const std::string& path, bool excel2007);

}  // namespace qb::fuzz
