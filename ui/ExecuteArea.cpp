/*
 * Shows the progress of a conversion run. TGUIProgressMonitor writes counts, elapsed and remaining
 * time and a percentage into the bar and labels given to Bind, and skips any control that is null.
 * TWindowThreadMonitor wraps one and hands each call to OnWindowThread with a widget as context,
 * so the run can report from its own thread; when called from another thread, it also thins out
 * the progress counts. The packages bind named controls, connect a record monitor (plus an
 * unthrottled batch monitor in the N-item variant), and filter output lines before they are
 * appended to the memo.
 */
#include "ui/ExecuteArea.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/DataConverter.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Fits a 64-bit count into the bar's int range: 5000000000 becomes INT_MAX and a negative value
// becomes 0.
int BarValue(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

std::string PercentText(std::int64_t count, std::int64_t total) {
  char text[32];
  // Rounded to whole percent, so 1 of 3 gives "33 %". ShowPercent only calls this when total is
  // positive.
  std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(count) * 100.0 / static_cast<double>(total));
  return text;
}
}  // namespace

// -------------------------------------------------------- TGUIProgressMonitor

void TGUIProgressMonitor::Bind(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notify) {
  bar_ = bar;
  message_ = message;
  percent_ = percent;
  notify_ = notify;
  if (notify_) notify_->setStyleSheet("color: blue;");
  unitWord_ = "records";
  Reset();
}

void TGUIProgressMonitor::SetMax(std::int64_t total) {
  total_ = total;
  // A negative total means unknown; zero counts as known. A maximum of 0 turns the bar into a busy
  // indicator.
  unknownTotal_ = total < 0;
  // Without a known total the bar has no range: a busy bar until the end.
  if (bar_) bar_->setMaximum(unknownTotal_ ? 0 : BarValue(total));
}

void TGUIProgressMonitor::SetPosition(std::int64_t count) {
  // A busy bar has no position, so it never looks done before the end.
  if (!bar_ || unknownTotal_) return;
  // Counts past the total leave the bar full.
  bar_->setValue(BarValue(std::clamp<std::int64_t>(count, 0, bar_->maximum())));
}

void TGUIProgressMonitor::ShowPercent(std::int64_t count) {
  if (percent_ && total_ > 0) percent_->setText(Q(PercentText(count, total_)));
}

void TGUIProgressMonitor::Progress(std::int64_t count) {
  if (step_ <= 0) step_ = 1;
  // A step of at most 0 is treated as 1. Counts that are not a multiple of the step are dropped,
  // so with a step of 100, 250 is ignored.
  if (count % step_ != 0) return;
  // The window paints only when it processes its events; texts composed
  // more often than that would never be seen.
  const std::int64_t now = TickCountMs();
  // Count 0 and the final count always pass; any other count is dropped when it comes less than
  // kRepaintIntervalMs after the last paint.
  if (throttled_ && count != 0 && count != total_ && now - lastPaint_ < kRepaintIntervalMs) return;
  lastPaint_ = now;
  SetPosition(count);
  const std::int64_t elapsed = now - startTime_;
  // Without a known total the rows are counted: no total, no time left.
  if (unknownTotal_) {
    SetMessage(std::to_string(count) + " " + unitWord_ + "    Elapsed: " + FormatDuration(elapsed));
    return;
  }
  std::string totalText;
  if (total_ > 0) {
    ShowPercent(count);
    totalText = std::to_string(total_);
  } else {
    // With a total of zero, the text shows "> count".
    totalText = "> " + std::to_string(count);
  }
  std::int64_t remaining = 0;
  if (count > 0 && total_ > 0)
    remaining = static_cast<std::int64_t>(static_cast<double>(elapsed) / (static_cast<double>(count) / total_)) - elapsed;
  SetMessage(std::to_string(count) + " " + unitWord_ + " / " + totalText + " " + unitWord_ +
             "    Elapsed: " + FormatDuration(elapsed) + "    Remaining: " + FormatDuration(remaining));
}

void TGUIProgressMonitor::ShowDone(std::int64_t count) {
  if (unknownTotal_ && bar_) {
    // The run ended: the busy bar stops, full.
    bar_->setMaximum(BarValue(std::max<std::int64_t>(count, 1)));
    bar_->setValue(bar_->maximum());
  }
  SetPosition(count);
  ShowPercent(count);
}

void TGUIProgressMonitor::Reset() {
  // Clearing lastPaint_ lets the next count paint at once; the total and start time are kept.
  lastPaint_ = 0;
  if (bar_) bar_->setValue(0);
  if (message_) message_->clear();
  if (percent_) percent_->clear();
  if (notify_) notify_->clear();
}

void TGUIProgressMonitor::Notify(const std::string& text) {
  if (!notify_) return;
  notify_->setText(Q(text));
  // The tooltip carries the full text when the label cuts it off.
  notify_->setToolTip(Q(text));
}

void TGUIProgressMonitor::SetMessage(const std::string& text) {
  if (!message_) return;
  message_->setText(Q(text));
  message_->setToolTip(Q(text));
}

void TGUIProgressMonitor::AppendMessage(const std::string& text) {
  // Appends to the current message with four spaces between.
  if (message_) SetMessage(message_->text().toStdString() + "    " + text);
}

// ------------------------------------------------------- TWindowThreadMonitor

void TWindowThreadMonitor::Post(std::function<void(TGUIProgressMonitor&)> action) {
  TGUIProgressMonitor* monitor = &monitor_;
  // The lambda captures the monitor, not this, so the wrapped monitor must outlive any action
  // still queued.
  OnWindowThread(context_, [monitor, action = std::move(action)] { action(*monitor); });
}

void TWindowThreadMonitor::SetMax(std::int64_t total) {
  Post([total](TGUIProgressMonitor& m) { m.SetMax(total); });
}

void TWindowThreadMonitor::Progress(std::int64_t count) {
  // Thinning happens only when throttled, when a context is set, and when the caller is not on the
  // context's thread; calls made on that thread pass straight through.
  if (throttled_ && context_ && QThread::currentThread() != context_->thread()) {
    // The run's thread counts every record; the window shows a few counts a
    // second.
    const std::int64_t now = TickCountMs();
    if (count != 0 && now - lastProgress_ < kIntervalMs) return;
    lastProgress_ = now;
    // The monitor shows counts of its refresh step only.
    const int step = step_;
    // Rounds down to a multiple of the step so the monitor's step filter accepts it: with step
    // 100, 12345 becomes 12300.
    if (step > 1) count -= count % step;
  }
  Post([count](TGUIProgressMonitor& m) { m.Progress(count); });
}

void TWindowThreadMonitor::ShowDone(std::int64_t count) {
  Post([count](TGUIProgressMonitor& m) { m.ShowDone(count); });
}

void TWindowThreadMonitor::Reset() {
  // Cleared so that the first count after a reset is not dropped.
  lastProgress_ = 0;
  Post([](TGUIProgressMonitor& m) { m.Reset(); });
}

void TWindowThreadMonitor::Notify(const std::string& text) {
  Post([text](TGUIProgressMonitor& m) { m.Notify(text); });
}

void TWindowThreadMonitor::SetMessage(const std::string& text) {
  Post([text](TGUIProgressMonitor& m) { m.SetMessage(text); });
}

void TWindowThreadMonitor::SetRefreshStep(int step) {
  // Clamped here for thinning; the raw step is posted, and the monitor's Progress treats a step of
  // at most 0 as 1.
  step_ = step < 1 ? 1 : step;
  Post([step](TGUIProgressMonitor& m) { m.SetRefreshStep(step); });
}

void TWindowThreadMonitor::SetStartTime(std::int64_t tickMs) {
  Post([tickMs](TGUIProgressMonitor& m) { m.SetStartTime(tickMs); });
}

void TWindowThreadMonitor::AppendMessage(const std::string& text) {
  Post([text](TGUIProgressMonitor& m) { m.AppendMessage(text); });
}

// ---------------------------------------------------------------- packages

void TOutputUIPackage::BindControls(TUIPage& page) {
  pbConvert = page.Control<QProgressBar>("pbConvert");
  lblMessage = page.Control<QLabel>("lblMessage");
  lblNotify = page.Control<QLabel>("lblNotify");
  lblPercent = page.Control<QLabel>("lblPercent");
  memOutput = page.Control<QPlainTextEdit>("memOutput");
}

TConvertExecuteUIPackage::TConvertExecuteUIPackage() : recordMonitor_(std::make_unique<TGUIProgressMonitor>()) {}

TConvertExecuteUIPackage::~TConvertExecuteUIPackage() = default;

void TConvertExecuteUIPackage::BindControls(TUIPage& page) {
  Output.BindControls(page);
  btnView = page.Control<QAbstractButton>("btnView");
  recordMonitor_->Bind(Output.pbConvert, Output.lblMessage, Output.lblPercent, Output.lblNotify);
  // Created after Bind, so the wrapper posts to a monitor whose controls are already set, with the
  // bar as context.
  recordPost_ = std::make_unique<TWindowThreadMonitor>(*recordMonitor_, Output.pbConvert);
}

bool IsInternalOutputLine(std::string_view line) {
  // "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception": where
  // in the program a failure was caught, for the log; the page shows the
  // lines around it ("Convert Failed" and the message).
  constexpr std::string_view kPrefix = "ConvertSessionExecutor.";
  constexpr std::string_view kSuffix = " Exception";
  // "ConvertSessionExecutor.Convert Execute Exception" matches. A line no longer than the prefix
  // and suffix together, such as "ConvertSessionExecutor. Exception", does not.
  return line.size() > kPrefix.size() + kSuffix.size() && line.substr(0, kPrefix.size()) == kPrefix &&
         line.substr(line.size() - kSuffix.size()) == kSuffix && line.find(' ') != std::string_view::npos;
}

void TConvertExecuteUIPackage::AddOutputLine(const std::string& line) {
  QPlainTextEdit* memo = Output.memOutput;
  if (!memo || IsInternalOutputLine(line)) return;
  QString text = Q(line);
  // CRLF becomes LF so the memo shows no stray CR. The filtering runs on the caller's thread and
  // only the append is posted.
  text.replace("\r\n", "\n");
  OnWindowThread(memo, [memo, text] { memo->appendPlainText(text); });
}

void TConvertExecuteUIPackage::ClearOutput() {
  QPlainTextEdit* memo = Output.memOutput;
  if (memo) OnWindowThread(memo, [memo] { memo->clear(); });
}

void TConvertExecuteUIPackage::RunWork(const std::function<void()>& work, const std::function<void()>& interrupt,
                                       const std::function<void()>& stop) {
  run_.Run(work, interrupt, stop);
}

void TConvertExecuteUIPackage::StopWork() { run_.Stop(); }

void TProgressBatchOutputUIPackage::BindControls(TUIPage& page) {
  pbBatch = page.Control<QProgressBar>("pbBatch");
  lblBatchMessage = page.Control<QLabel>("lblBatchMessage");
  lblBatchNotify = page.Control<QLabel>("lblBatchNotify");
  lblBatchPercent = page.Control<QLabel>("lblBatchPercent");
}

TNItemConvertExecuteUIPackage::TNItemConvertExecuteUIPackage()
    : batchMonitor_(std::make_unique<TGUIProgressMonitor>()) {}

TNItemConvertExecuteUIPackage::~TNItemConvertExecuteUIPackage() = default;

void TNItemConvertExecuteUIPackage::BindControls(TUIPage& page) {
  TConvertExecuteUIPackage::BindControls(page);
  Batch.BindControls(page);
  batchMonitor_->Bind(Batch.pbBatch, Batch.lblBatchMessage, Batch.lblBatchPercent, Batch.lblBatchNotify);
  // Every batch count is painted, with no repaint interval.
  batchMonitor_->SetThrottled(false);
  batchPost_ = std::make_unique<TWindowThreadMonitor>(*batchMonitor_, Batch.pbBatch, false);
}

TProgressMonitor* TNItemConvertExecuteUIPackage::BatchMonitor(const std::string& unitWord) {
  batchMonitor_->SetUnitWord(unitWord);
  // The unit word is set directly on the monitor; callers get the posting wrapper once it exists,
  // otherwise the monitor itself.
  return batchPost_ ? static_cast<TProgressMonitor*>(batchPost_.get()) : batchMonitor_.get();
}

}  // namespace qb
