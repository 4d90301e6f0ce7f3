#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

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
  // The cell style that shows a number with the number format code (a date
  // format, for date cells), made the first time the code is asked for.
  virtual int NumberFormatStyle(std::string_view code) = 0;
  // A number cell in a style NumberFormatStyle gave.
  virtual void SetStyledNumber(int row, int col, double value, int style) = 0;

  // Completes the workbook in its output file and closes that.
  virtual void Save() = 0;
};

// The sheet list both workbook files keep: their sheets (each with a Name)
// in workbook order, the names SheetNames answers, and the sheet the cells
// go to. Inserting and removing sheets keeps that sheet the current one.
template <class TSheet>
class TSheetListWorkbook : public TWorkbook {
public:
  const std::vector<std::string>& SheetNames() const override { return names_; }

protected:
  // Raises "No sheet at index " + index for an index outside the list.
  void CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(sheets_.size()))
      throw Exception("No sheet at index " + std::to_string(index));
  }
  TSheet& SheetAt(int index) {
    CheckIndex(index);
    return sheets_[static_cast<std::size_t>(index)];
  }
  // Inserts the sheet at position (one outside 0 to the sheet count appends it).
  void InsertSheetAt(int position, TSheet sheet) {
    if (position < 0 || position > static_cast<int>(sheets_.size())) position = static_cast<int>(sheets_.size());
    sheets_.insert(sheets_.begin() + position, std::move(sheet));
    if (current_ >= position) ++current_;
    RefreshNames();
  }
  void EraseSheet(int index) {
    CheckIndex(index);
    sheets_.erase(sheets_.begin() + index);
    if (current_ > index) --current_;
    RefreshNames();
  }
  // After sheets_ changed by other means (a workbook read from its file).
  void RefreshNames() {
    names_.clear();
    for (const TSheet& sheet : sheets_) names_.push_back(sheet.Name);
  }

  std::vector<TSheet> sheets_;
  // The sheet the cells go to, -1 while none is selected.
  int current_ = -1;

private:
  std::vector<std::string> names_;
};

// The kinds of workbook file the program writes and reads.
enum class TWorkbookKind : unsigned char {
  Excel97,    // ".xls": BIFF8 records in a compound document
  Excel2007,  // ".xlsx": an Office Open XML package
  Refused,    // ".xlsm", ".xlsb": kinds a workbook of ours cannot be
};

// The one decision on a workbook file's kind, by its extension in any letter
// case: ".xlsx" is Excel 2007, ".xlsm" and ".xlsb" are refused, and ".xls",
// like any other extension or none, is Excel 97. A ".gz" or ".zst" ending
// is passed over ("book.xlsx.gz" is Excel 2007). Standard output ("-") is
// Excel 2007.
TWorkbookKind WorkbookKindOf(std::string_view fileName);
// Why a file of the Refused kind is not taken: "the workbook extensions are
// .xlsx and .xls."
extern const char* const kWorkbookExtensionsReason;

// The most a cell holds: 32767 characters, counted as UTF-16 code units, as
// the spreadsheet applications count them.
inline constexpr std::size_t kMaxCellTextUnits = 32767;
// The UTF-16 code units of a UTF-8 text; a byte that is no UTF-8 counts as
// the one U+FFFD it is written as.
std::size_t Utf16Length(std::string_view text);
// Raises qb::Exception "A cell of an Excel 97 sheet holds at most 32767
// characters, this text has N; try Xlsx (Excel 2007) format." (for Excel
// 2007: "A cell of an Excel 2007 sheet holds at most 32767 characters, this
// text has N.") when the text does not fit a cell: a longer text is refused,
// never cut. Costs nothing for a text of at most 32767 bytes.
void CheckCellTextLength(std::string_view text, bool excel97);
// The same for a text of `units` UTF-16 code units.
void CheckCellTextUnits(std::size_t units, bool excel97);

// Opens the workbook of a file: Office Open XML when excel2007, else Excel 97.
// An existing file is read when readExisting; otherwise the workbook starts
// with no sheet. Save writes to outputPath (a workbook opened without one
// can only be read). Raises qb::Exception when the file cannot be read.
std::unique_ptr<TWorkbook> OpenWorkbookFile(const std::string& path, bool excel2007, bool readExisting,
                                            const std::string& outputPath = {});

// Column letters of a 0-based column index ("A", "Z", "AA", ...).
std::string ColumnLetters(int col);

}  // namespace qb
