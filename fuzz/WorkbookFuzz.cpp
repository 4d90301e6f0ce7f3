#include "fuzz/WorkbookFuzz.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "writer/Workbook.h"

namespace qb::fuzz {

namespace {

struct TCellSeen {
  int Row, Col;
  std::string Text;
};

std::vector<TCellSeen> Cells(TWorkbook& book, int sheet) {
  std::vector<TCellSeen> cells;
  book.ReadCells(sheet, [&](const TWorkbookCell& cell) {
    cells.push_back({cell.Row, cell.Col, cell.Text});
    return cells.size() < 100000;
  });
  return cells;
}

bool Has(const std::vector<TCellSeen>& cells, int row, int col, const std::string& text) {
  for (const TCellSeen& cell : cells)
    if (cell.Row == row && cell.Col == col && cell.Text == text) return true;
  return false;
}

}  // namespace

void ExerciseWorkbook(const std::string& path, bool excel2007) {
  const std::string output = path + ".out";
  std::remove(output.c_str());
  int firstRow = -1;
  bool saved = false;
  std::string firstName;
  Refusable([&] {
    std::unique_ptr<TWorkbook> book = OpenWorkbookFile(path, excel2007, true, output);
    const int count = static_cast<int>(book->SheetNames().size());
    for (int i = 0; i < count; ++i) {
      const int lastRow = book->LastUsedRow(i);
      const int lastCol = book->LastUsedCol(i);
      FuzzCheck(lastRow >= -1 && lastCol >= -1, "last used row and column");
      (void)Cells(*book, i);
    }
    if (count > 0) {
      firstName = book->SheetNames()[0];
      book->SelectSheet(0);
      firstRow = book->LastUsedRow(0) + 1;
      book->SetText(firstRow, 0, "fuzz text");
      book->SetNumber(firstRow, 1, 2.5);
    }
    // A workbook that has a sheet of the name already is no test of the read-back.
    if (book->FindSheet("FuzzAdded") >= 0) return;
    book->InsertSheet(count, "FuzzAdded");
    book->SelectSheet(count);
    book->SetText(0, 0, "added sheet");
    book->SetNumber(1, 2, -7);
    book->Save();
    saved = true;
  });
  if (!saved) return;
  // What was saved reads back, with the cells where they were put. (Only
  // the sheet list of a workbook that had no sheet: parts that reading cells
  // needs, such as the shared strings, were never read from it, and may be
  // as damaged in the saved workbook as they were in it.)
  try {
    std::unique_ptr<TWorkbook> back = OpenWorkbookFile(output, excel2007, true);
    const int added = back->FindSheet("FuzzAdded");
    FuzzCheck(added >= 0, "the added sheet is in the saved workbook");
    if (firstRow < 0) return;
    const std::vector<TCellSeen> cells = Cells(*back, added);
    FuzzCheck(Has(cells, 0, 0, "added sheet") && Has(cells, 1, 2, "-7"), "the added sheet's cells");
    {
      const int first = back->FindSheet(firstName);
      FuzzCheck(first >= 0, firstName);
      const std::vector<TCellSeen> old = Cells(*back, first);
      FuzzCheck(Has(old, firstRow, 0, "fuzz text") && Has(old, firstRow, 1, "2.5"), "the rows added below");
    }
  } catch (const Exception& error) {
    Fail("the saved workbook cannot be read", error.what());
  }
}

}  // namespace qb::fuzz
