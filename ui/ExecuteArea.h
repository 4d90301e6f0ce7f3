#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Outputer.h"
#include "engine/ConvertSessionExecuteController.h"
#include "session/UIPackage.h"
#include "ui/BackgroundWork.h"

class QAbstractButton;
class QObject;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace qb {

// Draws counts on a progress bar, a percentage label, a message label and a
// notification label. The texts follow the counts every refresh step, at
// most every kRepaintIntervalMs while a run goes on; the window repaints
// them when it processes its events.
class TGUIProgressMonitor : public TProgressMonitor {
public:
  static constexpr int kRepaintIntervalMs = 100;

  // The notification turns blue; the message and notification labels show
  // their full text as a hint; the unit word is "records".
  void Bind(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notify);
  void SetUnitWord(std::string word) { unitWord_ = std::move(word); }
  // Whether texts are composed at most every kRepaintIntervalMs (record
  // counts); item counts are shown every time.
  void SetThrottled(bool throttled) { throttled_ = throttled; }

  void SetMax(std::int64_t total) override;
  void Progress(std::int64_t count) override;
  void ShowDone(std::int64_t count) override;
  void Reset() override;
  void Notify(const std::string& text) override;
  void SetMessage(const std::string& text) override;
  void SetRefreshStep(int step) override { step_ = step < 1 ? 1 : step; }
  void SetStartTime(std::int64_t tickMs) override { startTime_ = tickMs; }
  void AppendMessage(const std::string& text) override;

private:
  void SetPosition(std::int64_t count);
  void ShowPercent(std::int64_t count);

  std::int64_t startTime_ = 0;
  int step_ = 1;
  std::string unitWord_ = "records";
  QProgressBar* bar_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* notify_ = nullptr;
  QLabel* percent_ = nullptr;
  std::int64_t total_ = -1;
  bool unknownTotal_ = false;
  std::int64_t lastPaint_ = 0;
  bool throttled_ = true;
};

// A monitor that may be told from the run's thread: every call reaches the
// monitor it wraps on the window's thread (queued, in order); progress
// counts from another thread reach it at most every kIntervalMs.
class TWindowThreadMonitor : public TProgressMonitor {
public:
  static constexpr int kIntervalMs = 100;

  // Unthrottled, every count reaches the monitor (item counts).
  TWindowThreadMonitor(TGUIProgressMonitor& monitor, QObject* context, bool throttled = true)
      : monitor_(monitor), context_(context), throttled_(throttled) {}

  void SetMax(std::int64_t total) override;
  void Progress(std::int64_t count) override;
  void ShowDone(std::int64_t count) override;
  void Reset() override;
  void Notify(const std::string& text) override;
  void SetMessage(const std::string& text) override;
  void SetRefreshStep(int step) override;
  void SetStartTime(std::int64_t tickMs) override;
  void AppendMessage(const std::string& text) override;

private:
  void Post(std::function<void(TGUIProgressMonitor&)> action);

  TGUIProgressMonitor& monitor_;
  QObject* context_;
  bool throttled_;
  std::atomic<std::int64_t> lastProgress_{0};
  std::atomic<int> step_{1};
};

// The record progress controls of an execution page: pbConvert, lblMessage,
// lblNotify, lblPercent, memOutput.
class TOutputUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QProgressBar* pbConvert = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblNotify = nullptr;
  QLabel* lblPercent = nullptr;
  QPlainTextEdit* memOutput = nullptr;
};

// Whether an output line of the run names the program's own parts (the
// class and operation that caught a failure): such lines go to the log files
// only, not to the page.
bool IsInternalOutputLine(std::string_view line);

// The execution page as its controller sees it: the output controls, then
// btnView.
class TConvertExecuteUIPackage : public TPartUIPackage, public TExecutePageOutput {
public:
  TConvertExecuteUIPackage();
  ~TConvertExecuteUIPackage() override;

  void BindControls(TUIPage& page) override;

  TProgressMonitor& RecordMonitor() override {
    return recordPost_ ? static_cast<TProgressMonitor&>(*recordPost_) : *recordMonitor_;
  }
  TProgressMonitor* BatchMonitor(const std::string&) override { return nullptr; }
  void AddOutputLine(const std::string& line) override;
  void ClearOutput() override;
  void RunWork(const std::function<void()>& work, const std::function<void()>& interrupt,
               const std::function<void()>& stop) override;
  void StopWork() override;

  TOutputUIPackage Output;
  QAbstractButton* btnView = nullptr;

private:
  std::unique_ptr<TGUIProgressMonitor> recordMonitor_;
  std::unique_ptr<TWindowThreadMonitor> recordPost_;
  TResponsiveRun run_;
};

// The item progress controls: pbBatch, lblBatchMessage, lblBatchNotify,
// lblBatchPercent.
class TProgressBatchOutputUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QProgressBar* pbBatch = nullptr;
  QLabel* lblBatchMessage = nullptr;
  QLabel* lblBatchNotify = nullptr;
  QLabel* lblBatchPercent = nullptr;
};

// The execution page of a set: binds as its base, then the item progress.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
public:
  TNItemConvertExecuteUIPackage();
  ~TNItemConvertExecuteUIPackage() override;

  void BindControls(TUIPage& page) override;
  TProgressMonitor* BatchMonitor(const std::string& unitWord) override;

  TProgressBatchOutputUIPackage Batch;

private:
  std::unique_ptr<TGUIProgressMonitor> batchMonitor_;
  std::unique_ptr<TWindowThreadMonitor> batchPost_;
};

}  // namespace qb
