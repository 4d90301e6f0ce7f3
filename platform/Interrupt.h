#pragma once
#include <string>

#include "platform/Error.h"

namespace qb {

// A request to stop the run, made by SIGINT, SIGTERM or SIGHUP (a logout). The handler only
// records the signal; the record loop, the item loop and every wait look at
// it and end the run before the next record, leaving the earlier output as
// it was.

// Installs the handler for SIGINT, SIGTERM and SIGHUP (unless the signal is ignored
// already). It keeps the first signal and gives the signal its default action
// back, so a second one ends the program at once.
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

// Raises EInterrupted when a stop was requested.
inline void CheckInterrupt() {
  if (const int signal = InterruptSignal()) throw EInterrupted(signal);
}

}  // namespace qb
