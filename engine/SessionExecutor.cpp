/*
 * Runs every item of a conversion session through one converter and one convert item, keeping a
 * status per item and writing progress lines and a summary through the outputers and the log.
 * Execute resets the run's state, may dump the session, wires the batch and convert outputers,
 * then ConvertItems prepares, configures and converts each item in turn. Incremental positions
 * gather in pendingPositions_ and are written to the session file only after the writer that took
 * their rows has finished, so a writer shared by several items holds them until the end. A stop
 * ends the loop, and the shared writer is then abandoned.
 */
#include "engine/SessionExecutor.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/Log.h"
#include "engine/ConvertItem.h"
#include "engine/DataConverter.h"
#include "engine/Outputer.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/SourceOptions.h"
#include "source/KeyValue.h"

namespace qb {

TConvertSessionExecutor::TConvertSessionExecutor()
    : converter_(std::make_unique<TGridDataConverter>()), item_(std::make_unique<TConvertItem>()) {
  // The converter keeps a pointer to item_, so each new item_ must be handed to it again, as
  // SetSession does.
  converter_->SetConvertItem(item_.get());
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
  session_ = session;
  // Null for a session of another kind; Execute then fails with its "no conversion session" error.
  convertSession_ = dynamic_cast<TConvertSession*>(session);
  // A new session starts with an item of its own: nothing of another
  // session's items (a shared writer) carries over.
  item_ = std::make_unique<TConvertItem>();
  converter_->SetConvertItem(item_.get());
}

void TConvertSessionExecutor::SetOutputer(TOutputer* outputer) {
  TSessionExecutor::SetOutputer(outputer);
  // Null when the outputer is no convert outputer; Execute then neither hands it the status nor
  // attaches it.
  convertOutputer_ = dynamic_cast<TConvertOutputer*>(outputer);
}

void TConvertSessionExecutor::Stop() {
  // stopped_ is atomic because Stop may run on another thread; the loop reads it before each item,
  // while converter_->Stop cuts the running item short.
  stopped_ = true;
  converter_->Stop();
}

bool TConvertSessionExecutor::AllItemsSucceeded() const {
  // A stopped run records fewer statuses than items. With 3 items and a stop after the first, 1
  // status against 3 gives false. A position that could not be stored also gives false.
  if (!completed_ || positionLost_ || static_cast<int>(itemStatuses_.size()) != itemCount_) return false;
  for (const TItemStatus status : itemStatuses_)
    if (status != TItemStatus::Success) return false;
  return true;
}

bool TConvertSessionExecutor::Execute() {
  bool result = false;
  completed_ = false;
  positionLost_ = false;
  itemStatuses_.clear();
  DumpRecentSession();
  try {
    // Thrown inside the try, so it ends as a false answer and a log line like any other error.
    if (!convertSession_) throw Exception("TConvertSessionExecutor.Execute: no conversion session.");
    itemCount_ = convertSession_->GetItemCount();
    // A session of several tables that names none has nothing to convert:
    // that is a mistake in the session, not a successful run.
    if (itemCount_ == 0) throw Exception("The session selects no " + ItemUnit() + ".");
    if (batchOutputer_) {
      batchOutputer_->StartBatch();
      batchOutputer_->SetItemCount(itemCount_);
    }
    if (convertOutputer_) {
      // The outputer gets the converter's status before Attach, so it can read it from the first
      // event on.
      convertOutputer_->SetStatus(&converter_->Status());
      convertOutputer_->Attach();
    }
    ConvertItems();
    result = true;
  } catch (const std::exception& error) {
    // An outputer that throws while the error is reported is ignored, so the log line below is
    // still written.
    try {
      if (outputer_) outputer_->Output(error.what());
    } catch (const std::exception&) {
    }
    TLog::GetGlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + error.what());
  }
  // A stop applies to the run it came in.
  stopped_ = false;
  converter_->ClearStop();
  completed_ = result;
  return result;
}

// Creating the file with trunc first checks that it can be written and empties it before
// SaveModels. The file is then read back whole into the debug log. Every failure stays in the
// debug log and never reaches Execute.
void TConvertSessionExecutor::DumpRecentSession() {
  if (!dumpRecentSession_ || !session_) return;
  TLogger& log = TLog::GetGlobalLogger();
  std::string fileName;
  try {
    fileName = GetUserFolder("Quillbarrow") + "recent." + session_->DefaultExt();
    {
      std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
      if (!file) {
        log.Debug("Cannot create template session file \"" + fileName + "\": cannot open the file for writing");
        return;
      }
    }
    session_->SaveModels(fileName);
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    log.Debug(text.str());
  } catch (const std::exception& error) {
    log.Debug(std::string("Cannot dump session file: ") + error.what());
  }
}

void TConvertSessionExecutor::OutputLine(const std::string& text) {
  // Every line also goes to the debug log, even when no outputer is set.
  if (outputer_) outputer_->Output(text);
  TLog::GetGlobalLogger().Debug(text);
}

std::vector<std::string> TConvertSessionExecutor::ItemStatusWords() const {
  std::vector<std::string> words;
  for (const TItemStatus status : itemStatuses_) words.emplace_back(ItemStatusWord(status));
  return words;
}

void TConvertSessionExecutor::ReportItemStatus(TItemStatus status) {
  // Recorded before the batch check, so ItemStatuses is filled without a batch outputer too. The
  // names come from the item the session has prepared, so this must run while that item is
  // current.
  itemStatuses_.push_back(status);
  if (!batchOutputer_) return;
  batchOutputer_->SetItemSource(convertSession_->GetSourceItemName());
  batchOutputer_->SetItemStatus(status);
  if (status != TItemStatus::Failed) batchOutputer_->SetItemConverted(converter_->Status().ConvertedRows);
  batchOutputer_->SetItemDest(convertSession_->GetDestItemName());
}

void TConvertSessionExecutor::ItemFailed(const std::string& message, const std::string& where) {
  OutputLine("Convert Failed");
  OutputLine("ConvertSessionExecutor.Convert " + where + " Exception");
  OutputLine(message);
  // Only for this exact message, after trimming.
  if (Trim(message) == "I/O error 32") OutputLine("Please close data file if it is opened in other application.");
  ReportOutputLeft();
  ReportItemStatus(TItemStatus::Failed);
  TLog::GetGlobalLogger().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::ItemStopped(const std::string& reason, bool byUser) {
  OutputLine("Stopped");
  OutputLine(reason);
  // A stopped item counts as Failed.
  ReportItemStatus(TItemStatus::Failed);
  // The user's own Stop is no error to report back to them.
  TLog::GetGlobalLogger().Log(byUser ? llWarn : llError, "In GridDataConverter.Execute, " + reason);
}

void TConvertSessionExecutor::ReportOutputLeft() {
  // Incomplete is checked first; a discarded output is reported only when it is not also
  // incomplete.
  if (converter_->LeftIncomplete())
    OutputLine("Incomplete output, it does not hold every row: " + converter_->DestDesc());
  else if (converter_->OutputDiscarded())
    OutputLine("Output not written, the earlier file stays as it was: " + converter_->DestDesc());
}

void TConvertSessionExecutor::PrepareIncrementalRead() {
  // item_ serves every item, so the previous item's incremental setting is cleared before the
  // check.
  item_->SetIncrementalRead(std::nullopt);
  const TConvertRowsSelectOptions& rows = convertSession_->RowsSelectOptions();
  if (!rows.IsIncremental()) return;
  if (convertSession_->FileName().empty())
    throw Exception("Only rows added since the last run: the session must be saved to a file first, which keeps "
                    "the position of the last row exported.");
  const std::string item = convertSession_->IncrementalItemName();
  TIncrementalRead read;
  read.Key = std::string(Trim(rows.IncrementalKey));
  try {
    read.After = ParseKeyValue(rows.Position(item));
  } catch (const std::exception& error) {
    // The parse error is rewrapped with the position's key, so the message names the setting that
    // holds the damaged value.
    throw Exception(TConvertRowsSelectOptions::PositionKey(item) + ": " + error.what());
  }
  item_->SetIncrementalRead(std::move(read));
}

void TConvertSessionExecutor::KeepPosition() {
  if (!item_->IncrementalRead()) return;
  const TKeyValue* key = converter_->LastKey();
  // With no row read, or a null key, nothing is kept, and the stored position stays as it was.
  if (!key || key->IsNull()) return;
  pendingPositions_.emplace_back(convertSession_->IncrementalItemName(), FormatKeyValue(*key));
}

void TConvertSessionExecutor::StorePositions() {
  std::vector<std::pair<std::string, std::string>> positions = std::move(pendingPositions_);
  // A moved-from vector is left in an unspecified state; clearing it makes sure each position is
  // stored at most once, even when the store fails.
  pendingPositions_.clear();
  if (positions.empty()) return;
  std::string keys;
  for (const auto& [item, position] : positions)
    keys += (keys.empty() ? "" : ", ") + TConvertRowsSelectOptions::PositionKey(item) + "=" + position;
  try {
    convertSession_->StoreIncrementalPositions(positions);
    OutputLine("Next run reads the rows after " + keys);
  } catch (const std::exception& error) {
    // Nothing is raised: the item loop goes on, and AllItemsSucceeded turns false.
    positionLost_ = true;
    const std::string text = "Cannot store " + keys + " in the session file \"" + convertSession_->FileName() +
                             "\", the next run exports these rows again: " + error.what();
    OutputLine(text);
    TLog::GetGlobalLogger().Error(text);
  }
}

std::string TConvertSessionExecutor::ItemUnit() const {
  const std::string& sourceType = convertSession_->ConvertTypeOptions().SourceType;
  // Any other source type counts as files.
  return sourceType == "TableSet" ? "tables" : sourceType == "MongoCollectionSet" ? "collections" : "files";
}

void TConvertSessionExecutor::ConvertItems() {
  const std::string unit = ItemUnit();
  total_ = 0;
  itemStatuses_.clear();
  std::vector<std::string> failed;
  std::vector<std::string> succeeded;
  TLogger& log = TLog::GetGlobalLogger();
  OutputLine("Start Convert");
  // Counts every item begun, including those that fail while being prepared; the summary uses it.
  int started = 0;
  // SIGINT or SIGTERM, or the user's Stop: the item under way is stopped
  // and no other starts.
  int signal = 0;
  bool stopRequested = false;
  // Each call reads the signal again, so signal and stopReason reflect the latest check.
  const auto stopAsked = [&] {
    signal = InterruptSignal();
    stopRequested = signal != 0 || stopped_;
    return stopRequested;
  };
  const auto stopReason = [&] { return signal != 0 ? std::string(EInterrupted(signal).what()) : EStopped().what(); };
  bool stopReported = false;
  pendingPositions_.clear();
  for (int i = 0; i < itemCount_; ++i) {
    // Checked before each item, so a stop between two items starts no further item.
    if (stopAsked()) break;
    ++started;
    std::string label;
    try {
      convertSession_->PrepareItem(i);
      item_->Configure(*convertSession_);
      PrepareIncrementalRead();
    } catch (const std::exception& error) {
      label = convertSession_->SourceSetOptions().CurrentSourceOptions().GetSourceDescription();
      if (label.empty()) label = "Item on index: " + std::to_string(i);
      // The converter never ran for this item, so no position is kept for it.
      ItemFailed(error.what(), "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
      failed.push_back(label);
      continue;
    }
    label = convertSession_->SourceSetOptions().CurrentSourceOptions().GetSourceDescription();
    if (label.empty()) label = "Item on index: " + std::to_string(i);
    if (const std::string notice = convertSession_->GetItemNotice(); !notice.empty()) OutputLine(notice);

    // An item that needs no conversion skips Execute but still gets a status from the converter's
    // status.
    if (item_->NeedConvert()) {
      try {
        converter_->Execute();
      } catch (const std::exception& error) {
        // A stop may also surface as the failure of a call it cut short.
        if (stopAsked()) {
          if (!dynamic_cast<const EInterrupted*>(&error) && !dynamic_cast<const EStopped*>(&error))
            log.Debug(std::string("Stopped at: ") + error.what());
          // A zero signal means the stop came from Stop, which is logged as a warning.
          ItemStopped(stopReason(), signal == 0);
          // Keeps the end of the loop from writing "Stopped" a second time.
          stopReported = true;
          failed.push_back(label);
          break;
        }
        // The step name, or the error text when no step is known, only feeds the debug line below.
        const std::string_view step = ConvertStepName(converter_->CurrentStep());
        const std::string reason = step.empty() ? std::string(error.what()) : std::string(step);
        if (log.Enabled(llDebug)) {
          char text[64];
          std::snprintf(text, sizeof text, " , DataIndex: %lld. ", static_cast<long long>(converter_->RecordsHandled()));
          log.Debug("MaybeExceptReason: " + reason + text);
        }
        ItemFailed(error.what(), "GridDataConverter.Execute");
        // What reached the destination before the failure is there: counted.
        total_ += converter_->WrittenRows();
        // The rows it handled stay in a file shared with the items to come;
        // a file thrown away takes the rows of the earlier items with it.
        if (converter_->OutputDiscarded())
          pendingPositions_.clear();
        else if (converter_->SharedWriterOpen())
          KeepPosition();
        failed.push_back(label);
        continue;
      }
    }
    // The session's own after-item step has nothing to do for file
    // destinations.
    total_ += converter_->Status().ConvertedRows;
    // The item's output is in place once its writer finished: then the
    // positions of its rows (and those of earlier items sharing the file)
    // are stored.
    if (item_->NeedConvert()) KeepPosition();
    // While a shared writer stays open, the positions wait until FinishSharedWriter succeeds at
    // the end.
    if (!converter_->SharedWriterOpen()) StorePositions();
    // Records that raised errors make the item "Partly", and its label joins the failed list.
    if (converter_->Status().ErrorCount > 0) {
      failed.push_back(label);
      ReportItemStatus(TItemStatus::Partly);
    } else {
      succeeded.push_back(label);
      ReportItemStatus(TItemStatus::Success);
    }
  }
  // A file shared by several items that the last of them did not finish (it
  // failed, or the run stopped) is finished now; when that fails, no item
  // that wrote into it succeeded. After a signal it is thrown away, and with
  // it every row the items wrote there.
  bool sharedLost = false;
  if (stopRequested) {
    if (!stopReported) {
      // Between two items: the items before are complete.
      OutputLine("Stopped");
      OutputLine(stopReason());
      log.Log(signal == 0 ? llWarn : llError, "In ConvertSessionExecutor.ConvertItems, " + stopReason());
    }
    // Answers whether the shared file, and the rows the items wrote there, were lost.
    sharedLost = converter_->AbandonSharedWriter();
    if (sharedLost || stopReported) ReportOutputLeft();
    // The output was never finished, so no position may be stored.
    pendingPositions_.clear();
  } else {
    try {
      // Finishing comes before storing, so positions are kept only for a file that is in place.
      converter_->FinishSharedWriter();
      StorePositions();
    } catch (const std::exception& error) {
      OutputLine("Convert Failed");
      OutputLine("ConvertSessionExecutor.Convert GridDataConverter.FinishSharedWriter Exception");
      OutputLine(error.what());
      ReportOutputLeft();
      log.Error(std::string("In GridDataConverter.FinishSharedWriter, ") + error.what());
      sharedLost = true;
      pendingPositions_.clear();
    }
  }
  if (sharedLost) {
    // Every status becomes Failed, including items that wrote nothing to the shared file.
    for (TItemStatus& status : itemStatuses_) status = TItemStatus::Failed;
    failed.insert(failed.end(), succeeded.begin(), succeeded.end());
    succeeded.clear();
    // The row total is kept only when the lost output still holds part of its rows.
    if (stopRequested || converter_->OutputDiscarded()) total_ = 0;
  }

  OutputLine("Total Convert Records: " + std::to_string(total_));
  OutputLine("End Convert");
  // With one item there is no summary. For example, with 5 items and a stop after 3 began, one of
  // them failed: Converted 3, Succeeded 2, Failed 1.
  if (itemCount_ > 1) {
    const int f = static_cast<int>(failed.size());
    OutputLine("Total " + std::to_string(itemCount_) + " " + unit);
    OutputLine("Converted " + std::to_string(started) + " " + unit);
    OutputLine("Succeeded " + std::to_string(started - f) + " " + unit);
    OutputLine("Failed (partly) " + std::to_string(f) + " " + unit);
    if (f > 0) {
      OutputLine("Failed (partly) " + unit + ":");
      for (const std::string& label : failed) OutputLine(label);
    }
  }
  if (batchOutputer_) batchOutputer_->SetTotalRecords(total_);
}

}  // namespace qb
