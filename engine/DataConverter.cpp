#include "engine/DataConverter.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "base/Log.h"
#include "engine/BadFileCreator.h"
#include "engine/ConvertItem.h"
#include "platform/Interrupt.h"
#include "platform/Utf8.h"
#include "source/DataReader.h"
#include "writer/DataWriter.h"
#include "writer/FileWriter.h"
#include "writer/TextFileOutput.h"
#include "platform/Hex.h"

namespace qb {

namespace {

// The message of a failure as the log shows it: memory that ran out in words.
std::string FailureText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
  return error.what();
}

// Characters of a value a record error quotes: a longer value is cut there
// and its length added, so the message stays small whatever the value.
constexpr std::size_t kErrorValueChars = 1000;

std::string ErrorValueText(std::string_view value) {
  const std::string_view shown = Utf8Left(value, kErrorValueChars);
  if (shown.size() == value.size()) return std::string(value);
  return std::string(shown) + "... (" + std::to_string(Utf8Length(value)) + " characters)";
}

// The same for a BLOB given as its bytes, quoted as its hexadecimal text.
std::string ErrorBlobText(std::string_view bytes) {
  std::string text;
  const std::size_t shown = std::min(bytes.size(), kErrorValueChars / 2);
  AppendHex(text, bytes.substr(0, shown));
  if (shown < bytes.size()) text += "... (" + std::to_string(bytes.size() * 2) + " characters)";
  return text;
}

}  // namespace

std::string_view ConvertStepName(TConvertStep step) {
  switch (step) {
    case TConvertStep::None: return {};
    case TConvertStep::HasNext: return "HasNext";
    case TConvertStep::ConvertOneRecord: return "ConvertOneRecord";
    case TConvertStep::DoAfterConvertOneRecord: return "DoAfterConvertOneRecord";
    case TConvertStep::Next: return "Next";
  }
  return {};
}

std::int64_t TickCountMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ------------------------------------------------------------ TConvertStatus

void TConvertStatus::Start() {
  ConvertedRows = 0;
  ErrorCount = 0;
  StopMessage.clear();
  ErrorText.clear();
  Remarks.clear();
  StartTime = TickCountMs();
  Fire(OnStart);
}

void TConvertStatus::Finish() {
  EndTime = TickCountMs();
  Fire(OnEnd);
}

std::int64_t TConvertStatus::ElapsedMs() const { return TickCountMs() - StartTime; }

void TConvertStatus::AdjustTotal() {
  if (ConvertedRows != TotalRows && ErrorCount == 0) TotalRows = ConvertedRows;
}

// ------------------------------------------------------- TIterativeConverter

TIterativeConverter::TIterativeConverter() : status_(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() = default;

void TIterativeConverter::Execute() {
  step_ = TConvertStep::None;
  recordsHandled_ = 0;
  try {
    Init();
    StartConvert();
    recordsHandled_ = 0;
    step_ = TConvertStep::HasNext;
    while (HasNext() && !NeedStop()) {
      step_ = TConvertStep::ConvertOneRecord;
      ConvertOneRecord();
      step_ = TConvertStep::DoAfterConvertOneRecord;
      DoAfterConvertOneRecord();
      step_ = TConvertStep::Next;
      Next();
      ++recordsHandled_;
      step_ = TConvertStep::HasNext;
    }
    step_ = TConvertStep::None;
    EndConvert();
  } catch (const std::bad_alloc&) {
    // Memory ran out: the item stops (its output is thrown away in Cleanup,
    // which frees what the run held) and says so in words.
    CleanupAfterFailure();
    throw Exception("Out of memory at record " + std::to_string(recordsHandled_ + 1) + ": the export stopped.");
  } catch (...) {
    CleanupAfterFailure();
    throw;
  }
  Cleanup();
}

void TIterativeConverter::CleanupAfterFailure() {
  try {
    Cleanup();
  } catch (const std::exception& error) {
    TLog::GetGlobalLogger().Debug(std::string("Cleanup error: ") + error.what());
  }
}

bool TIterativeConverter::NeedStop() {
  // A signal, or the user's Stop, ends the run as a failure, so its output is
  // thrown away.
  CheckInterrupt();
  if (stopped_) throw EStopped();
  if (maxErrors_ > 0 && status_->ErrorCount > maxErrors_) {
    status_->StopMessage = "Maxinum error count (" + std::to_string(maxErrors_) + ") exceeded. ";
    TLog::GetGlobalLogger().Info(status_->StopMessage);
    TConvertStatus::Fire(status_->OnMessage);
    return true;
  }
  // The row count read before the first row is no limit: rows the source
  // still delivers are converted (the reader's end, or its row window, ends
  // the loop).
  return false;
}

void TIterativeConverter::DoAfterConvertOneRecord() {
  const std::int64_t converted = CurrentIndex() - status_->ErrorCount;
  status_->ConvertedRows = converted < 0 ? 0 : converted;
  TConvertStatus::Fire(status_->OnProgress);
}

// -------------------------------------------------------- TGridDataConverter

void TGridDataConverter::Debug(const std::string& text) {
  TLogger& log = TLog::GetGlobalLogger();
  if (log.Enabled(llDebug)) log.Debug(text);
}

void TGridDataConverter::Init() {
  runOk_ = false;
  leftIncomplete_ = false;
  handedAtStart_ = -1;
  status_->ConvertedRows = 0;
  outputDiscarded_ = false;
  reader_ = nullptr;
  writer_ = nullptr;
  badFile_ = nullptr;
  keyReader_ = nullptr;
  keyColumn_ = -1;
  haveKey_ = false;
  if (!item_) throw Exception("TGridDataConverter.Init: no convert item.");
  Debug("TGridDataConverter.Init ConvertItem.Prepare");
  item_->Prepare();
  Debug("TGridDataConverter.Init DataReader");
  reader_ = item_->DataReader();
  Debug("TGridDataConverter.Init DataWriter");
  writer_ = item_->DataWriter();
  Debug("TGridDataConverter.Init BadFileCreator");
  badFile_ = &item_->BadFileCreator();
  maxErrors_ = item_->MaxErrors();
  keyReader_ = item_->KeyReader();
  keyColumn_ = item_->KeyColumn();
  if (!reader_) throw Exception("TGridDataConverter.Init: the source made no reader.");
  if (!writer_) throw Exception("TGridDataConverter.Init: the destination made no writer.");
  status_->SourceDesc = reader_->GetDesc();
  status_->DestDesc = writer_->GetDesc();
  needDebugOnRecordLevel_ = TLog::GetGlobalLogger().Enabled(llDebug);
  Debug(std::string("TGridDataConverter.SetupNeedDebugOnRecordLevel: ") + (needDebugOnRecordLevel_ ? "-1" : "0"));
  Debug("TGridDataConverter.Init DataReader.Open");
  reader_->Open();
  CheckInterrupt();
  if (stopped_) throw EStopped();
  Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  item_->DoAfterDataReaderOpen();
  Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  badFile_->StartCreate();
  columnCount_ = reader_->FieldCount();
}

void TGridDataConverter::CalcTotalRows() {
  status_->TotalRows = reader_->RecordCount();
  Debug("CalcTotalRows: " + std::to_string(status_->TotalRows));
}

void TGridDataConverter::StartConvert() {
  recordErrorsLogged_ = 0;
  CalcTotalRows();
  status_->Start();
  try {
    // A writer shared with earlier items is opened by the first of them; when
    // that one never got so far, this item opens it.
    if (!item_->SharesWriter() || sharedOpenWriter_ != writer_) {
      Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      sharedOpenWriter_ = nullptr;
      writer_->BeforeWork();
      if (item_->SharesWriter() || !item_->FinishesWriter()) sharedOpenWriter_ = writer_;
    }
    writerOpen_ = true;
    handedAtStart_ = writer_->HandedRecordCount();
    writer_->Remarks().Clear();
    inspector_.Settle(writer_->TextNeeds());
    inspect_ = inspector_.Active();
    Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    if (!reader_->IsCountUnknown() && reader_->RecordCount() > 0) reader_->GotoIndex(1);
    Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& error) {
    // A file that was begun but whose start failed is thrown away in Cleanup.
    if (const auto* file = dynamic_cast<const TFlatFileWriter*>(writer_); file && file->FileOpen()) writerOpen_ = true;
    const std::string message = FailureText(error);
    ReportError(message);
    throw Exception(message);
  }
}

void TGridDataConverter::EndConvert() {
  try {
    if (item_->FinishesWriter()) {
      Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      writerOpen_ = false;
      sharedOpenWriter_ = nullptr;
      try {
        writer_->AfterWork();
      } catch (...) {
        // The file was not completed: it is thrown away, or, written in
        // place, holds only part.
        leftIncomplete_ = !writer_->AbandonWork();
        outputDiscarded_ = !leftIncomplete_;
        throw;
      }
    }
    Debug("TGridDataConverter.EndConvert Done");
    ReportRemarks();
    if (badFile_->HasRecords()) ReportError("Please see the Bad File: " + badFile_->Path() + ".");
  } catch (const std::exception& error) {
    const std::string message = FailureText(error);
    ReportError(message);
    // A destination that could not be completed fails the item.
    if (leftIncomplete_ || outputDiscarded_) throw Exception(message);
    return;
  }
  status_->AdjustTotal();
  runOk_ = true;
  status_->Finish();
}

void TGridDataConverter::Cleanup() {
  if (!runOk_ && writerOpen_) {
    // The output of a writer this item alone uses is thrown away: its
    // destination stays as it was (or, written in place, holds only part). A
    // shared one stays with the items that follow and is finished with them.
    if (sharedOpenWriter_ != writer_ && writer_) {
      writerOpen_ = false;
      try {
        leftIncomplete_ = !writer_->AbandonWork();
      } catch (const std::exception& error) {
        leftIncomplete_ = true;
        Debug(std::string("TGridDataConverter.Cleanup DataWriter.AbandonWork: ") + error.what());
      }
      outputDiscarded_ = !leftIncomplete_;
    } else {
      leftIncomplete_ = true;
    }
  }
  writerOpen_ = false;
  if (badFile_) badFile_->FinishBadFile();
  if (reader_) reader_->Close();
}

void TGridDataConverter::FinishSharedWriter() {
  TDataWriter* writer = sharedOpenWriter_;
  sharedOpenWriter_ = nullptr;
  writerOpen_ = false;
  if (!writer) return;
  Debug("TGridDataConverter.FinishSharedWriter DataWriter.AfterWork");
  try {
    writer->AfterWork();
  } catch (...) {
    leftIncomplete_ = !writer->AbandonWork();
    outputDiscarded_ = !leftIncomplete_;
    throw;
  }
}

bool TGridDataConverter::AbandonSharedWriter() {
  TDataWriter* writer = sharedOpenWriter_;
  sharedOpenWriter_ = nullptr;
  writerOpen_ = false;
  if (!writer) return false;
  Debug("TGridDataConverter.AbandonSharedWriter DataWriter.AbandonWork");
  leftIncomplete_ = !writer->AbandonWork();
  outputDiscarded_ = !leftIncomplete_;
  return true;
}

std::int64_t TGridDataConverter::WrittenRows() const {
  const std::int64_t converted = status_->ConvertedRows;
  // A destination given up leaves the earlier file in place: none arrived.
  if (outputDiscarded_) return 0;
  if (!writer_ || handedAtStart_ < 0 || sharedOpenWriter_ == writer_) return converted;
  const std::int64_t saved = writer_->SavedRecordCount();
  if (saved < 0) return converted;
  // The destination holds the first records it was handed: this run's are
  // those after handedAtStart_.
  return std::clamp<std::int64_t>(saved - handedAtStart_, 0, converted);
}

bool TGridDataConverter::HasNext() { return reader_->HasNext(); }

void TGridDataConverter::Next() { reader_->Next(); }

std::int64_t TGridDataConverter::CurrentIndex() { return reader_->RecNo(); }

bool TGridDataConverter::IsTotalUnknown() { return reader_->IsCountUnknown() || status_->TotalRows < 0; }

void TGridDataConverter::ConvertOneRecord() {
  ConvertValues();
  // The rows come in the key's order: the last one handled holds the
  // highest key. A record refused into the bad-record file was handled too.
  if (keyReader_) {
    keyReader_->ReadKey(keyColumn_, lastKey_);
    haveKey_ = true;
  }
}

void TGridDataConverter::ConvertValues() {
  TDataReader& reader = *reader_;
  TDataWriter& writer = *writer_;
  TValueRemarks& remarks = writer.Remarks();
  remarks.SetRecord(recordsHandled_ + 1);
  writer.NewRecord();
  for (int i = 0; i < columnCount_; ++i) {
    TStorageClass storage;
    std::string_view text;
    std::string_view bytes;
    bool blob = false;
    try {
      storage = reader.StorageClass(i);
      // A BLOB goes to the writer as its bytes: a large one is never held
      // whole as hexadecimal text.
      if (storage == scBlob) blob = reader.BlobBytes(i, bytes);
      if (storage != scNull && !blob) {
        text = reader.FilteredValue(i);
        if (inspect_ && (storage == scText || storage == scUnknown)) text = inspector_.Inspect(text, i, remarks);
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      ReadDataError(error);
      return;
    }
    try {
      if (storage == scNull)
        writer.SetNullValue(i);
      else if (blob)
        writer.SetBlobValue(i, bytes);
      else
        writer.SetStoredValue(i, text, storage);
    } catch (const EFileOutputError&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      if (blob)
        SetValueError(i, ErrorBlobText(bytes), error);
      else
        SetValueError(i, ErrorValueText(text), error);
      return;
    }
  }
  try {
    writer.Write();
  } catch (const EFileOutputError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    if (status_->ErrorCount < 20)
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + reader.PositionText() + ": " + error.what());
    else if (status_->ErrorCount == 20)
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    WriteDataError(error);
  }
}

void TGridDataConverter::ReadDataError(const std::exception& error) {
  ++status_->ErrorCount;
  ReportRecordError("Read Data Error, at: " + reader_->PositionText(), error);
}

void TGridDataConverter::SetValueError(int index, const std::string& value, const std::exception& error) {
  ++status_->ErrorCount;
  ReportRecordError("Set Value Error, at " + reader_->PositionText() + ", Col: " + std::to_string(index) + " [" +
                        reader_->FieldName(index) + "]" + ", Value: " + value,
                    error);
  badFile_->WriteCurrentRecord();
}

void TGridDataConverter::WriteDataError(const std::exception& error) {
  ++status_->ErrorCount;
  std::string text = "Write Data Error, at: " + reader_->PositionText() + "\r\n";
  for (int i = 0; i < columnCount_; ++i) {
    std::string shown;
    std::size_t length = 0;
    try {
      std::string_view bytes;
      if (reader_->StorageClass(i) == scBlob && reader_->BlobBytes(i, bytes)) {
        shown = ErrorBlobText(bytes);
        length = bytes.size() * 2;
      } else {
        const std::string_view value = reader_->Value(i);
        shown = ErrorValueText(Trim(value));
        length = Utf8Length(value);
      }
    } catch (const std::exception&) {
      shown.clear();
      length = 0;
    }
    text += "Col: " + std::to_string(i) + "  Value: " + shown + "  Length: " + std::to_string(length) + "\r\n";
  }
  ReportRecordError(text, error);
  badFile_->WriteCurrentRecord();
}

void TGridDataConverter::ReportRecordError(const std::string& text, const std::exception& error) {
  status_->ErrorText = text + "\r\n" + error.what();
  TConvertStatus::Fire(status_->OnError);
  if (recordErrorsLogged_ < 5) {
    ++recordErrorsLogged_;
    TLog::GetGlobalLogger().Error(error.what());
  }
}

void TGridDataConverter::ReportRemarks() {
  const TValueRemarks& remarks = writer_->Remarks();
  if (!remarks.Any()) return;
  for (std::string& line : DescribeValueRemarks(remarks, writer_->FieldNames(), inspector_.CodePage())) {
    TLog::GetGlobalLogger().Warn(line);
    status_->Remarks.push_back(std::move(line));
  }
}

void TGridDataConverter::ReportError(const std::string& message) {
  status_->ErrorText = "On record index " + std::to_string(reader_ ? CurrentIndex() : 0) + ", " + message;
  TConvertStatus::Fire(status_->OnError);
  TLog::GetGlobalLogger().Error(message);
}

}  // namespace qb
