/*
 * Formats run figures and turns the record loop's status events into output.
 * TConvertOutputer::Attach points the status's five events at virtual handlers. The log outputer
 * writes summary lines. The progress outputer also drives a monitor and a memo sink. The batch
 * outputer does not use the status: it counts items that did not fail and moves its own monitor
 * once both the source and destination names of the current item are known.
 */
#include "engine/Outputer.h"

#include <cmath>
#include <cstdio>

#include "engine/DataConverter.h"

namespace qb {

std::string FormatDuration(std::int64_t ms) {
  // A negative duration is shown as "00:00:00".
  if (ms < 0) ms = 0;
  const std::int64_t hours = ms / 3600000;
  ms -= hours * 3600000;
  const std::int64_t minutes = ms / 60000;
  ms -= minutes * 60000;
  // Leftover milliseconds are rounded to the nearest second with halves rounded away from zero:
  // 1500 ms gives 2 seconds and 1499 ms gives 1.
  const auto seconds = static_cast<std::int64_t>(std::llround(static_cast<double>(ms) / 1000.0));
  char text[64];
  // The %.2lld format pads each part to at least two digits. Hours above 99 just print wider.
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return text;
}

std::string_view ItemStatusWord(TItemStatus status) {
  switch (status) {
    case TItemStatus::Success: return "Success";
    case TItemStatus::Partly: return "Partly";
    case TItemStatus::Failed: return "Failed";
  }
  // Reached only for a value outside the three named statuses.
  return "Failed";
}

int ProgressStep(std::int64_t total) {
  if (total < 100) return 1;
  // This is the ceiling of total/100: 250 rows gives 3 and 10000 gives 100. An unknown total of -1
  // falls into the first branch and gives 1.
  if (total <= 10000) return static_cast<int>((total + 99) / 100);
  return 100;
}

// ----------------------------------------------------------- TConvertOutputer

void TConvertOutputer::Attach() {
  if (!status_) return;
  // The handlers capture this, so the outputer must stay alive as long as the status can fire
  // these events. Without a status, Attach does nothing.
  status_->OnError = [this] { DoError(); };
  status_->OnMessage = [this] { DoMessage(); };
  status_->OnStart = [this] { DoStart(); };
  status_->OnEnd = [this] { DoEnd(); };
  status_->OnProgress = [this] { DoProgress(); };
}

// -------------------------------------------------------- TLogConvertOutputer

void TLogConvertOutputer::DoError() { Output(status_->ErrorText); }

void TLogConvertOutputer::DoMessage() { Output(status_->StopMessage); }

void TLogConvertOutputer::DoEnd() {
  // The source and destination lines are written only when both descriptions are known.
  if (!status_->SourceDesc.empty() && !status_->DestDesc.empty()) {
    Output(status_->SourceDesc);
    Output(status_->DestDesc);
  }
  std::string text =
      std::to_string(status_->ConvertedRows) + " records" + "    Elapsed: " + FormatDuration(status_->ElapsedMs());
  // The failed-record note is added only when at least one record failed.
  if (status_->ErrorCount > 0) text += ".  " + std::to_string(status_->ErrorCount) + " rows can not convert.";
  Output(text);
  for (const std::string& remark : status_->Remarks) Output(remark);
}

// --------------------------------------------------- TProgressConvertOutputer

void TProgressConvertOutputer::Reset() {
  if (clearMemo_) clearMemo_();
  if (monitor_) monitor_->Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
  if (memo_) memo_(text);
  // The line goes to the memo first and then through the base Output.
  TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::DoError() { Output(status_->ErrorText); }

void TProgressConvertOutputer::DoStart() {
  if (!monitor_) return;
  monitor_->SetStartTime(TickCountMs());
  // An unknown total reaches the monitor as -1. ProgressStep gives 1 for it.
  monitor_->SetMax(status_->TotalRows);
  monitor_->SetRefreshStep(ProgressStep(status_->TotalRows));
  monitor_->Progress(0);
}

void TProgressConvertOutputer::DoProgress() {
  if (monitor_) monitor_->Progress(status_->ConvertedRows);
}

void TProgressConvertOutputer::DoEnd() {
  if (monitor_) {
    // The total is set again at the end instead of relying on the value DoStart saw.
    monitor_->SetMax(status_->TotalRows);
    monitor_->ShowDone(status_->ConvertedRows);
  }
  std::string text = std::to_string(status_->ConvertedRows) + " records" +
                     ",    Elapsed: " + FormatDuration(status_->ElapsedMs());
  if (!status_->SourceDesc.empty() && !status_->DestDesc.empty())
    text += ".    " + status_->SourceDesc + ",    " + status_->DestDesc;
  // The separator is always added, even when no error note follows.
  text += ".    ";
  if (status_->ErrorCount > 0) text += std::to_string(status_->ErrorCount) + " rows can not convert.";
  if (monitor_) monitor_->SetMessage(text);
  Output(text);
  for (const std::string& remark : status_->Remarks) Output(remark);
  std::string notification;
  // Example: an error plus a stop message gives "Error, please see log.    " followed by the stop
  // text. Remarks then add their note after four blanks, or with no blanks when nothing came
  // before.
  if (!status_->ErrorText.empty()) notification = "Error, please see log.    ";
  notification += status_->StopMessage;
  if (!status_->Remarks.empty())
    notification += std::string(notification.empty() ? "" : "    ") + "Some values could not be written exactly, please see the output.";
  if (!notification.empty() && monitor_) monitor_->Notify(notification);
}

// ----------------------------------------------------- TProgressBatchOutputer

void TProgressBatchOutputer::StartBatch() {
  if (monitor_) {
    monitor_->Reset();
    monitor_->SetStartTime(TickCountMs());
  }
  // itemTotal_ is left alone here; only SetItemCount changes it.
  sourceName_.clear();
  destName_.clear();
  itemsCounted_ = 0;
  lastConverted_ = 0;
}

void TProgressBatchOutputer::SetItemCount(int count) {
  if (monitor_) monitor_->SetMax(count);
  itemTotal_ = count;
}

void TProgressBatchOutputer::SetItemSource(const std::string& name) {
  sourceName_ = name;
  // Emptying the destination holds the bar until SetItemDest names the new item's destination.
  destName_.clear();
  lastConverted_ = 0;
}

void TProgressBatchOutputer::SetItemStatus(TItemStatus status) {
  // Items that ended Partly count toward the bar as well as those that ended in Success.
  if (status != TItemStatus::Failed) ++itemsCounted_;
  Refresh();
}

void TProgressBatchOutputer::SetItemConverted(std::int64_t count) {
  lastConverted_ = count;
  Refresh();
}

void TProgressBatchOutputer::SetItemDest(const std::string& name) {
  destName_ = name;
  Refresh();
}

void TProgressBatchOutputer::Refresh() {
  // Nothing is drawn until the current item has both a source name and a destination name.
  if (sourceName_.empty() || destName_.empty() || !monitor_) return;
  monitor_->Progress(itemsCounted_);
}

void TProgressBatchOutputer::SetTotalRecords(std::int64_t total) {
  if (monitor_) monitor_->AppendMessage("Total Records: " + std::to_string(total));
}

void TProgressBatchOutputer::ShowBatchMessage(const std::string& text) {
  if (monitor_) monitor_->Notify(text);
}

}  // namespace qb
