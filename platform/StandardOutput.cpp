#include "platform/StandardOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"

namespace qb {

std::string DestinationLabel(const std::string& name) {
  return IsStandardOutputName(name) ? std::string("standard output") : "\"" + name + "\"";
}

bool IsStandardOutputFile(const std::string& name) {
  if (name.empty()) return false;
  if (IsStandardOutputName(name)) return true;
  struct stat out{};
  struct stat named{};
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(name.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
         out.st_ino == named.st_ino;
}

int OpenStandardOutput() {
  struct stat st{};
  if (::fstat(STDOUT_FILENO, &st) != 0)
    throw Exception(std::string("Cannot write to standard output: ") + std::strerror(errno));
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // No O_TRUNC: a terminal or device is not emptied, a pipe has nothing to
    // empty. A pipe whose reader is gone refuses the open (ENXIO): the
    // duplicate below then reports EPIPE at the first write.
    for (;;) {
      const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd >= 0) {
        struct stat opened{};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino) return fd;
        ::close(fd);
        break;
      }
      if (errno != EINTR) break;
    }
  }
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) throw Exception(std::string("Cannot write to standard output: ") + std::strerror(errno));
  return fd;
}

TSigPipeIgnored::TSigPipeIgnored() {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  changed_ = ::sigaction(SIGPIPE, &ignore, &previous_) == 0;
}

TSigPipeIgnored::~TSigPipeIgnored() {
  if (changed_) ::sigaction(SIGPIPE, &previous_, nullptr);
}

}  // namespace qb
