#include "engine/SessionExecutor.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/App.h"
#include "app/Log.h"
#include "engine/DataConverter.h"
#include "engine/Outputer.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/SourceOptions.h"

namespace qb {

TConvertSessionExecutor::TConvertSessionExecutor() : converter_(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
  session_ = session;
  convertSession_ = dynamic_cast<TConvertSession*>(session);
  converter_->SetConvertItem(convertSession_ ? &convertSession_->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::SetOutputer(TOutputer* outputer) {
  TSessionExecutor::SetOutputer(outputer);
  convertOutputer_ = dynamic_cast<TConvertOutputer*>(outputer);
}

void TConvertSessionExecutor::Stop() {
  stopped_ = true;
  converter_->Stop();
  if (outputer_) outputer_->Output("Stopped");
}

bool TConvertSessionExecutor::AllItemsSucceeded() const {
  if (!completed_ || static_cast<int>(itemStatuses_.size()) != itemCount_) return false;
  for (const std::string& status : itemStatuses_)
    if (status != "Success") return false;
  return true;
}

bool TConvertSessionExecutor::Execute() {
  bool result = false;
  completed_ = false;
  itemStatuses_.clear();
  DumpRecentSession();
  try {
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
      convertOutputer_->SetStatus(&converter_->Status());
      convertOutputer_->Attach();
    }
    ConvertItems();
    result = true;
  } catch (const std::exception& error) {
    try {
      if (outputer_) outputer_->Output(error.what());
    } catch (const std::exception&) {
    }
    TLog::GetGlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + error.what());
  }
  stopped_ = false;
  completed_ = result;
  TExceptionStat::ReportException("Convert Has Exception.");
  return result;
}

void TConvertSessionExecutor::DumpRecentSession() {
  if (!TApp::Exists() || !TApp::Instance().IsGuiMode() || !session_) return;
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
  if (outputer_) outputer_->Output(text);
  TLog::GetGlobalLogger().Debug(text);
}

void TConvertSessionExecutor::ReportItemStatus(const std::string& word) {
  itemStatuses_.push_back(word);
  if (!batchOutputer_) return;
  batchOutputer_->SetItemSource(convertSession_->GetSourceItemName());
  batchOutputer_->SetItemStatus(word);
  if (word != "Failed") batchOutputer_->SetItemConverted(converter_->Status().ConvertedRows);
  batchOutputer_->SetItemDest(convertSession_->GetDestItemName());
}

void TConvertSessionExecutor::ItemFailed(const std::string& message, const std::string& where) {
  OutputLine("Convert Failed");
  OutputLine("ConvertSessionExecutor.Convert " + where + " Exception");
  OutputLine(message);
  if (Trim(message) == "I/O error 32") OutputLine("Please close data file if it is opened in other application.");
  ReportOutputLeft();
  ReportItemStatus("Failed");
  TLog::GetGlobalLogger().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::ItemStopped(int signal) {
  OutputLine("Stopped");
  OutputLine(EInterrupted(signal).what());
  ReportItemStatus("Failed");
  TLog::GetGlobalLogger().Error(std::string("In GridDataConverter.Execute, ") + EInterrupted(signal).what());
}

void TConvertSessionExecutor::ReportOutputLeft() {
  if (converter_->LeftIncomplete())
    OutputLine("Incomplete output, it does not hold every row: " + converter_->DestDesc());
  else if (converter_->OutputDiscarded())
    OutputLine("Output not written, the earlier file stays as it was: " + converter_->DestDesc());
}

std::string TConvertSessionExecutor::ItemUnit() const {
  const std::string& sourceType = convertSession_->ConvertTypeOptions().SourceType;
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
  int started = 0;
  // SIGINT or SIGTERM: the item under way is stopped and no other starts.
  int signal = 0;
  bool stopReported = false;
  for (int i = 0; i < itemCount_ && !stopped_; ++i) {
    if ((signal = InterruptSignal()) != 0) break;
    ++started;
    std::string label;
    try {
      convertSession_->PrepareItem(i);
    } catch (const std::exception& error) {
      label = convertSession_->SourceSetOptions().CurrentSourceOptions().GetSourceDescription();
      if (label.empty()) label = "Item on index: " + std::to_string(i);
      ItemFailed(error.what(), "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
      failed.push_back(label);
      continue;
    }
    label = convertSession_->SourceSetOptions().CurrentSourceOptions().GetSourceDescription();
    if (label.empty()) label = "Item on index: " + std::to_string(i);
    if (const std::string notice = convertSession_->GetItemNotice(); !notice.empty()) OutputLine(notice);

    if (convertSession_->ConvertItem().NeedConvert()) {
      try {
        converter_->Execute();
      } catch (const std::exception& error) {
        // A signal may also surface as the failure of a call it cut short.
        if ((signal = InterruptSignal()) != 0) {
          if (!dynamic_cast<const EInterrupted*>(&error)) log.Debug(std::string("Stopped at: ") + error.what());
          ItemStopped(signal);
          stopReported = true;
          failed.push_back(label);
          break;
        }
        const std::string& step = converter_->CurrentStep();
        const std::string reason = step.empty() ? std::string(error.what()) : step;
        if (log.Enabled(llDebug)) {
          char text[64];
          std::snprintf(text, sizeof text, " , DataIndex: %lld. ", static_cast<long long>(converter_->RecordsHandled()));
          log.Debug("MaybeExceptReason: " + reason + text);
        }
        ItemFailed(error.what(), "GridDataConverter.Execute");
        // What reached the destination before the failure is there: counted.
        total_ += converter_->WrittenRows();
        failed.push_back(label);
        continue;
      }
    }
    // The session's own after-item step has nothing to do for file
    // destinations.
    total_ += converter_->Status().ConvertedRows;
    if (converter_->IsStopped() || converter_->Status().ErrorCount > 0) {
      failed.push_back(label);
      ReportItemStatus("Partly");
    } else {
      succeeded.push_back(label);
      ReportItemStatus("Success");
    }
  }
  stopped_ = false;

  // A file shared by several items that the last of them did not finish (it
  // failed, or the run stopped) is finished now; when that fails, no item
  // that wrote into it succeeded. After a signal it is thrown away, and with
  // it every row the items wrote there.
  bool sharedLost = false;
  if (signal != 0) {
    if (!stopReported) {
      // Between two items: the items before are complete.
      OutputLine("Stopped");
      OutputLine(EInterrupted(signal).what());
      log.Error(std::string("In ConvertSessionExecutor.ConvertItems, ") + EInterrupted(signal).what());
    }
    sharedLost = converter_->AbandonSharedWriter();
    if (sharedLost || stopReported) ReportOutputLeft();
  } else {
    try {
      converter_->FinishSharedWriter();
    } catch (const std::exception& error) {
      OutputLine("Convert Failed");
      OutputLine("ConvertSessionExecutor.Convert GridDataConverter.FinishSharedWriter Exception");
      OutputLine(error.what());
      ReportOutputLeft();
      log.Error(std::string("In GridDataConverter.FinishSharedWriter, ") + error.what());
      sharedLost = true;
    }
  }
  if (sharedLost) {
    for (std::string& status : itemStatuses_) status = "Failed";
    failed.insert(failed.end(), succeeded.begin(), succeeded.end());
    succeeded.clear();
    if (signal != 0 || converter_->OutputDiscarded()) total_ = 0;
  }

  OutputLine("Total Convert Records: " + std::to_string(total_));
  OutputLine("End Convert");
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
