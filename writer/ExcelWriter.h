#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StagedFile.h"
#include "writer/ColumnForms.h"
#include "writer/CompressingSink.h"
#include "writer/FileWriter.h"
#include "writer/Workbook.h"

namespace qb {

// The records of one conversion item into one sheet of a workbook, a header
// row of the column names first, continued on new sheets named base_2,
// base_3, ... when a sheet reaches its row limit. A new workbook, one sheet
// of an existing workbook replaced, or new rows below the used rows of an
// existing sheet; appending goes on through base_2, base_3, ... as they
// exist, passing over full sheets, and no sheet ever holds more rows than
// the limit. Values of numeric source columns become number cells, every
// other value a text cell (a BLOB its bytes in upper-case hexadecimal); NULL
// leaves the cell empty. The column map's forms (TColumnForms): a value equal
// to its column's NullIf text leaves the cell empty too, and a value of a date
// column that reads as a date becomes a date cell, shown in the column's date
// format.
//
// The workbook is written as a whole under a temporary name and put in place
// by AfterWork (see TStagedFile); from BeforeWork on, the file is locked
// against other exports, so two exports into one workbook run one after the
// other and each keeps the sheets of the one before.
//
// A workbook named with ".gz" or ".zst" after its extension is saved whole
// into a scratch file and compressed from there into the output; an earlier
// compressed workbook that the export changes is read decompressed. The
// name "-" (standard output) gets the saved workbook in the same way.
class TExcelWriter : public TFileWriter {
public:
  // Saves the workbook and puts it in place.
  void AfterWork() override;
  // Throws the new workbook away: the file and its ".bak" stay as they were.
  bool AbandonWork() override;
  void BeforeWork() override;
  // A record that failed before its Write keeps the row it reached; the next
  // record starts on the row below.
  void NewRecord() override;
  void SetValue(int index, std::string_view value) override;
  // A BLOB (upper-case hexadecimal) is a text cell in every column.
  void SetStoredValue(int index, std::string_view value, TStorageClass storage) override;
  // A BLOB whose hexadecimal no cell holds is refused before that text is
  // made.
  void SetBlobValue(int index, std::string_view bytes) override;
  void SetNullValue(int index) override;
  void Write() override;
  // Records written since BeforeWork; the workbook holds them only once it
  // was saved, all of them then.
  std::int64_t HandedRecordCount() const override { return handedRecords_; }
  std::int64_t SavedRecordCount() const override { return savedRecords_; }

  // Makes RowIndex the row below the last used row of CurrentSheetName.
  virtual void ContinueSheet() = 0;
  // Deletes the sheet named CurrentSheetName, when there is one.
  virtual void DeleteSheet() = 0;
  // Inserts a sheet named CurrentSheetName; RowIndex becomes 0.
  virtual void AddSheet() = 0;
  // Deletes every sheet.
  virtual void ClearWorkbook() {}
  // Makes CurrentSheetName the sheet written; writes the header row when
  // RowIndex is 0.
  virtual void SelectSheet() = 0;
  // Writes one cell of the current record.
  virtual void SetCell(int index, std::string_view value) = 0;
  // Writes one cell of the current record as text, whatever its column.
  virtual void SetTextCell(int index, std::string_view value) = 0;
  // Writes one cell of the current record as a date: the serial number (days
  // since 30 December 1899, the time as the fraction) shown with the number
  // format code.
  virtual void SetDateCell(int index, double serial, std::string_view numberFormat) = 0;
  virtual void EndRow() {}
  // Creates the workbook object of ResolvedFileName, reading an existing file,
  // with OutputPath as the file it is saved to.
  virtual void OpenWorkbook() = 0;
  // Writes the workbook to its output file and releases it.
  virtual void SaveWorkbook() = 0;
  // Releases the workbook without saving it.
  virtual void DropWorkbook() {}

  // The first 28 characters become the sheet name; the characters a sheet
  // name cannot hold ([ ] : * ? / \ and control characters) become "_", and
  // an empty name "Sheet".
  void SetSheetName(const std::string& name);
  void SetRecordLimit(int limit) { recordLimit_ = limit; }
  void SetSaveType(const std::string& saveType) { saveType_ = saveType; }
  // With replace, the export writes a new workbook in place of an existing
  // one; otherwise it changes the workbook. Either way, the workbook found
  // when the export starts is kept as ResolvedFileName + ".bak" (an older
  // backup is replaced) once the new one is in place; when it cannot be
  // kept, BeforeWork fails before anything is written.
  void BackupFile(bool replace);
  // Replaces the source column names (when there is no source structure).
  void SetSourceFieldNames(const std::vector<std::string>& names) { ReplaceSourceFieldNames(names); }

  const std::string& BaseSheetName() const { return baseSheetName_; }
  int SheetCounter() const { return sheetCounter_; }
  const std::string& CurrentSheetName() const { return currentSheetName_; }
  int RecordLimit() const { return recordLimit_; }
  bool IsNewFile() const { return isNewFile_; }
  const std::string& SaveType() const { return saveType_; }
  bool NeedNewSheet() const { return needNewSheet_; }
  bool HasSourceTypes() const { return hasSourceTypes_; }
  int RowIndex() const { return rowIndex_; }
  bool ReplaceWholeFile() const { return replaceWholeFile_; }

  // A value text as the number of a numeric cell: the program's own number
  // texts and the user's decimal separator are read; false for anything else
  // (and for integers too large to keep every digit in a cell's number).
  static bool ParseCellNumber(std::string_view value, double& number);

protected:
  enum TCellKind : std::uint8_t { ckText, ckNumber };
  TCellKind CellKind(int index);
  // True for a file written as Excel 97 (WorkbookKindOf).
  bool IsExcel97() const;
  // The file the workbook is saved to (its temporary name).
  const std::string& OutputPath() const { return saved_.IsOpen() ? saved_.Path() : output_.WritePath(); }
  // The file an existing workbook is read from.
  const std::string& InputPath() const { return earlier_.IsOpen() ? earlier_.Path() : ResolvedFileName(); }

  std::string currentSheetName_;
  int rowIndex_ = 0;

private:
  void StartNewSheetIfNeeded();
  // Bytes of the saved workbook into the output (raises EFileOutputError).
  void WriteOutput(std::string_view bytes);
  // Called in a handler: AbandonWork, then raises the exception handled,
  // its message naming the destination where it named a scratch file.
  [[noreturn]] void AbandonWorkNamingDestination();
  // A value that is no BLOB, by the column map's forms and the column's kind.
  void WriteValue(int index, std::string_view value);
  void SettleColumns();
  // Rows are added to the existing sheets (SaveType other than "Replace").
  bool Appending() const;

  std::string baseSheetName_;
  int sheetCounter_ = 1;
  int recordLimit_ = 65536;
  bool isNewFile_ = true;
  std::string saveType_;
  bool needNewSheet_ = false;
  bool hasSourceTypes_ = false;
  bool replaceWholeFile_ = false;
  bool recordOpen_ = false;
  std::int64_t handedRecords_ = 0;
  std::int64_t savedRecords_ = 0;
  std::vector<TCellKind> cellKinds_;
  std::uint64_t columnsRevision_ = UINT64_MAX;
  TColumnForms forms_;
  TStagedFile output_;
  // A compressed workbook, or one for standard output: the workbook as saved,
  // and the earlier one decompressed.
  TScratchFile saved_;
  TScratchFile earlier_;
};

// Carries out the workbook operations on the program's own workbook files.
class TDirectExcelWriter : public TExcelWriter {
public:
  TDirectExcelWriter();
  ~TDirectExcelWriter() override;

  void ContinueSheet() override;
  void DeleteSheet() override;
  void AddSheet() override;
  void ClearWorkbook() override;
  void SelectSheet() override;
  void SetCell(int index, std::string_view value) override;
  void SetTextCell(int index, std::string_view value) override;
  void SetDateCell(int index, double serial, std::string_view numberFormat) override;
  void OpenWorkbook() override;
  void SaveWorkbook() override;
  void DropWorkbook() override;

  TWorkbook* Workbook() const { return workbook_.get(); }
  const std::vector<std::string>& SheetNames() const { return sheetNames_; }
  int CurrentSheetIndex() const { return currentSheet_; }

private:
  void RefreshSheetNames();

  std::unique_ptr<TWorkbook> workbook_;
  std::vector<std::string> sheetNames_;
  int currentSheet_ = -1;
  // Where the sheet deleted last stood: its replacement takes its place.
  int replacedPosition_ = -1;
};

}  // namespace qb
