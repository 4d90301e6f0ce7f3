#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/StandardOutput.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

// Runs body in a child whose standard output is the given descriptor; the
// child's exit code is body's result.
int InChild(int stdoutFd, int (*body)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(stdoutFd, STDOUT_FILENO);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Standard output that is a pipe: a descriptor of its own, without blocking,
// while the description the program shares with its parent stays blocking;
// the bytes reach the pipe.
TEST(StandardOutput, APipeIsOpenedAnewWithoutBlockingTheSharedDescription) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int code = InChild(pipeFds[1], [] {
    const int fd = OpenStandardOutput();
    int result = 0;
    if (fd == STDOUT_FILENO) result |= 1;
    if ((::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0) result |= 2;
    if ((::fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0) result |= 4;
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) result |= 8;
    if (::write(fd, "abc", 3) != 3) result |= 16;
    return result;
  });
  ::close(pipeFds[1]);
  char buffer[8] = {};
  EXPECT_EQ(code, 0);
  EXPECT_EQ(::read(pipeFds[0], buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "abc");
  ::close(pipeFds[0]);
}

// A regular file (">" or ">>"): written at the shell's position, nothing
// truncated.
TEST(StandardOutput, ARegularFileIsWrittenAtItsPosition) {
  test::TTempDir dir;
  const std::string path = dir.File("out.txt");
  test::WriteFile(path, "earlier\n");
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const int code = InChild(fd, [] {
    const int out = OpenStandardOutput();
    return ::write(out, "more\n", 5) == 5 && (::fcntl(out, F_GETFL) & O_NONBLOCK) == 0 ? 0 : 1;
  });
  ::close(fd);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(test::ReadFile(path), "earlier\nmore\n");
  EXPECT_TRUE(IsStandardOutputName("-"));
  EXPECT_FALSE(IsStandardOutputName("./-"));
  EXPECT_EQ(DestinationLabel("-"), "standard output");
  EXPECT_EQ(DestinationLabel("a.csv"), "\"a.csv\"");
}

// A reader that went away: with SIGPIPE ignored, the write fails with EPIPE
// instead of ending the process.
TEST(StandardOutput, AClosedPipeGivesEpipeWhileSigPipeIsIgnored) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  const int code = InChild(pipeFds[1], [] {
    TSigPipeIgnored ignored;
    int fd = -1;
    try {
      fd = OpenStandardOutput();
    } catch (...) {
      return 1;
    }
    return ::write(fd, "x", 1) < 0 && errno == EPIPE ? 0 : 2;
  });
  ::close(pipeFds[1]);
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace qb
