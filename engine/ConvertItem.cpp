/*
 * Ties one conversion item to the session options it is pointed at and builds what the converter
 * runs on. Configure must come first. Prepare checks that the options are set, then builds the
 * source reader and, unless it shares one, the destination writer; it may wrap the reader in a row
 * window and tells the writer about the source. DoAfterDataReaderOpen runs once the reader is
 * open. The converter then takes the reader, writer and bad-record file from the item.
 */
#include "engine/ConvertItem.h"

#include <algorithm>
#include <cstdio>

#include "base/Log.h"
#include "engine/BadFileCreator.h"
#include "platform/Error.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertSession.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "source/FilterDataReader.h"
#include "writer/DataWriter.h"

namespace qb {

namespace {
// The quoted step name is logged only at debug level, and the text is built only then.
void Step(const char* name) {
  TLogger& log = TLog::GetGlobalLogger();
  if (log.Enabled(llDebug)) log.Debug(std::string("\"") + name + "\"");
}
}  // namespace

TConvertItem::TConvertItem() : badFile_(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Configure(TConvertSession& session) {
  multiItems_ = session.GetItemCount() > 1;
  sourceOptions_ = &session.SourceSetOptions().CurrentSourceOptions();
  destOptions_ = &session.DestSetOptions().CurrentDestOptions();
  rowsSelectOptions_ = &session.RowsSelectOptions();
  miscOptions_ = &session.MiscOptions();
}

// Without NTo1 no item shares and each finishes its own writer; with it every item but the first
// shares and only the last finishes. With no destination options the item neither shares nor
// leaves the writer open.
bool TConvertItem::SharesWriter() const { return destOptions_ && destOptions_->NTo1 && !destOptions_->FirstItem; }

bool TConvertItem::FinishesWriter() const { return !destOptions_ || !destOptions_->NTo1 || destOptions_->LastItem; }

// With no miscellaneous options this is 0, which means no limit.
long long TConvertItem::MaxErrors() const { return miscOptions_ ? miscOptions_->ErrorsToAllow : 0; }

bool TConvertItem::NeedConvert() const { return destOptions_ && destOptions_->CanWrite(); }

void TConvertItem::Prepare() {
  if (!sourceOptions_ || !destOptions_ || !rowsSelectOptions_ || !miscOptions_)
    throw Exception("TConvertItem.Prepare: the item is not configured.");
  TLogger& log = TLog::GetGlobalLogger();

  Step("SourceOptions.PrepareConvert");
  // Unlike the other steps, this one also goes to the "cmdline" logger at info level, whatever the
  // debug setting.
  TLog::GetLogger("cmdline").Info("\"SourceOptions.PrepareConvert\"");
  // Cleared before PrepareConvert, so a failed prepare keeps no key from an earlier item.
  keyReader_ = nullptr;
  keyColumn_ = -1;
  sourceOptions_->SetIncrementalRead(incremental_);
  sourceOptions_->PrepareConvert();

  Step("SourceOptions.DataReader");
  // The window over the previous item's reader is released before reader_ takes the new one.
  rowWindow_.reset();
  reader_ = sourceOptions_->DataReader();
  if (!reader_) throw Exception("TConvertItem.Prepare: the source options made no reader.");
  if (incremental_) {
    keyReader_ = sourceOptions_->KeyReader();
    keyColumn_ = sourceOptions_->KeyColumn();
    if (!keyReader_ || keyColumn_ < 0) throw Exception("TConvertItem.Prepare: the source reads no key.");
  }

  // Later items of a several-to-one session write through the first item's
  // writer; one that has none yet (the first item failed early) makes it.
  if (!SharesWriter() || !writer_) {
    Step("DestOptions.PrepareConvert");
    destOptions_->PrepareConvert();
    Step("DestOptions.DataWriter");
    writer_ = destOptions_->DataWriter();
    if (!writer_) throw Exception("TConvertItem.Prepare: the destination options made no writer.");
  }

  Step("ConfigDataReaderWithConvertRowsSelectOptions");
  if (rowsSelectOptions_->IsPart()) {
    // A negative skip in a hand-written session skips nothing; taken as it is
    // it would move the window's row numbers past the rows really read.
    const long long skip = std::max<long long>(rowsSelectOptions_->SkipRows, 0);
    const std::int64_t count = reader_->RecordCount();
    // An unknown or zero count skips the check. With skip 10 and count 10, 10 < 11 raises "Skip
    // rows (10) >= Total rows (10)". The window starts at row skip + 1, so a skip of 0 starts at
    // row 1.
    if (count > 0 && count < skip + 1)
      throw Exception("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" + std::to_string(count) + ")");
    rowWindow_ = std::make_unique<TPartRowDataReader>(reader_, rowsSelectOptions_->LoadRows, skip + 1);
    // From here DataReader() returns the window, which rowWindow_ owns and which reads through the
    // source's reader.
    reader_ = rowWindow_.get();
  }

  if (writer_->NeedInitBySourceTableStruct()) {
    Step("FDataWriter.InitBySourceTableStruct");
    writer_->InitBySourceTableStruct(sourceOptions_->TableStruct());
  }
  // The sample rows are read only when the session has more than one item.
  if (multiItems_ && writer_->NeedReadSourceSample()) {
    Step("FDataWriter.ReadSourceSample");
    writer_->ReadSourceSample(sourceOptions_->SampleRows());
  }

  if (log.Enabled(llDebug)) {
    log.Debug(sourceOptions_->GetDescription());
    log.Debug(destOptions_->GetDescription());
    log.Debug(reader_->DescribeReader());
    log.Debug(DescribeWriter(*writer_));
  }
}

void TConvertItem::DoAfterDataReaderOpen() {
  // The bad-record file gets the windowed reader when there is one.
  badFile_->SetReader(reader_);
  const int readCount = reader_->FieldCount();
  const int writeCount = static_cast<int>(writer_->FieldNames().size());
  // A writer with more columns than are read is accepted; for example, 5 read and 4 written raises
  // the message.
  if (readCount > writeCount) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                  "SourceOptions.OriginColumnCount: %d. ",
                  readCount, writeCount, sourceOptions_->GetSelectedCount(), sourceOptions_->GetColumnCount());
    throw Exception(text);
  }
}

}  // namespace qb
