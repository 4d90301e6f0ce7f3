#include "platform/FileLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Interrupt.h"

namespace qb {

namespace {

[[noreturn]] void FailLock(const std::string& lockPath, int error) {
  throw Exception("Cannot open the lock file \"" + lockPath + "\": " + std::strerror(error));
}

// Opens the lock file, making it when missing; never follows a link and never
// blocks on a pipe put in its place.
int OpenLockFile(const std::string& lockPath, bool& created) {
  for (;;) {
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)::fchmod(fd, 0600);  // whatever the umask took away
      created = true;
      return fd;
    }
    if (errno != EEXIST) FailLock(lockPath, errno);
    fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st{};
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        FailLock(lockPath, EINVAL);
      }
      created = false;
      return fd;
    }
    if (errno != ENOENT) FailLock(lockPath, errno);
    // Removed between the two opens by the export that held it: again.
  }
}

std::atomic<int>& LockTimeoutSetting() {
  static std::atomic<int> seconds{kDefaultLockTimeout};
  return seconds;
}

void SleepMs(int ms) {
  timespec delay{0, static_cast<long>(ms) * 1000000L};
  ::nanosleep(&delay, nullptr);  // a signal ends it early, which is what a stop wants
}

}  // namespace

int LockTimeout() { return LockTimeoutSetting().load(); }

void SetLockTimeout(int seconds) { LockTimeoutSetting().store(seconds < 0 ? kDefaultLockTimeout : seconds); }

void TDestinationLock::Acquire(const std::string& target, const TNotice& notice, int noticeAfterMs) {
  Release();
  const std::string lockPath = LockPathOf(target);
  const auto start = std::chrono::steady_clock::now();
  bool noticed = false;
  const long long timeoutMs = static_cast<long long>(LockTimeout()) * 1000;
  for (;;) {
    bool created = false;
    const int fd = OpenLockFile(lockPath, created);
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
        ::close(fd);
        throw Exception("Cannot lock \"" + lockPath + "\": " + std::strerror(error));
      }
      if (InterruptSignal() != 0) {
        ::close(fd);
        CheckInterrupt();
      }
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (waited >= timeoutMs) {
        ::close(fd);
        throw Exception("Another export of \"" + target + "\" still holds the lock file \"" + lockPath +
                        "\" ([DBRead] LockTimeout=" + std::to_string(timeoutMs / 1000) + " in config.ini)");
      }
      if (!noticed && waited >= noticeAfterMs) {
        noticed = true;
        if (notice)
          notice("Waiting for another export of \"" + target + "\" to finish (lock file \"" + lockPath + "\")");
      }
      SleepMs(50);
    }
    // The holder before us may have removed the file it locked: the lock
    // counts only on the file that still has the name.
    struct stat held{}, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      // An empty lock file left behind by an export that was killed is
      // removed as well; a file with content is not ours to remove.
      removable_ = created || held.st_size == 0;
      lockPath_ = lockPath;
      return;
    }
    ::close(fd);
  }
}

void TDestinationLock::Release() {
  if (fd_ < 0) return;
  // Removed while still locked, so no one else can hold this file by then.
  if (removable_) ::unlink(lockPath_.c_str());
  ::close(fd_);
  fd_ = -1;
  removable_ = false;
}

}  // namespace qb
