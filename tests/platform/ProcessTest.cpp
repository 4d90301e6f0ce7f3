#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/StandardOutput.h"

namespace qb {
namespace {

// What the program does first at start-up, in a child process, because it
// cannot be undone: afterwards the process is not dumpable and may write no
// core file, even where the limit was unlimited before.
// While the program ignores SIGPIPE (a command-line run), a program it
// starts has the signal's default action, as any program expects. The
// disposition comes back when the guard ends.
TEST(Process, StartedProgramsGetSigPipeBackAndTheGuardRestoresIt) {
  auto ignored = [] {
    struct sigaction current{};
    ::sigaction(SIGPIPE, nullptr, &current);
    return current.sa_handler == SIG_IGN;
  };
  const bool before = ignored();
  {
    TSigPipeIgnored guard;
    EXPECT_TRUE(ignored());
    // SigIgn of the child, a hexadecimal mask: bit 12 is SIGPIPE (13).
    const TProcessResult child = RunProcess({"sh", "-c", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"});
    ASSERT_TRUE(child.Succeeded()) << child.Error << child.ErrorOutput;
    const unsigned long long mask = std::stoull(child.Output, nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << child.Output;
  }
  EXPECT_EQ(ignored(), before);
}

TEST(Process, CoreDumpsAreDisabledForGood) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    struct rlimit current{};
    ::getrlimit(RLIMIT_CORE, &current);
    unlimited.rlim_max = current.rlim_max;
    unlimited.rlim_cur = current.rlim_max;
    ::setrlimit(RLIMIT_CORE, &unlimited);
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    int code = 0;
    if (CoreDumpsDisabled()) code |= 1;  // the check must see the difference
    if (!DisableCoreDumps()) code |= 2;
    if (!CoreDumpsDisabled()) code |= 4;
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) code |= 8;
    struct rlimit after{};
    if (::getrlimit(RLIMIT_CORE, &after) != 0 || after.rlim_cur != 0 || after.rlim_max != 0) code |= 16;
    // The hard limit cannot be raised again.
    const struct rlimit again{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_CORE, &again) == 0 && ::geteuid() != 0) code |= 32;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 disabled before, 2 call failed, 4 check failed, 8 dumpable, "
                                       "16 core limit, 32 limit raised again";
}

}  // namespace
}  // namespace qb
