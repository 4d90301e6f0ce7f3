#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "session/SessionRun.h"

namespace qb {

class TConvertStatus;

// "hh:mm:ss" of a duration in milliseconds (3725400 gives "01:02:05").
std::string FormatDuration(std::int64_t ms);

// The refresh step of the progress texts for a total: every record below 100
// rows, every hundredth of the total up to 10000 rows, every 100 records
// above.
int ProgressStep(std::int64_t total);

// A line outputer bound to the record loop's status: Attach points the
// status's five events at the handlers.
class TConvertOutputer : public TOutputer {
public:
  void SetStatus(TConvertStatus* status) { status_ = status; }
  TConvertStatus* Status() const { return status_; }

  void Attach() override;

  virtual void DoError() = 0;
  virtual void DoMessage() = 0;
  virtual void DoStart() = 0;
  virtual void DoEnd() = 0;
  virtual void DoProgress() = 0;

protected:
  TConvertStatus* status_ = nullptr;
};

// The command line's outputer: writes only to its log file.
class TLogConvertOutputer : public TConvertOutputer {
public:
  void DoError() override;
  void DoMessage() override;
  void DoStart() override {}
  void DoEnd() override;
  void DoProgress() override {}
};

// Draws counts on a progress bar and three labels (the windows implement it).
class TProgressMonitor {
public:
  virtual ~TProgressMonitor() = default;
  virtual void SetMax(std::int64_t total) = 0;
  virtual void Progress(std::int64_t count) = 0;
  virtual void ShowDone(std::int64_t count) = 0;
  virtual void Reset() = 0;
  virtual void Notify(const std::string& text) = 0;
  virtual void SetMessage(const std::string& text) = 0;
  // The monitor redraws its texts every step counts.
  virtual void SetRefreshStep(int step) = 0;
  // The start of the elapsed time.
  virtual void SetStartTime(std::int64_t tickMs) = 0;
  // Appends four blanks and the text to the message.
  virtual void AppendMessage(const std::string& text) = 0;
};

// The execution window's outputer: lines go to its output memo (the sink)
// and the output file; the status drives the monitor (not owned).
class TProgressConvertOutputer : public TConvertOutputer {
public:
  using TLineSink = std::function<void(const std::string& line)>;

  void Bind(TProgressMonitor* monitor, TLineSink memo, std::function<void()> clearMemo) {
    monitor_ = monitor;
    memo_ = std::move(memo);
    clearMemo_ = std::move(clearMemo);
    if (monitor_) monitor_->Reset();
  }

  void Reset() override;
  void Output(const std::string& text) override;
  void DoError() override;
  void DoMessage() override {}
  void DoStart() override;
  void DoEnd() override;
  void DoProgress() override;

private:
  TProgressMonitor* monitor_ = nullptr;
  TLineSink memo_;
  std::function<void()> clearMemo_;
};

// How an item of a run ended. Users see the words of ItemStatusWord.
enum class TItemStatus { Success, Partly, Failed };

// "Success", "Partly" or "Failed".
std::string_view ItemStatusWord(TItemStatus status);

// Counts the items of a several-item run.
class TBatchOutputer {
public:
  virtual ~TBatchOutputer() = default;
  virtual void SetItemSource(const std::string& name) = 0;
  virtual void SetItemStatus(TItemStatus status) = 0;
  virtual void SetItemConverted(std::int64_t count) = 0;
  virtual void SetItemDest(const std::string& name) = 0;
  virtual void StartBatch() = 0;
  virtual void SetItemCount(int count) = 0;
  virtual void SetTotalRecords(std::int64_t total) = 0;
  virtual void ShowBatchMessage(const std::string& text) = 0;
};

// The batch bar of the execution window: one monitor step per item that was
// not a failure.
class TProgressBatchOutputer : public TBatchOutputer {
public:
  // The monitor (not owned) counts items with refresh step 1.
  void Bind(TProgressMonitor* monitor) {
    monitor_ = monitor;
    if (monitor_) monitor_->SetRefreshStep(1);
  }

  void SetItemSource(const std::string& name) override;
  void SetItemStatus(TItemStatus status) override;
  void SetItemConverted(std::int64_t count) override;
  void SetItemDest(const std::string& name) override;
  void StartBatch() override;
  void SetItemCount(int count) override;
  void SetTotalRecords(std::int64_t total) override;
  void ShowBatchMessage(const std::string& text) override;

  int ItemsCounted() const { return itemsCounted_; }
  std::int64_t LastConverted() const { return lastConverted_; }

private:
  void Refresh();

  std::string sourceName_;
  std::string destName_;
  int itemsCounted_ = 0;
  std::int64_t lastConverted_ = 0;
  int itemTotal_ = 0;
  TProgressMonitor* monitor_ = nullptr;
};

}  // namespace qb
