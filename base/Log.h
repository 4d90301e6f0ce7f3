#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// Log levels as small unsigned numbers.
using TLogLevel = std::uint8_t;
inline constexpr TLogLevel llDebug = 0;
inline constexpr TLogLevel llInfo = 1;
inline constexpr TLogLevel llWarn = 2;
inline constexpr TLogLevel llError = 3;
inline constexpr TLogLevel llFatal = 4;

// The tag put in front of each message: "[debug]\t" ... "[fatal]\t"; any
// value other than 1 to 4 takes the debug tag.
std::string_view LevelTag(TLogLevel level);

class TLogAppender {
public:
  virtual ~TLogAppender() = default;
  virtual void Append(std::string_view text) = 0;

  TLogLevel Threshold() const { return threshold_; }
  void SetThreshold(TLogLevel level) { threshold_ = level; }
  void SetThresholdDebug() { threshold_ = llDebug; }
  void SetThresholdInfo() { threshold_ = llInfo; }
  void SetThresholdError() { threshold_ = llError; }

private:
  TLogLevel threshold_ = llDebug;
};

// Appends each message as one time-stamped line to a file; an empty file name
// disables it.
class TFileLogAppender : public TLogAppender {
public:
  explicit TFileLogAppender(std::string fileName) : fileName_(std::move(fileName)) {}
  void Append(std::string_view text) override;
  const std::string& FileName() const { return fileName_; }

private:
  std::string fileName_;
};

// Keeps messages in memory. With a capacity above 0 the size is tested once
// every 1001 appends; a text longer than the capacity is cut to "......" and
// its last (capacity - 6) characters.
class TMemoryLogAppender : public TLogAppender {
public:
  explicit TMemoryLogAppender(std::size_t capacity = 0) : capacity_(capacity) {}
  void Append(std::string_view text) override;
  // All lines, each ended by "\r\n".
  std::string GetText() const;
  void Clear();
  bool Empty() const { return lines_.empty(); }
  // The lines as kept: time stamp, tab, text.
  const std::vector<std::string>& Lines() const { return lines_; }
  std::size_t Capacity() const { return capacity_; }

private:
  std::vector<std::string> lines_;
  std::size_t capacity_;
  int appendCounter_ = 0;
};

// A list of appenders, in the order they were attached. The logger does not
// own its appenders: whoever attaches one detaches and destroys it.
class TLogger {
public:
  explicit TLogger(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);

  void Log(TLogLevel level, std::string_view text);
  void Debug(std::string_view text) { Log(llDebug, text); }
  void Info(std::string_view text) { Log(llInfo, text); }
  void Warn(std::string_view text) { Log(llWarn, text); }
  void Error(std::string_view text) { Log(llError, text); }

  // Whether any attached appender takes messages of this level, so callers on
  // hot paths can skip building a message nobody stores.
  bool Enabled(TLogLevel level) const;

private:
  std::string name_;
  std::vector<TLogAppender*> appenders_;
};

// The registry of named loggers. "Global" is the default logger; the command
// line uses "cmdline". Names are matched ignoring case.
class TLog {
public:
  static TLogger& GetLogger(std::string_view name);
  static TLogger& GetGlobalLogger();
};

// The process-wide debug memory log (threshold debug, 524288 characters),
// attached to "Global" when the logger registry is created.
class TDebugHelper {
public:
  static constexpr std::size_t kCapacity = 524288;
  static std::string GetLog();
  static void ClearLog();
};

// The windowed-mode memory log that tells whether an error was logged during
// a windowed run. The application attaches it (SetLog) for the run; the
// windows report what it holds (ReportException, app/ErrorReport.h).
class TExceptionStat {
public:
  static constexpr std::size_t kCapacity = 1024;
  static void SetLog(TMemoryLogAppender* log);
  static bool HasException();
  static void ClearException();
  // The messages logged, without time stamp and level tag, oldest first.
  static std::vector<std::string> Messages();
};

// Appends "[yyyy-mm-dd hh:mm:ss:zzz] " + text + "\r\n" to the file, creating it
// when missing, readable and writable by its owner only; anything but a
// regular file is refused (see CheckLogFile). Serialised by one process-wide lock. An empty name does
// nothing; an I/O failure throws qb::Exception.
void AppendLogLine(const std::string& fileName, std::string_view text);

// Opens the log file as AppendLogLine does (creating it when missing) and
// closes it again; throws qb::Exception with the reason when it cannot be
// written: "Cannot open log file \"name\": it is not a regular file." for a
// directory, a FIFO or a device, "...: it is a symbolic link." for a link at
// the name (links in the folders above it are followed). An empty name does
// nothing.
void CheckLogFile(const std::string& fileName);

// The current user's application data folder, "/", the name and a trailing
// "/", the last level created when missing ("Cannot create \"...\"" when
// that fails).
std::string GetUserFolder(std::string_view name);
// GetUserFolder(name) + "exception.log".
std::string GetExceptionLogFile(std::string_view name);

}  // namespace qb
