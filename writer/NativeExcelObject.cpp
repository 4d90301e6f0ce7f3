/*
 * Reads a workbook once on Open and keeps, for each sheet that has rows, its name, row count and
 * first-row texts; RowCount, FirstRow and SheetNames answer from that record. GetCellText instead
 * scans the workbook, which stays open, each time it is called. Open empties every record before
 * reading. On failure it releases the workbook and rethrows with the file name in front of the
 * reason, so a failed Open leaves no sheets listed.
 */
#include "writer/NativeExcelObject.h"

#include <filesystem>

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

// Names match ignoring case, and the first match wins; FirstRow below works the same way.
int TExcelObject::RowCount(const std::string& sheetName) const {
  for (const TSheetInfo& sheet : sheets_)
    if (SameText(sheet.Name, sheetName)) return sheet.RowCount;
  return 0;
}

std::vector<std::string> TExcelObject::FirstRow(const std::string& sheetName) const {
  for (const TSheetInfo& sheet : sheets_)
    if (SameText(sheet.Name, sheetName)) return sheet.FirstRow;
  return {};
}

void TNativeExcelObject::Open(const std::string& fileName) {
  fileName_ = fileName;
  sheets_.clear();
  sheetNames_.clear();
  totalRowCount_ = 0;
  try {
    const TWorkbookKind kind = WorkbookKindOf(fileName);
    if (kind == TWorkbookKind::Refused) throw Exception(kWorkbookExtensionsReason);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) throw Exception("the file does not exist");
    workbook_ = OpenWorkbookFile(fileName, kind == TWorkbookKind::Excel2007, true);
    const std::vector<std::string> names = workbook_->SheetNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
      TSheetInfo info;
      info.Name = names[i];
      // LastUsedRow is zero-based, so adding 1 gives a count. A negative result, such as -1 for an
      // empty sheet, is clamped to 0, and such a sheet is skipped, never listed and never counted.
      info.RowCount = std::max(0, workbook_->LastUsedRow(static_cast<int>(i)) + 1);
      if (info.RowCount == 0) continue;
      const int lastCol = workbook_->LastUsedCol(static_cast<int>(i));
      // One empty text per column up to the last used one, so columns without a cell still hold a
      // place: a last column of 4 gives five entries.
      info.FirstRow.assign(static_cast<std::size_t>(std::max(0, lastCol + 1)), std::string());
      // Returning false for the first cell past row 0 ends the walk, so only the first row is
      // read.
      workbook_->ReadCells(static_cast<int>(i), [&](const TWorkbookCell& cell) {
        if (cell.Row > 0) return false;
        if (cell.Col >= 0 && static_cast<std::size_t>(cell.Col) < info.FirstRow.size())
          info.FirstRow[static_cast<std::size_t>(cell.Col)] = cell.Text;
        return true;
      });
      totalRowCount_ += info.RowCount;
      sheetNames_.push_back(info.Name);
      sheets_.push_back(std::move(info));
    }
  } catch (const std::exception& e) {
    workbook_.reset();
    throw Exception("Can not read file \"" + fileName + "\" as Excel file: " + e.what());
  }
}

std::string TNativeExcelObject::GetCellText(const std::string& sheetName, int row, int col) {
  if (!workbook_) return {};
  const int index = workbook_->FindSheet(sheetName);
  if (index < 0) return {};
  std::string text;
  workbook_->ReadCells(index, [&](const TWorkbookCell& cell) {
    // row and col are 1-based and the cells 0-based, so row 3, column 2 matches cell (2, 1). The
    // walk ends past the wanted row or at the cell itself, and a cell the file lacks leaves the
    // text empty.
    if (cell.Row > row - 1) return false;
    if (cell.Row == row - 1 && cell.Col == col - 1) {
      text = cell.Text;
      return false;
    }
    return true;
  });
  return text;
}

}  // namespace qb
