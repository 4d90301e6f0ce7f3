#pragma once
#include <chrono>
#include <cstdint>

#include "engine/Outputer.h"

namespace qb {

// What a progress display shows of a running item.
struct TProgressSnapshot {
  std::int64_t Rows = 0;          // records converted so far
  std::int64_t TotalRows = -1;    // -1: unknown
  std::int64_t ElapsedMs = 0;     // since the item started
  double RowsPerSecond = 0;
};

// A display of the running item's progress: the terminal line of the command
// line, the progress bar of the execution window.
class TProgressDisplay {
public:
  virtual ~TProgressDisplay() = default;
  // Draws the progress; called at most once per interval.
  virtual void Show(const TProgressSnapshot& progress) = 0;
  // Removes what Show drew, before a line of the run is written and at the
  // end of the item (nothing when nothing is shown).
  virtual void Clear() = 0;
};

// Wraps the run's own outputer (not owned) and forwards everything to it; at
// most once per interval it hands the progress to a display (not owned). The
// record loop fires a progress event per record, so the clock is looked at
// only every 1024 events and the loop stays fast.
class TProgressAdapter : public TConvertOutputer {
public:
  static constexpr int kDefaultIntervalMs = 200;

  TProgressAdapter(TConvertOutputer& inner, TProgressDisplay& display, int intervalMs = kDefaultIntervalMs);
  ~TProgressAdapter() override;

  void Attach() override;
  void Reset() override { inner_.Reset(); }
  void Output(const std::string& text) override;
  void DoError() override;
  void DoMessage() override { inner_.DoMessage(); }
  void DoStart() override;
  void DoEnd() override;
  void DoProgress() override;

private:
  TConvertOutputer& inner_;
  TProgressDisplay& display_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point start_{}, lastShown_{};
  std::uint64_t events_ = 0;
};

}  // namespace qb
