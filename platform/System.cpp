/*
 * Builds two strings for logs: the operating system's name, read from an os-release file and
 * followed by the kernel release, and a local time stamp with milliseconds.
 */
#include "platform/System.h"

#include <cstdio>
#include <ctime>
#include <sys/utsname.h>

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// PRETTY_NAME of an os-release file, unquoted; empty when missing.
std::string PrettyName(const std::string& file) {
  std::string content;
  if (!ReadWholeFile(file, content)) return {};
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t eol = content.find('\n', pos);
    if (eol == std::string::npos) eol = content.size();
    std::string_view line = Trim(std::string_view(content).substr(pos, eol - pos));
    pos = eol + 1;
    // Only a line that begins with PRETTY_NAME= counts, and the first such line gives the result
    // even when its value is empty, so the caller then tries the next file.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string_view v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A backslash is dropped and the byte after it kept as it is, so \" becomes a quote; a
      // backslash at the very end stays.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return {};
}

}  // namespace

std::string OperatingSystemVersion() {
  std::string name = PrettyName("/etc/os-release");
  if (name.empty()) name = PrettyName("/usr/lib/os-release");
  // Without a name from either file the name is just Linux; the kernel release is added only when
  // uname succeeds.
  if (name.empty()) name = "Linux";
  utsname u{};
  if (uname(&u) == 0) name += std::string(" ") + u.release;
  return name;
}

std::string NowLogStamp() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
  return buf;
}

}  // namespace qb
