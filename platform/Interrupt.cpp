#include "platform/Interrupt.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>

namespace qb {

namespace {

// Read and written from the signal handler: a lock-free atomic is safe there.
std::atomic<int> gInterruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterruptSignal(int signal) { RequestInterrupt(signal); }

}  // namespace

void InstallInterruptHandlers() {
  // The handler resets itself at the first signal: installing it again would
  // make the second signal wait for a record as well.
  if (InterruptSignal() != 0) return;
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
    if (sigaction(signal, nullptr, &previous) == 0 &&
        (previous.sa_handler == SIG_IGN || previous.sa_handler == OnInterruptSignal))
      continue;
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

TInterruptWatcher::TInterruptWatcher(std::function<void(int signal)> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)), thread_([this] { Watch(); }) {}

TInterruptWatcher::~TInterruptWatcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  ended_.notify_one();
  thread_.join();
}

void TInterruptWatcher::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return ending_; })) {
    const int signal = InterruptSignal();
    if (signal == 0 || !onInterrupt_) continue;
    lock.unlock();
    onInterrupt_(signal);
    lock.lock();
  }
}

void WaitWritable(int fd) {
  for (;;) {
    CheckInterrupt();
    struct pollfd wait{};
    wait.fd = fd;
    wait.events = POLLOUT;
    // Ready, or closed by its reader (the next write says so): back to the
    // caller.
    if (::poll(&wait, 1, 100) != 0) return;
  }
}

EInterrupted::EInterrupted(int signal) : Exception("Interrupted by " + SignalName(signal)), signal_(signal) {}

}  // namespace qb
