/*
 * Runs a program through posix_spawnp with three pipes for its standard input, output and error,
 * and reports how it ended. The parent feeds the input non-blocking while it polls the two output
 * pipes, so neither side can stall waiting for the other. It waits for the program only once both
 * outputs reach end of file. SIGPIPE is blocked while the input is written so that a program that
 * closes its input cannot end this process. Two further functions switch core dumps off and check
 * that they are off.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

#include <sys/prctl.h>
#include <sys/resource.h>

namespace qb {

namespace {

// Closes a descriptor once.
struct TFd {
  int fd = -1;
  ~TFd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool MakePipe(TFd& readEnd, TFd& writeEnd) {
  int fds[2];
  // O_CLOEXEC keeps these ends out of the program; dup2 in the spawn actions gives it copies at 0,
  // 1 and 2 that do not have the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.fd = fds[0];
  writeEnd.fd = fds[1];
  return true;
}

// Writing to a program that closed its input raises SIGPIPE, which would end
// this process: it is held back while the input is written and a pending one
// caused here is taken away again.
class TSigPipeGuard {
public:
  TSigPipeGuard() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    // Blocked before the first write, so a SIGPIPE caused by it stays pending instead of taking
    // its default action.
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old_);
  }
  ~TSigPipeGuard() {
    if (raised_ && !wasPending_) {
      sigset_t pipeOnly;
      sigemptyset(&pipeOnly);
      sigaddset(&pipeOnly, SIGPIPE);
      const timespec zero{0, 0};
      // The zero timeout takes a pending SIGPIPE without waiting; the call is retried only when
      // interrupted.
      while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void Raised() { raised_ = true; }

private:
  sigset_t old_{};
  bool wasPending_ = false;
  bool raised_ = false;
};

}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& arguments, const std::string& input) {
  TProcessResult result;
  if (arguments.empty() || arguments.front().empty()) {
    result.Error = "no program named";
    return result;
  }
  TFd inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!MakePipe(inRead, inWrite) || !MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
    result.Error = std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errWrite.fd, STDERR_FILENO);
  std::vector<char*> argv;
  // The pointers stay valid because `arguments` is not changed before the spawn; the const_cast
  // only fits posix_spawnp's signature.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The program gets SIGPIPE's default action, whatever this process does
  // with it (the command line ignores it while it writes its outputs).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.Error = std::string("cannot start ") + arguments.front() + ": " + std::strerror(spawned);
    return result;
  }
  // The parent's copies of the program's ends must go: with outWrite or errWrite open, read never
  // sees end of file and the loop never ends; with inRead open, writes would not fail with EPIPE
  // once the program has gone.
  inRead.Close();
  outWrite.Close();
  errWrite.Close();

  {
    TSigPipeGuard guard;
    std::size_t written = 0;
    // Empty input is closed at once, so the program sees end of input right away. Otherwise writes
    // are non-blocking, so a full input pipe never stops the parent from draining outputs the
    // program is blocked on.
    if (input.empty()) inWrite.Close();
    else ::fcntl(inWrite.fd, F_SETFL, ::fcntl(inWrite.fd, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    // Ends when both outputs are closed; input still unwritten at that point is dropped at the
    // inWrite.Close() below.
    while (outRead.fd >= 0 || errRead.fd >= 0) {
      pollfd fds[3];
      int count = 0;
      // Returns the slot in fds, or -1 for a closed descriptor, which is then left out of this
      // poll round.
      auto add = [&](int fd, short events) {
        if (fd < 0) return -1;
        fds[count] = pollfd{fd, events, 0};
        return count++;
      };
      const int inIndex = add(inWrite.fd, POLLOUT);
      const int outIndex = add(outRead.fd, POLLIN);
      const int errIndex = add(errRead.fd, POLLIN);
      // A timeout of -1 waits with no limit. Any error other than EINTR ends the loop with the
      // output gathered so far.
      if (::poll(fds, count, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (inIndex >= 0 && fds[inIndex].revents != 0) {
        const ssize_t n = ::write(inWrite.fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 && errno == EPIPE) guard.Raised();
        // Example: 10000 bytes of input may go out as 4096 + 4096 + 1808, and the pipe closes
        // after the last write. A hard error such as EPIPE closes it too and drops the rest.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) inWrite.Close();
      }
      auto drain = [&](int index, TFd& fd, std::string& into) {
        if (index < 0 || fds[index].revents == 0) return;
        // At most 4096 bytes per stream per poll round. A read of 0 (end of file) or a hard error
        // closes that stream.
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n > 0)
          into.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
          fd.Close();
      };
      drain(outIndex, outRead, result.Output);
      drain(errIndex, errRead, result.ErrorOutput);
    }
    inWrite.Close();
  }

  int status = 0;
  // Retried on EINTR; any other failure keeps ExitStatus at -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.Error = std::strerror(errno);
      return result;
    }
  }
  if (WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // ExitStatus stays -1 here, so Succeeded() is false.
    result.Error = arguments.front() + " ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

bool DisableCoreDumps() {
  const struct rlimit none{0, 0};
  // Both steps are tried even when the first fails; the result is true only when both took effect.
  const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
  const bool marked = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return limited && marked;
}

// PR_GET_DUMPABLE returns the flag itself, so 0 means not dumpable; an error returns -1. Both the
// soft and the hard core limit must be 0.
bool CoreDumpsDisabled() {
  struct rlimit limit{};
  return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 &&
         limit.rlim_max == 0;
}

}  // namespace qb
