/*
 * Wraps another convert outputer. Every event is forwarded to it, the transient progress display
 * is cleared before lines are written, and progress snapshots are shown at a throttled rate.
 */
#include "engine/ProgressAdapter.h"

#include "engine/DataConverter.h"

namespace qb {

TProgressAdapter::TProgressAdapter(TConvertOutputer& inner, TProgressDisplay& display, int intervalMs)
    : inner_(inner), display_(display), interval_(intervalMs) {
  // The adapter writes to the same output file as the wrapped outputer.
  SetOutputFile(inner.OutputFile());
}

TProgressAdapter::~TProgressAdapter() { display_.Clear(); }

void TProgressAdapter::Attach() {
  // The wrapped outputer reads the same status, but the events point at the adapter, which calls
  // the wrapped handlers.
  inner_.SetStatus(Status());
  TConvertOutputer::Attach();
}

void TProgressAdapter::Output(const std::string& text) {
  // The display is cleared first so a progress line never mixes with a text line.
  display_.Clear();
  inner_.Output(text);
}

void TProgressAdapter::DoError() {
  display_.Clear();
  inner_.DoError();
}

void TProgressAdapter::DoStart() {
  inner_.DoStart();
  start_ = std::chrono::steady_clock::now();
  lastShown_ = start_;
  events_ = 0;
}

void TProgressAdapter::DoEnd() {
  display_.Clear();
  inner_.DoEnd();
}

void TProgressAdapter::DoProgress() {
  inner_.DoProgress();
  // The clock is read only on every 1024th event (1024, 2048, and so on). Between those events the
  // low ten bits are nonzero and the method returns early.
  if ((++events_ & 1023) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastShown_ < interval_) return;
  lastShown_ = now;
  TProgressSnapshot progress;
  progress.Rows = status_->ConvertedRows;
  progress.TotalRows = status_->TotalRows;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  progress.ElapsedMs = static_cast<std::int64_t>(seconds * 1000);
  // The rate is guarded against zero elapsed time. For example, 50000 rows after 2.5 s gives 20000
  // rows per second.
  progress.RowsPerSecond = seconds > 0 ? static_cast<double>(progress.Rows) / seconds : 0.0;
  display_.Show(progress);
}

}  // namespace qb
