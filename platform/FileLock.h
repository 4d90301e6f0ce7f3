#pragma once
#include <functional>
#include <string>

namespace qb {

// Seconds an export waits for the lock another export holds before it fails
// (config.ini [DBRead] LockTimeout); 0 does not wait.
inline constexpr int kDefaultLockTimeout = 60;
int LockTimeout();
void SetLockTimeout(int seconds);

// An advisory lock (flock) on a lock file beside a destination file, its name
// + ".lock": an export holds it from before it looks at the destination until
// its file is in place, so a second export of the same file waits for the
// first instead of mixing with it. The lock file is made when missing (read
// and write for its owner only, 0600, whatever the umask) and
// removed by its holder when it is done (an empty one left behind by a killed
// export included).
class TDestinationLock {
public:
  // Receives the message that tells why an export waits.
  using TNotice = std::function<void(const std::string& message)>;
  static constexpr int kNoticeAfterMs = 3000;

  TDestinationLock() = default;
  ~TDestinationLock() { Release(); }
  TDestinationLock(const TDestinationLock&) = delete;
  TDestinationLock& operator=(const TDestinationLock&) = delete;

  // Waits until the lock of target is held. When that takes longer than
  // noticeAfterMs, notice (when set) gets "Waiting for another export of
  // "<target>" to finish (lock file "<target>.lock")" once. A stop request
  // ends the wait with EInterrupted; after LockTimeout() seconds it ends with
  // a message that names the lock file and the setting; a lock file that
  // cannot be opened raises with the system's message.
  void Acquire(const std::string& target, const TNotice& notice, int noticeAfterMs = kNoticeAfterMs);
  // Gives the lock up.
  void Release();
  bool Held() const { return fd_ >= 0; }
  static std::string LockPathOf(const std::string& target) { return target + ".lock"; }

private:
  int fd_ = -1;
  bool removable_ = false;
  std::string lockPath_;
};

}  // namespace qb
