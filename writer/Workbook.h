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
// on a file name; an existing file is read, and nothing is written to it until
// Save, which writes the whole workbook to a temporary file in the same folder
// and renames it into place. A workbook destroyed without Save leaves the file
// as it was.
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

  // Completes the workbook and puts it in place of the file.
  virtual void Save() = 0;
};

// Opens the workbook of a file: Office Open XML when excel2007, else Excel 97.
// An existing file is read when readExisting; otherwise the workbook starts
// with no sheet. Raises qb::Exception when the file cannot be read.
std::unique_ptr<TWorkbook> OpenWorkbookFile(const std::string& path, bool excel2007, bool readExisting);

// Column letters of a 0-based column index ("A", "Z", "AA", ...).
std::string ColumnLetters(int col);

// A temporary file next to path, removed when the object dies unless it was
// renamed into place by Commit.
class TSiblingTempFile {
public:
  explicit TSiblingTempFile(const std::string& target);
  ~TSiblingTempFile();
  TSiblingTempFile(const TSiblingTempFile&) = delete;
  TSiblingTempFile& operator=(const TSiblingTempFile&) = delete;
  const std::string& Path() const { return path_; }
  // Flushes the written file to disk and renames it over the target.
  void Commit();

private:
  std::string target_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace qb
