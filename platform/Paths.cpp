#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG base folder: the variable when it holds an absolute path (relative
// values are invalid and ignored), else the fallback below the home folder.
std::string XdgFolder(const char* variable, const char* fallback) {
  std::string value = Env(variable);
  if (!value.empty() && value[0] == '/') return StripTrailingSlashes(value);
  return StripTrailingSlashes(HomeFolder() + "/" + fallback);
}

// The value of `XDG_<name>_DIR="..."` in user-dirs.dirs: "$HOME/..." or an
// absolute path, with backslash escapes. Empty when there is no such entry.
std::string UserDirsEntry(const std::string& name) {
  std::string content;
  if (!ReadWholeFile(ConfigHomeFolder() + "/user-dirs.dirs", content)) return {};
  const std::string key = "XDG_" + name + "_DIR";
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t eol = content.find('\n', pos);
    if (eol == std::string::npos) eol = content.size();
    std::string_view line = Trim(std::string_view(content).substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key) continue;
    std::string_view raw = Trim(line.substr(eq + 1));
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      value = HomeFolder() + value.substr(5);
    else if (value.empty() || value[0] != '/')
      continue;  // only "$HOME/..." and absolute paths are allowed
    return StripTrailingSlashes(value);
  }
  return {};
}

}  // namespace

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return StripTrailingSlashes(home);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
    return StripTrailingSlashes(result->pw_dir);
  return "/";
}

std::string AppDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string ConfigHomeFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string DocumentsFolder() {
  std::string dir = Env("XDG_DOCUMENTS_DIR");
  if (!dir.empty()) return StripTrailingSlashes(dir);
  dir = UserDirsEntry("DOCUMENTS");
  if (!dir.empty()) return dir;
  return HomeFolder() + "/Documents";
}

std::string ExecutablePath() {
  std::string buf(4096, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string ExecutableName() {
  std::string path = ExecutablePath();
  std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  return name;
}

bool CreateLastFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
  struct stat st{};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string MakePrivateFolders(const std::string& folder) {
  if (folder.empty()) return std::strerror(ENOENT);
  // Each level from the top: one that exists stays as it is.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash);
    if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
      return std::strerror(errno);
    if (slash == std::string::npos) break;
  }
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  return S_ISDIR(st.st_mode) ? std::string() : std::strerror(ENOTDIR);
}

std::string MakeDocumentsFolder() { return MakePrivateFolders(DocumentsFolder()); }

std::string CheckCanCreateFile(const std::string& fileName) {
  if (fileName.empty()) return std::strerror(ENOENT);
  const std::size_t slash = fileName.rfind('/');
  std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash);
  if (folder.empty()) folder = "/";
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (name.empty()) return std::strerror(EISDIR);
  // The name itself is not created, so what the system would say of it is
  // asked here: too long, or a folder of that name.
  if (name.size() > NAME_MAX) return std::strerror(ENAMETOOLONG);
  struct stat st{};
  if (::stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  // A file system without nameless files: a hidden one with a unique name,
  // removed before anything else happens.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::strerror(errno);
  std::string probe = folder + "/.qb-probe-XXXXXX";
  fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::unlink(probe.c_str());
  ::close(fd);
  return {};
}

}  // namespace qb
