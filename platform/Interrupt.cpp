#include "platform/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace qb {

namespace {

// Read and written from the signal handler: a lock-free atomic is safe there.
std::atomic<int> gInterruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterruptSignal(int signal) { RequestInterrupt(signal); }

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns with EINTR and the caller looks
  // at the request. SA_RESETHAND: the second signal has its default action.
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller chose to ignore (as a shell does for SIGINT in a
    // background job) stays ignored.
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int InterruptSignal() { return gInterruptSignal.load(std::memory_order_relaxed); }

void RequestInterrupt(int signal) {
  int none = 0;
  gInterruptSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

void ClearInterrupt() { gInterruptSignal.store(0, std::memory_order_relaxed); }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

int InterruptExitStatus(int signal) { return 128 + signal; }

EInterrupted::EInterrupted(int signal) : Exception("Interrupted by " + SignalName(signal)), signal_(signal) {}

}  // namespace qb
