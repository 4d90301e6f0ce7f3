#include "base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Utf8.h"

namespace qb {

std::string_view LevelTag(TLogLevel level) {
  switch (level) {
    case llInfo: return "[info]\t";
    case llWarn: return "[warn]\t";
    case llError: return "[error]\t";
    case llFatal: return "[fatal]\t";
    default: return "[debug]\t";
  }
}

// ---------------------------------------------------------------- appenders

void TFileLogAppender::Append(std::string_view text) {
  if (fileName_.empty()) return;
  AppendLogLine(fileName_, text);
}

void TMemoryLogAppender::Append(std::string_view text) {
  std::string line = NowLogStamp();
  line += '\t';
  line.append(text);
  lines_.push_back(std::move(line));
  if (capacity_ == 0) return;
  if (appendCounter_ < 1000) {
    ++appendCounter_;
    return;
  }
  appendCounter_ = 0;
  std::string joined;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) joined += "\r\n";
    joined += lines_[i];
  }
  if (Utf8Length(joined) <= capacity_) return;
  std::string trimmed = "......";
  trimmed.append(Utf8Right(joined, capacity_ > 6 ? capacity_ - 6 : 0));
  lines_.clear();
  lines_.push_back(std::move(trimmed));
}

std::string TMemoryLogAppender::GetText() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TMemoryLogAppender::Clear() {
  lines_.clear();
  appendCounter_ = 0;
}

// ------------------------------------------------------------------ loggers

void TLogger::AddAppender(TLogAppender* appender) {
  if (appender) appenders_.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  for (auto it = appenders_.begin(); it != appenders_.end(); ++it) {
    if (*it == appender) {
      appenders_.erase(it);
      return;
    }
  }
}

void TLogger::Log(TLogLevel level, std::string_view text) {
  // Index loop: an appender may not detach others while logging, but the
  // vector must stay valid if one is attached from a nested call.
  for (std::size_t i = 0; i < appenders_.size(); ++i) {
    TLogAppender* appender = appenders_[i];
    if (level < appender->Threshold()) continue;
    std::string tagged(LevelTag(level));
    tagged.append(text);
    appender->Append(tagged);
  }
}

bool TLogger::Enabled(TLogLevel level) const {
  for (const TLogAppender* appender : appenders_)
    if (level >= appender->Threshold()) return true;
  return false;
}

namespace {

// The logger registry with the debug memory log; created on first use (the
// program's load) and destroyed, with every logger, when the program ends.
struct TLogRegistry {
  std::vector<std::pair<std::string, std::unique_ptr<TLogger>>> loggers;
  TMemoryLogAppender debugLog{TDebugHelper::kCapacity};
  TMemoryLogAppender* exceptionLog = nullptr;

  TLogRegistry() {
    debugLog.SetThresholdDebug();
    Find("Global").AddAppender(&debugLog);
  }

  TLogger& Find(std::string_view name) {
    for (auto& [n, logger] : loggers)
      if (SameTextAscii(n, name)) return *logger;
    loggers.emplace_back(std::string(name), std::make_unique<TLogger>(std::string(name)));
    return *loggers.back().second;
  }
};

TLogRegistry& Registry() {
  static TLogRegistry registry;
  return registry;
}

std::mutex& LogFileLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

TLogger& TLog::GetLogger(std::string_view name) { return Registry().Find(name); }
TLogger& TLog::GetGlobalLogger() { return Registry().Find("Global"); }

std::string TDebugHelper::GetLog() { return Registry().debugLog.GetText(); }
void TDebugHelper::ClearLog() { Registry().debugLog.Clear(); }

void TExceptionStat::SetLog(TMemoryLogAppender* log) { Registry().exceptionLog = log; }

bool TExceptionStat::HasException() {
  TMemoryLogAppender* log = Registry().exceptionLog;
  return log && !log->Empty();
}

std::vector<std::string> TExceptionStat::Messages() {
  std::vector<std::string> messages;
  TMemoryLogAppender* log = Registry().exceptionLog;
  if (!log) return messages;
  for (const std::string& line : log->Lines()) {
    std::string_view text(line);
    // "stamp\t[level]\ttext"; a line cut to its end has neither.
    if (const std::size_t tab = text.find('\t'); tab != std::string_view::npos) text.remove_prefix(tab + 1);
    if (!text.empty() && text.front() == '[')
      if (const std::size_t tag = text.find("]\t"); tag != std::string_view::npos) text.remove_prefix(tag + 2);
    messages.emplace_back(text);
  }
  return messages;
}

void TExceptionStat::ClearException() {
  if (TMemoryLogAppender* log = Registry().exceptionLog) log->Clear();
}

// ---------------------------------------------------------------- log files

namespace {

// Opens a log file to append to, creating it when missing. Only a regular
// file is written: a FIFO (opened without waiting for a reader), a device or
// a directory is refused, and so is a symbolic link at the name, which could
// make the log land in any file its owner can write.
int OpenLogFile(const std::string& fileName) {
  const auto refuse = [&](const std::string& reason) {
    return Exception("Cannot open log file \"" + fileName + "\": " + reason);
  };
  // A log may quote data and statements: a new one is for its owner only.
  const int fd =
      ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int err = errno;
    struct stat st{};
    if (err == ELOOP && ::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      throw refuse("it is a symbolic link.");
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw refuse("it is not a regular file.");
    throw refuse(std::strerror(err));
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw refuse("it is not a regular file.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

void CheckLogFile(const std::string& fileName) {
  if (fileName.empty()) return;
  std::lock_guard<std::mutex> guard(LogFileLock());
  ::close(OpenLogFile(fileName));
}

void AppendLogLine(const std::string& fileName, std::string_view text) {
  if (fileName.empty()) return;
  std::string line = "[";
  line += NowLogStamp();
  line += "] ";
  line.append(text);
  line += "\r\n";

  std::lock_guard<std::mutex> guard(LogFileLock());
  const int fd = OpenLogFile(fileName);
  int writeErrno = 0;
  for (std::size_t done = 0; done < line.size() && writeErrno == 0;) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      writeErrno = errno;
    else if (n == 0)
      writeErrno = EIO;
  }
  if (::close(fd) != 0 && writeErrno == 0) writeErrno = errno;
  if (writeErrno != 0)
    throw Exception("Cannot write log file \"" + fileName + "\": " + std::strerror(writeErrno));
}

std::string GetUserFolder(std::string_view name) {
  // A new account may not have its data folder yet: it is created as the
  // freedesktop base-directory rules ask (mode 0700), the named folder below it
  // as the last level.
  const std::string base = AppDataFolder();
  std::error_code ec;
  if (!std::filesystem::exists(base, ec) && std::filesystem::create_directories(base, ec))
    std::filesystem::permissions(base, std::filesystem::perms::owner_all, ec);
  std::string folder = base + "/" + std::string(name);
  if (!CreateLastFolder(folder)) throw Exception("Cannot create \"" + folder + "\"");
  return folder + "/";
}

std::string GetExceptionLogFile(std::string_view name) { return GetUserFolder(name) + "exception.log"; }

}  // namespace qb
