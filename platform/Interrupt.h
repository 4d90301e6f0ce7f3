#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Error.h"

namespace qb {

// A request to stop the run, made by SIGINT, SIGTERM or SIGHUP (a logout). The handler only
// records the signal; the record loop, the item loop and every wait look at
// it and end the run before the next record, leaving the earlier output as
// it was.

// Installs the handler for SIGINT, SIGTERM and SIGHUP (unless the signal is ignored
// already). It keeps the first signal and gives the signal its default action
// back, so a second one ends the program at once. Calling it again changes
// nothing: a signal whose handler is installed keeps it, and once a signal
// was taken the handlers are not installed again (the next one ends the
// program).
void InstallInterruptHandlers();
// The signal that asked the run to stop, or 0.
int InterruptSignal();
// What the handler does; async-signal-safe.
void RequestInterrupt(int signal);
// Forgets a request (a new run starts).
void ClearInterrupt();
// "SIGINT", "SIGTERM", "SIGHUP", or "signal " + number.
std::string SignalName(int signal);
// The exit status a shell gives a program that such a signal ended: 128 +
// the signal number (130 for SIGINT, 143 for SIGTERM).
int InterruptExitStatus(int signal);

// The run was stopped by a signal.
class EInterrupted : public Exception {
public:
  explicit EInterrupted(int signal);
  int Signal() const { return signal_; }

private:
  int signal_;
};

// A thread that looks at the request every 50 milliseconds while it lives.
// Once a signal asked the run to stop, it calls `onInterrupt` (from its own
// thread) at every look until it ends: a statement that runs in the database
// is told to stop, and so is one that starts after the signal. Ending it
// (the destructor) waits for the thread.
class TInterruptWatcher {
public:
  explicit TInterruptWatcher(std::function<void(int signal)> onInterrupt);
  ~TInterruptWatcher();
  TInterruptWatcher(const TInterruptWatcher&) = delete;
  TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

private:
  void Watch();

  std::function<void(int)> onInterrupt_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;
  std::thread thread_;
};

// Raises EInterrupted when a stop was requested.
inline void CheckInterrupt() {
  if (const int signal = InterruptSignal()) throw EInterrupted(signal);
}

// Waits until the non-blocking descriptor fd takes bytes again (a pipe whose
// reader is slow, a terminal on hold), looking at the request ten times a
// second: raises EInterrupted once a signal asked the run to stop, whichever
// thread the signal reached.
void WaitWritable(int fd);

}  // namespace qb
