#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// One cell value read from a workbook.
struct TWorkbookCell {
  int Row = 0;  // 0-based
  int Col = 0;  // 0-based
  bool IsNumber = false;
  double Number = 0;
  std::string Text;  // the text, or the number as text
};

// The workbook files the Excel writer reads and writes. A workbook is opened
// on a file name, from which an existing workbook is read, and on the output
// file the new workbook goes to (the temporary file of a TStagedFile, which
// the caller puts in place): the file read is never written. A workbook
// destroyed without Save leaves its output incomplete, to be thrown away.
//
// Cells are written as a stream: into one sheet at a time (the one selected
// last), row by row upwards, columns upwards within a row. A sheet that held
// rows before gets the new rows below them.
class TWorkbook {
public:
  virtual ~TWorkbook() = default;

  // The sheet names in workbook order.
  virtual const std::vector<std::string>& SheetNames() const = 0;
  // Index of the sheet named name, ignoring letter case, or -1.
  int FindSheet(std::string_view name) const;

  virtual void DeleteSheet(int index) = 0;
  // Inserts an empty sheet at position (0 to the sheet count).
  virtual void InsertSheet(int position, const std::string& name) = 0;
  // The last used row (0-based) of a sheet, -1 when it has none.
  virtual int LastUsedRow(int index) = 0;
  // The last used column (0-based) of a sheet, -1 when it has none.
  virtual int LastUsedCol(int index) = 0;
  // Reads the cells of a sheet in row order; the visitor returns false to stop.
  virtual void ReadCells(int index, const std::function<bool(const TWorkbookCell&)>& visit) = 0;

  // Makes the sheet at index the one the cells go to. Once another sheet was
  // selected, a sheet cannot be written again.
  virtual void SelectSheet(int index) = 0;
  virtual void SetText(int row, int col, std::string_view text) = 0;
  virtual void SetNumber(int row, int col, double value) = 0;

  // Completes the workbook in its output file and closes that.
  virtual void Save() = 0;
};

// Opens the workbook of a file: Office Open XML when excel2007, else Excel 97.
// An existing file is read when readExisting; otherwise the workbook starts
// with no sheet. Save writes to outputPath (a workbook opened without one
// can only be read). Raises qb::Exception when the file cannot be read.
std::unique_ptr<TWorkbook> OpenWorkbookFile(const std::string& path, bool excel2007, bool readExisting,
                                            const std::string& outputPath = {});

// Column letters of a 0-based column index ("A", "Z", "AA", ...).
std::string ColumnLetters(int col);

}  // namespace qb
