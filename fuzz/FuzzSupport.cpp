/*
 * Helpers for the fuzz targets. WorkDir creates a private temporary folder once, and the process's
 * home and XDG folders point into it. The other helpers write and read whole files, split text,
 * and report failures with an abort so the fuzzer records the input.
 */
#include "fuzz/FuzzSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::fuzz {

const std::string& WorkDir() {
  // Made on first use: a unique folder under TMPDIR, or under /tmp when TMPDIR is unset or empty,
  // with the user folders inside it. HOME and the XDG variables point to these folders for the
  // rest of the process.
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qbfuzz.XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp", std::strerror(errno));
    for (const char* sub : {"/.local", "/.local/share", "/.config", "/Documents"}) ::mkdir((pattern + sub).c_str(), 0700);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (pattern + "/Documents").c_str(), 1);
    return pattern;
  }();
  return dir;
}

std::string WorkFile(std::string_view name) { return WorkDir() + "/" + std::string(name); }

void WriteWorkFile(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("open", path);
  std::size_t done = 0;
  // write may take only part of the text, so the loop runs until all of it is written; a result of
  // zero or an error fails.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) Fail("write", path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string ReadWorkFile(const std::string& path) {
  std::string content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open", path);
  char buffer[65536];
  // Reads until end of file; a read error also ends the loop, just as end of file does.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return content;
}

// Always returns at least one piece, and a trailing separator gives a final empty piece: "a,b,"
// split on "," gives "a", "b" and "".
std::vector<std::string_view> Split(std::string_view data, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = data.find(separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(data.substr(0, at));
    data.remove_prefix(at + separator.size());
  }
  pieces.push_back(data);
  return pieces;
}

void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %s", what);
  if (!detail.empty()) std::fprintf(stderr, " (%.*s)", static_cast<int>(detail.size()), detail.data());
  std::fputc('\n', stderr);
  // abort rather than exit, so the fuzzer reports the failed check as a crash.
  std::abort();
}

}  // namespace qb::fuzz
