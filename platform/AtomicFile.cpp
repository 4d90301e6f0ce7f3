#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"

namespace qb {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw Exception(what + " \"" + path + "\": " + std::strerror(err));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a write really replaces: the target of a symbolic link, so that a
// linked file stays linked.
std::string ResolveTarget(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

bool WriteAll(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Closes the descriptor and removes the temporary file unless it was renamed.
struct TTempFile {
  std::string name;
  int fd = -1;
  bool renamed = false;
  ~TTempFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !name.empty()) ::unlink(name.c_str());
  }
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode, bool forceMode) {
  const std::string target = ResolveTarget(path);
  const std::string folder = FolderOf(target);

  struct stat old{};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) Fail("Cannot write", path, EISDIR);
  const mode_t finalMode = (exists && !forceMode) ? (old.st_mode & 07777) : (mode & 07777);

  // The temporary file is created with no rights for others, so a secret never
  // becomes readable while it is being written; its final mode is set below.
  TTempFile tmp;
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; tmp.fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFULL));
    std::string name = target + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, finalMode & 0700);
    if (fd >= 0) {
      tmp.name = std::move(name);
      tmp.fd = fd;
    } else if (errno != EEXIST || attempt > 100) {
      Fail("Cannot create a temporary file for", path, errno);
    }
  }

  if (!WriteAll(tmp.fd, content)) Fail("Cannot write", path, errno);
  // A new (or forced) mode is narrowed by the process's umask, as for any
  // created file; an existing file keeps its mode as it is.
  mode_t wanted = finalMode;
  if (!exists || forceMode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    wanted = finalMode & ~mask;
  }
  if (::fchmod(tmp.fd, wanted) != 0) Fail("Cannot set the mode of", path, errno);
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
    (void)!::fchown(tmp.fd, old.st_uid, old.st_gid);  // best effort: keep the owner
  if (::fsync(tmp.fd) != 0) Fail("Cannot write", path, errno);
  const int fd = tmp.fd;
  tmp.fd = -1;
  if (::close(fd) != 0) Fail("Cannot write", path, errno);

  if (::rename(tmp.name.c_str(), target.c_str()) != 0) Fail("Cannot replace", path, errno);
  tmp.renamed = true;

  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const int rc = ::fsync(dir);
    const int err = errno;
    ::close(dir);
    if (rc != 0 && err != EINVAL) Fail("Cannot write", path, err);
  }
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      content.clear();
      return false;
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace qb
