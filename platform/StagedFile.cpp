#include "platform/StagedFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Interrupt.h"
#include "platform/StandardOutput.h"

namespace qb {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The process's umask, read without changing it.
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Files of the process (/proc/self/fd/1) and devices (/dev/stdout): their
// names are kept and written through.
bool InSystemFolder(const std::string& path) {
  char real[PATH_MAX];
  if (!::realpath(FolderOf(path).c_str(), real)) return false;
  const std::string folder = real;
  return folder == "/dev" || folder.rfind("/dev/", 0) == 0 || folder == "/proc" || folder.rfind("/proc/", 0) == 0;
}

enum class TKind { Missing, Regular, Link, Folder, InPlace };

// What is at path, and how it is written.
TKind Classify(const std::string& path, struct stat& st) {
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return TKind::Missing;
    throw Exception("Cannot create file \"" + path + "\": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return TKind::Folder;
  if (S_ISREG(st.st_mode)) return TKind::Regular;
  if (!S_ISLNK(st.st_mode)) return TKind::InPlace;
  struct stat target{};
  if (::stat(path.c_str(), &target) != 0) return TKind::Link;  // a dangling link is replaced
  if (S_ISDIR(target.st_mode)) return TKind::Folder;
  if (!S_ISREG(target.st_mode)) return TKind::InPlace;
  return InSystemFolder(path) ? TKind::InPlace : TKind::Link;
}

// Letters a unique name adds.
constexpr std::size_t kUniqueLetters = 6;

// A name beside path that does not exist yet, made by create (which returns
// false with errno EEXIST to ask for another name).
template <typename Create>
std::string MakeUnique(const std::string& path, const char* infix, Create&& create) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0;; ++attempt) {
    std::string name = path + infix;
    for (std::size_t i = 0; i < kUniqueLetters; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
    if (create(name)) return name;
    if (errno != EEXIST || attempt > 100) return {};
  }
}

// name is prefix followed by exactly the letters MakeUnique adds.
bool IsUniqueNameOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kUniqueLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Called with the destination's lock held: the temporary files of its
// earlier exports are of runs that ended without cleaning up (killed, or
// the machine went down), since every export makes them only under the
// lock and removes them before it lets go. The new file's temporary name is
// removed; a second name of the earlier file only when it is still the
// file at the destination (else it may be the only copy of an earlier file).
void RemoveLeftoverTemporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = FolderOf(path);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string tempPrefix = base + ".tmp";
  const std::string backupPrefix = base + ".bak.tmp";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  struct stat current{};
  const bool hasCurrent = ::lstat(path.c_str(), &current) == 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const bool temp = IsUniqueNameOf(name, tempPrefix);
    if (!temp && !IsUniqueNameOf(name, backupPrefix)) continue;
    struct stat st{};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!temp && !(hasCurrent && st.st_dev == current.st_dev && st.st_ino == current.st_ino)) continue;
    (void)::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

void TStagedFile::Begin(const std::string& path, const TDestinationLock::TNotice& notice) {
  Abandon();
  Reset();
  path_ = path;
  if (IsStandardOutputName(path)) {
    fd_ = OpenStandardOutput();
    inPlace_ = true;
    return;
  }
  try {
    struct stat st{};
    TKind kind = Classify(path, st);
    if (kind != TKind::InPlace && kind != TKind::Folder) {
      // Looked at again under the lock: the export before may have changed it.
      lock_.Acquire(path, notice);
      RemoveLeftoverTemporaries(path);
      kind = Classify(path, st);
    }
    if (kind == TKind::Folder) throw Exception("Cannot create file \"" + path + "\": " + std::strerror(EISDIR));
    if (kind == TKind::InPlace) {
      lock_.Release();
      inPlace_ = true;
      // Non-blocking, so that a signal ends every wait: for a reader of a
      // pipe that has none yet, and (see WaitWritable) for room in it.
      int error = 0;
      for (;;) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        error = errno;
        if (fd_ >= 0 || (error != ENXIO && error != EINTR)) break;
        struct stat target{};
        if (error == ENXIO && (::stat(path.c_str(), &target) != 0 || !S_ISFIFO(target.st_mode))) break;
        CheckInterrupt();
        ::usleep(100000);
      }
      if (fd_ < 0) throw Exception("Cannot create file \"" + path + "\": " + std::strerror(error));
      return;
    }
    hadRegularFile_ = kind == TKind::Regular;
    if (kind != TKind::Missing) KeepPrevious(st, kind == TKind::Link);
    // A file that replaces one of the same owner keeps its mode; any other
    // gets the mode of a new file under the umask (so a file that someone
    // else made readable to all does not pass that on to this output).
    finalMode_ = ownerOnly_                                       ? 0600
                 : hadRegularFile_ && st.st_uid == ::geteuid() ? (st.st_mode & 0777)
                                                               : (0666 & ~CurrentUmask());
    int fd = -1;
    tempPath_ = MakeUnique(path, ".tmp", [&](const std::string& name) {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      return fd >= 0;
    });
    if (fd < 0) throw Exception("Cannot create file \"" + path + "\": " + std::strerror(errno));
    fd_ = fd;
  } catch (...) {
    Abandon();
    throw;
  }
}

void TStagedFile::KeepPrevious(const struct stat& previous, bool isLink) {
  const std::string backup = path_ + ".bak";
  auto fail = [&](int error) {
    throw Exception("Cannot keep the previous file \"" + path_ + "\" as \"" + backup + "\": " + std::strerror(error));
  };
  struct stat old{};
  if (::lstat(backup.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) fail(EISDIR);

  if (isLink) {
    // The link itself is kept, not the file it names.
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path_.c_str(), target.data(), target.size());
    if (n < 0) fail(errno);
    target.resize(static_cast<std::size_t>(n));
    pendingBackup_ = MakeUnique(backup, ".tmp", [&](const std::string& name) {
      return ::symlink(target.c_str(), name.c_str()) == 0;
    });
    if (pendingBackup_.empty()) fail(errno);
    return;
  }

  // A second name for the same file costs nothing and keeps its owner and
  // mode; where the file system refuses one, the bytes are copied.
  int linkError = 0;
  pendingBackup_ = MakeUnique(backup, ".tmp", [&](const std::string& name) {
    if (::link(path_.c_str(), name.c_str()) == 0) return true;
    linkError = errno;
    return false;
  });
  if (!pendingBackup_.empty()) return;
  if (linkError == EEXIST) fail(linkError);

  const int from = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) fail(errno);
  struct stat source{};
  if (::fstat(from, &source) != 0 || !S_ISREG(source.st_mode) || source.st_ino != previous.st_ino) {
    ::close(from);
    fail(EAGAIN);
  }
  int to = -1;
  pendingBackup_ = MakeUnique(backup, ".tmp", [&](const std::string& name) {
    to = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return to >= 0;
  });
  if (to < 0) {
    const int error = errno;
    ::close(from);
    fail(error);
  }
  // The copy keeps the previous file's mode.
  int error = 0;
  if (!CopyBytes(from, to) || ::fchmod(to, source.st_mode & 0777) != 0) error = errno;
  ::close(from);
  if (::close(to) != 0 && error == 0) error = errno;
  if (error != 0) fail(error);
}

void TStagedFile::Commit() {
  if (fd_ < 0) throw Exception("Cannot write file \"" + path_ + "\": the file is not open");
  const int fd = fd_;
  fd_ = -1;
  if (inPlace_) {
    if (::close(fd) != 0) {
      const int error = errno;
      Abandon();
      throw Exception("Cannot close file \"" + path_ + "\": " + std::strerror(error));
    }
    Abandon();
    return;
  }
  // Every name is made before the first rename, so no allocation fails
  // between the renames.
  std::string backupPath, folderPath;
  try {
    backupPath = path_ + ".bak";
    folderPath = FolderOf(path_);
  } catch (...) {
    ::close(fd);
    Abandon();
    throw;
  }
  int error = 0;
  if (::fdatasync(fd) != 0 || ::fchmod(fd, finalMode_) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The new file takes its place first: when that fails (a folder or another
  // user's file put at the name in a shared folder), the earlier file and
  // the earlier ".bak" are still as they were. The earlier file, under its
  // second name, replaces the earlier ".bak" only afterwards.
  if (error == 0) {
    if (::rename(tempPath_.c_str(), path_.c_str()) == 0)
      tempPath_.clear();
    else
      error = errno;
  }
  if (error != 0) {
    Abandon();
    throw Exception("Cannot write file \"" + path_ + "\": " + std::strerror(error));
  }
  if (!pendingBackup_.empty()) {
    if (::rename(pendingBackup_.c_str(), backupPath.c_str()) == 0) {
      pendingBackup_.clear();
    } else {
      // The earlier file goes back to its name, so the run that fails leaves
      // nothing lost.
      error = errno;
      if (::rename(pendingBackup_.c_str(), path_.c_str()) == 0) pendingBackup_.clear();
      Abandon();
      throw Exception("Cannot keep the previous file \"" + path_ + "\" as \"" + backupPath + "\": " +
                      std::strerror(error));
    }
  }
  // The new names reach the disk with the folder.
  const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  Abandon();
}

bool TStagedFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  if (!pendingBackup_.empty()) ::unlink(pendingBackup_.c_str());
  pendingBackup_.clear();
  lock_.Release();
  return !inPlace_;
}

void TStagedFile::Reset() {
  fd_ = -1;
  tempPath_.clear();
  pendingBackup_.clear();
  inPlace_ = false;
  hadRegularFile_ = false;
  finalMode_ = 0;
}

}  // namespace qb
