/*
 * Writes records into Excel workbooks, one row per record, and moves on to numbered sheets
 * whenever a sheet reaches the record limit. TExcelWriter holds the run logic. BeforeWork locks
 * the destination and chooses between a new workbook, a replaced sheet or appending. The value
 * setters start a new sheet lazily and route each value to a number, date or text cell. AfterWork
 * saves, recompresses when needed and commits. TDirectExcelWriter supplies the sheet operations on
 * a workbook object. rowIndex_ is the shared cursor: at 0, SelectSheet writes the header and moves
 * it to 1.
 */
#include "writer/ExcelWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/StandardOutput.h"
#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

bool ParseDouble(std::string_view text, double& number) {
  if (text.empty()) return false;
  // from_chars rejects a leading '+', so it is dropped here; trailing text, infinities and NaN are
  // all refused.
  if (text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(number);
}

}  // namespace

bool TExcelWriter::ParseCellNumber(std::string_view value, double& number) {
  value = Trim(value);
  // The 64-character bound also guarantees that the locale copy below fits its fixed buffer.
  if (value.empty() || value.size() > 64) return false;
  const char separator = UserLocale().DecimalSeparator;
  bool parsed = ParseDouble(value, number);
  // A retry with the locale separator turned into '.' happens only when that separator appears and
  // no '.' does. With ',': "3,5" fails first, then parses as 3.5; "1.234,5" gets no retry and
  // stays text.
  if (!parsed && separator != '.' && value.find(separator) != std::string_view::npos &&
      value.find('.') == std::string_view::npos) {
    char buffer[64];
    std::size_t n = 0;
    for (char c : value) buffer[n++] = c == separator ? '.' : c;
    parsed = ParseDouble(std::string_view(buffer, n), number);
  }
  if (!parsed) return false;
  // A whole number the cell's number cannot hold with every digit stays text.
  if (std::fabs(number) >= 9007199254740992.0 && value.find_first_of(".eE,") == std::string_view::npos) {
    std::string_view digits = value.front() == '+' ? value.substr(1) : value;
    long long whole = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    if (number >= 9223372036854775807.0 || static_cast<long long>(number) != whole) return false;
  }
  return true;
}

void TExcelWriter::SetSheetName(const std::string& name) {
  // The name is cut to 28 characters. Characters not allowed in sheet names, and control
  // characters, become '_'. A blank result becomes "Sheet".
  std::string sheet(Utf8Left(name, 28));
  for (char& c : sheet)
    if (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20)
      c = '_';
  if (Trim(sheet).empty()) sheet = "Sheet";
  currentSheetName_ = sheet;
  baseSheetName_ = sheet;
  // The counter starts at 1, so the first extra sheet is named base + "_2".
  sheetCounter_ = 1;
}

// Only records the choice; it takes effect in BeforeWork, once the file is locked.
void TExcelWriter::BackupFile(bool replace) { replaceWholeFile_ = replace; }

bool TExcelWriter::IsExcel97() const { return WorkbookKindOf(ResolvedFileName()) == TWorkbookKind::Excel97; }

void TExcelWriter::BeforeWork() {
  // A kind of workbook that cannot be written is refused before anything
  // happens to the file or its folder.
  if (WorkbookKindOf(ResolvedFileName()) == TWorkbookKind::Refused)
    throw Exception("Cannot write \"" + ResolvedFileName() + "\": " + kWorkbookExtensionsReason);
  ForceFileFolder();
  needNewSheet_ = true;
  if (IsExcel97() && FieldNames().size() > 255)
    throw Exception(
        "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
  const int fileMax = IsExcel97() ? 65536 : 1048576;
  // A limit of 0 or less, or one above the format's row count, becomes that count; the limit
  // includes the header row, as rowIndex_ does.
  if (recordLimit_ <= 0 || recordLimit_ > fileMax) recordLimit_ = fileMax;
  hasSourceTypes_ = !SourceFieldTypes().Empty();
  forms_.Settle(DestTableStruct(), FieldNames(), true);
  // From here on no other export changes the file; what it holds now is what
  // this export reads and keeps as ".bak". A symbolic link is replaced, never
  // read through.
  output_.Begin(ResolvedFileName(), NoticeLockWait);
  // Replacing the whole file, or having no regular file in place, starts a new workbook; otherwise
  // the existing workbook either has its sheet replaced or is appended to.
  isNewFile_ = replaceWholeFile_ || !output_.HadRegularFile();
  handedRecords_ = 0;
  savedRecords_ = 0;
  try {
    const TCompression compression = CompressionOf(ResolvedFileName());
    // Compressed destinations and standard output get a scratch file saved_. An existing
    // compressed file is first decompressed into earlier_.
    if (compression != TCompression::None || IsStandardOutputName(ResolvedFileName())) {
      saved_.Make(ResolvedFileName());
      if (!isNewFile_) {
        earlier_.Make(ResolvedFileName());
        DecompressFile(ResolvedFileName(), compression, earlier_.Fd());
      }
    }
    OpenWorkbook();
    if (isNewFile_) {
      ClearWorkbook();
      AddSheet();
    } else if (!Appending()) {
      DeleteSheet();
      AddSheet();
    } else {
      ContinueSheet();
    }
    needNewSheet_ = false;
    recordOpen_ = false;
    SelectSheet();
    // A sheet that earlier runs filled takes no more rows: the first record
    // moves on to the next sheet.
    if (rowIndex_ >= recordLimit_) needNewSheet_ = true;
  } catch (...) {
    // Any failure abandons the destination, and the error is rethrown with the scratch paths
    // replaced by the destination's name.
    AbandonWorkNamingDestination();
  }
}

// Any SaveType other than "replace", in any letter case, appends; a new file never appends.
bool TExcelWriter::Appending() const { return !isNewFile_ && AsciiLower(saveType_) != "replace"; }

void TExcelWriter::StartNewSheetIfNeeded() {
  if (!needNewSheet_) return;
  const bool appending = Appending();
  for (;;) {
    ++sheetCounter_;
    // A sheet name holds at most 31 characters: from the hundredth sheet on,
    // the base gives way to the suffix.
    const std::string suffix = "_" + std::to_string(sheetCounter_);
    // The base is cut so that base plus suffix fits in 31 characters. For example, a 28-character
    // base with counter 100 gets the suffix "_100" and keeps 27 of its characters.
    currentSheetName_ =
        std::string(Utf8Left(baseSheetName_, 31 - std::min<std::size_t>(suffix.size(), 31))) + suffix;
    if (!appending) {
      // The sheets of this run replace those of an earlier one.
      DeleteSheet();
      AddSheet();
      break;
    }
    // An existing sheet of the series is continued below its rows (a sheet
    // that does not exist yet is made); a full one is passed over.
    ContinueSheet();
    // When appending, sheets that are already full are passed over, so the counter may rise
    // several times in one call.
    if (rowIndex_ < recordLimit_) break;
  }
  SelectSheet();
  needNewSheet_ = false;
}

void TExcelWriter::SetValue(int index, std::string_view value) {
  StartNewSheetIfNeeded();
  WriteValue(index, value);
}

void TExcelWriter::SetStoredValue(int index, std::string_view value, TStorageClass storage) {
  StartNewSheetIfNeeded();
  // A BLOB's hex text skips number and date detection and becomes a text cell, unless it matches
  // the column's NULL form.
  if (storage != scBlob)
    WriteValue(index, value);
  else if (!forms_.IsNull(index, value))
    SetTextCell(index, value);
}

void TExcelWriter::SetBlobValue(int index, std::string_view bytes) {
  // Each byte becomes two hex characters, so an oversize BLOB is checked before its text is built,
  // with the sheet settled first.
  if (bytes.size() * 2 > kMaxCellTextUnits) {
    StartNewSheetIfNeeded();
    CheckCellTextUnits(bytes.size() * 2, IsExcel97());
  }
  TFileWriter::SetBlobValue(index, bytes);
}

void TExcelWriter::WriteValue(int index, std::string_view value) {
  if (forms_.IsNull(index, value)) return;  // an empty cell, as for NULL
  double serial = 0;
  std::string_view numberFormat;
  if (forms_.ReadSerial(index, value, serial, numberFormat))
    SetDateCell(index, serial, numberFormat);
  else
    SetCell(index, value);
}

void TExcelWriter::SetNullValue(int index) {
  (void)index;
  // The cell stays empty, but a pending sheet change still happens, so a record of NULLs alone
  // lands on the new sheet.
  StartNewSheetIfNeeded();
}

void TExcelWriter::NewRecord() {
  // A NewRecord with no Write since the previous one still advances the row, so the earlier cells
  // are not overwritten.
  if (recordOpen_) {
    ++rowIndex_;
    if (rowIndex_ >= recordLimit_) needNewSheet_ = true;
  }
  recordOpen_ = true;
}

void TExcelWriter::Write() {
  recordOpen_ = false;
  EndRow();
  ++handedRecords_;
  ++rowIndex_;
  // Reaching the limit only sets needNewSheet_. The sheet changes at the next value, so no empty
  // sheet is added after the final record.
  if (rowIndex_ >= recordLimit_) needNewSheet_ = true;
}

void TExcelWriter::AfterWork() {
  // Returns early when the output is not open.
  if (!output_.IsOpen()) return;
  try {
    SaveWorkbook();
    earlier_.Close();
    if (saved_.IsOpen()) {
      // The saved scratch file is compressed as the file name asks and then written to the output
      // descriptor.
      CopyCompressed(saved_.Fd(), CompressionOf(ResolvedFileName()),
                     [this](std::string_view bytes) { WriteOutput(bytes); });
      saved_.Close();
    }
    output_.Commit();
    // Records count as saved only after Commit succeeded.
    savedRecords_ = handedRecords_;
  } catch (...) {
    AbandonWorkNamingDestination();
  }
}

void TExcelWriter::AbandonWorkNamingDestination() {
  const std::exception_ptr current = std::current_exception();
  std::string text;
  bool fileError = false;
  try {
    // Rethrown only to learn the type. File-output errors keep their type, other Exceptions keep
    // their text, and anything else has empty text and is rethrown unchanged below.
    std::rethrow_exception(current);
  } catch (const EFileOutputError& e) {
    text = e.what();
    fileError = true;
  } catch (const Exception& e) {
    text = e.what();
  } catch (...) {
  }
  // The workbook code names the scratch files it was given: the message
  // names the destination instead.
  std::string named = text;
  for (const TScratchFile* scratch : {&saved_, &earlier_})
    if (scratch->IsOpen()) named = ReplaceAll(named, "\"" + scratch->Path() + "\"", DestinationLabel(ResolvedFileName()));
  AbandonWork();
  // When no scratch path occurred in the text, the original exception is rethrown with its own
  // type.
  if (named == text) std::rethrow_exception(current);
  if (fileError) throw EFileOutputError(named);
  throw Exception(named);
}

void TExcelWriter::WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(output_.Fd(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // A write of zero bytes without an error is treated as EIO, so the loop cannot spin.
    const int error = written < 0 ? errno : EIO;
    // Standard output written in place: a signal ends the wait.
    if (error == EINTR) {
      CheckInterrupt();
      continue;
    }
    // A non-blocking output waits until it becomes writable instead of failing.
    if (error == EAGAIN || error == EWOULDBLOCK) {
      WaitWritable(output_.Fd());
      continue;
    }
    throw EFileOutputError(IsStandardOutputName(ResolvedFileName())
                               ? "Cannot write to standard output: " + std::string(std::strerror(error))
                               : "Cannot write file \"" + ResolvedFileName() + "\": " + std::strerror(error));
  }
}

bool TExcelWriter::AbandonWork() {
  DropWorkbook();
  saved_.Close();
  earlier_.Close();
  // The workbook and the scratch files are released first; output_.Abandon tells whether the
  // destination was left as before.
  return output_.Abandon();
}

void TExcelWriter::SettleColumns() {
  const std::vector<std::string>& names = SourceFieldNames();
  // Every column starts as text, and only source columns of a numeric type become numbers. The
  // kinds are indexed by position in SourceFieldNames and are rebuilt whenever SourceRevision
  // changes.
  cellKinds_.assign(names.size(), ckText);
  if (hasSourceTypes_)
    for (std::size_t i = 0; i < names.size(); ++i)
      if (const TFieldType* type = SourceFieldTypes().Find(names[i]))
        if (IsNumericFieldType(*type)) cellKinds_[i] = ckNumber;
  columnsRevision_ = SourceRevision();
}

TExcelWriter::TCellKind TExcelWriter::CellKind(int index) {
  if (columnsRevision_ != SourceRevision()) SettleColumns();
  // An index outside the known columns is written as text.
  if (index < 0 || static_cast<std::size_t>(index) >= cellKinds_.size()) return ckText;
  return cellKinds_[static_cast<std::size_t>(index)];
}

// ------------------------------------------------------------ direct writer

TDirectExcelWriter::TDirectExcelWriter() = default;
TDirectExcelWriter::~TDirectExcelWriter() = default;

void TDirectExcelWriter::RefreshSheetNames() { sheetNames_ = workbook_->SheetNames(); }

void TDirectExcelWriter::OpenWorkbook() {
  workbook_ = OpenWorkbookFile(InputPath(), !IsExcel97(), !IsNewFile(), OutputPath());
  currentSheet_ = -1;
  replacedPosition_ = -1;
  RefreshSheetNames();
}

void TDirectExcelWriter::ClearWorkbook() {
  // Deleting from the last index down keeps the remaining indexes valid.
  for (int i = static_cast<int>(workbook_->SheetNames().size()) - 1; i >= 0; --i) workbook_->DeleteSheet(i);
  sheetNames_.clear();
}

void TDirectExcelWriter::DeleteSheet() {
  RefreshSheetNames();
  const int index = workbook_->FindSheet(currentSheetName_);
  if (index < 0) return;
  workbook_->DeleteSheet(index);
  // The position is remembered so that the AddSheet which follows puts the new sheet where the old
  // one was.
  replacedPosition_ = index;
  RefreshSheetNames();
}

void TDirectExcelWriter::AddSheet() {
  // A replaced sheet keeps its place; any other new sheet goes last.
  const int count = static_cast<int>(workbook_->SheetNames().size());
  // For example, replacing the second of three sheets records 1; after the deletion count is 2, so
  // the new sheet returns to index 1. The position is used once, then cleared.
  const int position = replacedPosition_ >= 0 && replacedPosition_ <= count ? replacedPosition_ : count;
  workbook_->InsertSheet(position, currentSheetName_);
  replacedPosition_ = -1;
  RefreshSheetNames();
  rowIndex_ = 0;
}

void TDirectExcelWriter::ContinueSheet() {
  const int index = workbook_->FindSheet(currentSheetName_);
  if (index < 0) {
    // Nothing to continue: the sheet is made.
    AddSheet();
    return;
  }
  // Writing continues one row past the row LastUsedRow reports, so the earlier rows stay.
  rowIndex_ = workbook_->LastUsedRow(index) + 1;
}

void TDirectExcelWriter::SelectSheet() {
  currentSheet_ = workbook_->FindSheet(currentSheetName_);
  if (currentSheet_ < 0) throw Exception("The workbook has no sheet \"" + currentSheetName_ + "\"");
  workbook_->SelectSheet(currentSheet_);
  // Only a sheet at row 0 gets the field names; a sheet being continued keeps its existing rows.
  if (rowIndex_ == 0) {
    const std::vector<std::string>& names = FieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) workbook_->SetText(0, static_cast<int>(i), names[i]);
    rowIndex_ = 1;
  }
}

void TDirectExcelWriter::SetCell(int index, std::string_view value) {
  if (CellKind(index) == ckNumber) {
    // An empty value in a numeric column leaves the cell empty.
    if (value.empty()) return;
    double number = 0;
    if (ParseCellNumber(value, number)) {
      workbook_->SetNumber(rowIndex_, index, number);
      return;
    }
    // Not a number after all: the text is kept rather than lost.
  }
  workbook_->SetText(rowIndex_, index, value);
}

void TDirectExcelWriter::SetTextCell(int index, std::string_view value) { workbook_->SetText(rowIndex_, index, value); }

void TDirectExcelWriter::SetDateCell(int index, double serial, std::string_view numberFormat) {
  // A date is stored as its serial number, styled with the given number format.
  workbook_->SetStyledNumber(rowIndex_, index, serial, workbook_->NumberFormatStyle(numberFormat));
}

void TDirectExcelWriter::SaveWorkbook() {
  if (!workbook_) return;
  workbook_->Save();
  // Resetting the workbook after Save means a later DropWorkbook or SaveWorkbook finds nothing to
  // act on.
  workbook_.reset();
}

void TDirectExcelWriter::DropWorkbook() { workbook_.reset(); }

}  // namespace qb
