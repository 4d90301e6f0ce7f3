/*
 * Copies the records the destination refused into a comma-separated file through a text writer.
 * SetReader must come first for each item: it takes the reader's bad-file name and columns and
 * sets the writer's format. StartCreate clears the record flag for a run. WriteCurrentRecord opens
 * the file on the first refused record and appends the reader's current values. FinishBadFile then
 * either puts the file in place or drops it. Each failure is caught and logged at debug level, so
 * nothing here raises to the caller.
 */
#include "engine/BadFileCreator.h"

#include <filesystem>
#include <system_error>

#include "base/Log.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"
#include "source/DataReader.h"
#include "writer/TxtWriter.h"

namespace qb {

namespace fs = std::filesystem;

namespace {
constexpr const char* kFolderName = "Quillbarrow";

std::string DocumentsSubFolder() { return DocumentsFolder() + "/" + kFolderName; }
}  // namespace

// For a table named "Orders" this gives "<documents>/Quillbarrow/orders_bad.csv".
std::string DefaultBadFileName(const std::string& tableName) {
  return DocumentsSubFolder() + "/" + AsciiLower(tableName) + "_bad.csv";
}

TBadFileCreator::TBadFileCreator() : writer_(std::make_unique<TTxtWriter>()) {}

TBadFileCreator::~TBadFileCreator() = default;

// path_ is taken afresh from the reader, so a fallback path chosen for an earlier item does not
// carry over; columnCount_ fixes how many columns WriteCurrentRecord copies.
void TBadFileCreator::SetReader(TDataReader* reader) {
  reader_ = reader;
  path_ = reader->BadFileName();
  writer_->SetEncoding("UTF-8 + BOM");
  writer_->SetRawDelimiter(",");
  writer_->SetQuoteChar(U'"');
  writer_->SetHeader(reader->HasFieldNamesRow());
  writer_->SetQuotedNumber(true);
  writer_->SetReplaceCRLF(true);
  writer_->SetTrailing(false);
  writer_->SetOwnerOnly(true);
  columnCount_ = reader->FieldCount();
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(columnCount_));
  for (int i = 0; i < columnCount_; ++i) names.push_back(reader->FieldName(i));
  writer_->SetFieldNames(names);
  writer_->SetSourceFieldNames(names);
}

void TBadFileCreator::StartCreate() { hasRecords_ = false; }

void TBadFileCreator::WriteCurrentRecord() {
  try {
    OpenIfNeeded();
    // When the file could not be opened the record is dropped, and the next record tries to open
    // it again.
    if (!open_) return;
    writer_->NewRecord();
    for (int i = 0; i < columnCount_; ++i) {
      // A BLOB goes as its bytes, which the writer turns into hexadecimal a
      // piece at a time.
      std::string_view bytes;
      // When BlobBytes gives no bytes, the value's text is written instead.
      if (reader_->StorageClass(i) == scBlob && reader_->BlobBytes(i, bytes))
        writer_->SetBlobValue(i, bytes);
      else
        writer_->SetValue(i, reader_->Value(i));
    }
    writer_->Write();
    // Set only after a successful Write, so a failed write alone never makes FinishBadFile put the
    // file in place.
    hasRecords_ = true;
  } catch (const std::exception& error) {
    TLog::GetGlobalLogger().Debug(std::string("Write bad file error: ") + error.what());
  }
}

void TBadFileCreator::OpenIfNeeded() {
  if (open_) return;
  hasRecords_ = false;
  try {
    const std::string folder = DocumentsSubFolder();
    const std::string fileName = fs::path(path_).filename().string();
    // The per-user folder is created with private access only when the path lies in it; any other
    // folder must already exist.
    if (fs::path(path_).parent_path().string() == folder) MakePrivateFolders(folder);
    writer_->SetFileName(path_);
    try {
      writer_->BeforeWork();
    } catch (const std::exception& error) {
      // Where the reader's folder takes no file, the per-user folder does.
      if (path_ == folder + "/" + fileName) throw;
      TLog::GetGlobalLogger().Debug(std::string("Create bad file error: ") + error.what());
      MakePrivateFolders(folder);
      path_ = folder + "/" + fileName;
      writer_->SetFileName(path_);
      writer_->BeforeWork();
    }
    open_ = true;
  } catch (const std::exception& error) {
    TLog::GetGlobalLogger().Debug(std::string("Create bad file error: ") + error.what());
  }
}

void TBadFileCreator::FinishBadFile() {
  if (!open_) return;
  // Cleared before the writer is closed, so a failing close still leaves the next run free to open
  // the file again.
  open_ = false;
  // The file takes the place of an earlier one (kept as ".bak") only when
  // this run refused a record; otherwise the earlier one stays as it was.
  try {
    if (hasRecords_)
      writer_->AfterWork();
    else
      writer_->AbandonWork();
  } catch (const std::exception& error) {
    TLog::GetGlobalLogger().Debug(std::string("Close bad file error: ") + error.what());
  }
}

}  // namespace qb
