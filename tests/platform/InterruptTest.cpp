#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/Interrupt.h"

namespace qb {
namespace {

// The handlers of SIGINT, SIGTERM and SIGHUP and the stop request as they
// were, back when the guard ends.
class TSignalGuard {
public:
  TSignalGuard() {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], nullptr, &saved_[i]);
    ClearInterrupt();
  }
  ~TSignalGuard() {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
    ClearInterrupt();
  }
  TSignalGuard(const TSignalGuard&) = delete;
  TSignalGuard& operator=(const TSignalGuard&) = delete;

  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

private:
  struct sigaction saved_[3] {};
};

using THandler = void (*)(int);
THandler HandlerOf(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

// Installing twice keeps the handler; after the first signal the handler is
// not installed again, so that the second signal ends the program at once.
TEST(Interrupt, InstallingAgainDoesNotReArmAfterTheFirstSignal) {
  TSignalGuard guard;
  for (const int signal : TSignalGuard::kSignals) ::signal(signal, SIG_DFL);
  InstallInterruptHandlers();
  const THandler installed = HandlerOf(SIGINT);
  ASSERT_NE(installed, SIG_DFL);
  InstallInterruptHandlers();
  EXPECT_EQ(HandlerOf(SIGINT), installed);

  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(InterruptSignal(), SIGTERM);
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
  InstallInterruptHandlers();
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

// An ignored signal stays ignored.
TEST(Interrupt, AnIgnoredSignalStaysIgnored) {
  TSignalGuard guard;
  ::signal(SIGHUP, SIG_IGN);
  InstallInterruptHandlers();
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
}

// The watcher calls nothing before a request, then calls again and again
// with the signal while the request stands, and nothing after it ended.
TEST(Interrupt, TheWatcherCallsWithTheSignalUntilItEnds) {
  TSignalGuard guard;
  std::atomic<int> calls{0};
  std::atomic<int> seen{0};
  {
    TInterruptWatcher watcher([&](int signal) {
      seen = signal;
      ++calls;
    });
    // Several looks of the watcher pass without a request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(calls.load(), 0);
    RequestInterrupt(SIGINT);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (calls.load() < 2 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(calls.load(), 2);
  EXPECT_EQ(seen.load(), SIGINT);
  const int atEnd = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(calls.load(), atEnd);
}

}  // namespace
}  // namespace qb
