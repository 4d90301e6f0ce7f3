/*
 * Tests the logging layer: level tags, the line formats of file and memory appenders, threshold
 * filtering, trimming of memory logs, logger lookup by name, and the error flag of TExceptionStat.
 * It also tests the user data folder and how log files are created. TAttached adds an appender
 * only for one test's scope, so appenders on the shared global logger never outlive their test.
 * Two tests pin rules for log files: nothing is written through a symbolic link at the log's name,
 * and a new file is readable by its owner only.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Log.h"
#include "platform/Error.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;

// Attaches an appender to a logger for the scope of a test.
class TAttached {
public:
  // Holds references, so the logger and the appender must outlive this object; the destructor
  // removes the same appender pointer it added.
  TAttached(TLogger& logger, TLogAppender& appender) : logger_(logger), appender_(appender) {
    logger_.AddAppender(&appender_);
  }
  ~TAttached() { logger_.RemoveAppender(&appender_); }

private:
  TLogger& logger_;
  TLogAppender& appender_;
};

TEST(Log, LevelTags) {
  EXPECT_EQ(LevelTag(llDebug), "[debug]\t");
  EXPECT_EQ(LevelTag(llInfo), "[info]\t");
  EXPECT_EQ(LevelTag(llWarn), "[warn]\t");
  EXPECT_EQ(LevelTag(llError), "[error]\t");
  EXPECT_EQ(LevelTag(llFatal), "[fatal]\t");
  // Levels beyond the named ones fall back to the debug tag, as 5 and 200 show.
  EXPECT_EQ(LevelTag(5), "[debug]\t");
  EXPECT_EQ(LevelTag(200), "[debug]\t");
}

TEST(Log, FileLineFormatAndAppend) {
  TTempDir dir;
  const std::string file = dir.File("run.log");
  TFileLogAppender appender(file);
  // With an info threshold, the Debug call below is dropped while Info and Error are written.
  appender.SetThresholdInfo();
  TLogger& logger = TLog::GetLogger("file-format-test");
  TAttached attached(logger, appender);
  logger.Info("first");
  logger.Error("second line");
  logger.Debug("not taken");
  const std::string text = ReadFile(file);
  // Each line holds a bracketed timestamp to the millisecond, a bracketed level, a tab, the
  // message and CR LF.
  std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] \[(info|error)\]\t[a-z ]+\r\n)");
  std::smatch m;
  std::string rest = text;
  int lines = 0;
  // match_continuous anchors each match at the start of rest, so any stray text between lines
  // stops the loop and stays in rest.
  while (std::regex_search(rest, m, line, std::regex_constants::match_continuous)) {
    ++lines;
    rest = m.suffix();
  }
  EXPECT_EQ(lines, 2);
  // Exactly two lines and nothing else.
  EXPECT_EQ(rest, "");
  EXPECT_NE(text.find("] [info]\tfirst\r\n"), std::string::npos);
  EXPECT_NE(text.find("] [error]\tsecond line\r\n"), std::string::npos);
  EXPECT_EQ(text.find("not taken"), std::string::npos);
}

TEST(Log, InfoReachesInfoFileAndDebugLogButNotErrorLog) {
  TTempDir dir;
  TFileLogAppender infoFile(dir.File("info.log"));
  infoFile.SetThresholdInfo();
  TFileLogAppender errorFile(dir.File("exception.log"));
  errorFile.SetThresholdError();
  TLogger& global = TLog::GetGlobalLogger();
  TAttached a(global, infoFile), b(global, errorFile);
  // TDebugHelper keeps its own log that the global logger also feeds; clearing it first keeps
  // earlier tests' messages out of the check.
  TDebugHelper::ClearLog();
  global.Info("an info message");
  EXPECT_NE(ReadFile(dir.File("info.log")).find("[info]\tan info message"), std::string::npos);
  // The error-threshold appender does not even create its file for an info message.
  EXPECT_FALSE(test::FileExists(dir.File("exception.log")));
  EXPECT_NE(TDebugHelper::GetLog().find("[info]\tan info message"), std::string::npos);
  TDebugHelper::ClearLog();
  EXPECT_EQ(TDebugHelper::GetLog(), "");
}

TEST(Log, FileInMissingFolderRaisesIOError) {
  TTempDir dir;
  TFileLogAppender appender(dir.File("missing/run.log"));
  // An appender whose folder is missing throws on append; one with an empty name writes nothing
  // and does not throw.
  EXPECT_THROW(appender.Append("x"), Exception);
  TFileLogAppender disabled("");
  EXPECT_NO_THROW(disabled.Append("x"));
}

// A symbolic link at the log's name is never written through, whether it
// points to a file or to nothing yet; a link in a folder above the log is.
TEST(Log, LogFileIsNeverOpenedThroughASymbolicLink) {
  TTempDir dir;
  test::WriteFile(dir.File("victim.txt"), "keep me\n");
  ASSERT_EQ(::symlink("victim.txt", dir.File("to-file.log").c_str()), 0);
  ASSERT_EQ(::symlink("new.txt", dir.File("dangling.log").c_str()), 0);
  // folder-link points at the temp folder itself, so folder-link/run.log is the same file as
  // run.log there.
  ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("folder-link").c_str()), 0);
  for (const char* name : {"to-file.log", "dangling.log"}) {
    SCOPED_TRACE(name);
    const std::string link = dir.File(name);
    try {
      // Must throw; reaching the next line means the line was written through the link.
      AppendLogLine(link, "secret line");
      ADD_FAILURE() << "written through the link";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open log file \"" + link + "\": it is a symbolic link.");
    }
    // CheckLogFile refuses the same links without writing anything.
    EXPECT_THROW(CheckLogFile(link), Exception);
  }
  EXPECT_EQ(ReadFile(dir.File("victim.txt")), "keep me\n");
  // The target of the dangling link must not have been created.
  EXPECT_FALSE(test::FileExists(dir.File("new.txt")));
  AppendLogLine(dir.File("folder-link/run.log"), "through a folder link");
  EXPECT_NE(ReadFile(dir.File("run.log")).find("through a folder link"), std::string::npos);
}

TEST(Log, MemoryLogTrimmedEvery1001Appends) {
  TMemoryLogAppender log(1024);
  for (int i = 0; i < 1000; ++i) log.Append("0123456789");
  // 1000 appends exceed the capacity, but the size is not tested yet.
  EXPECT_GT(log.GetText().size(), 1024u);
  // The 1001st append is the one that trims here.
  log.Append("0123456789");
  const std::string text = log.GetText();
  // After trimming, the text is 1024 characters plus the closing CR LF; it starts with dots in
  // place of the cut text and ends with the newest line.
  ASSERT_EQ(text.size(), 1024u + 2);  // one (partial) line ended by CR LF
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_EQ(text.substr(text.size() - 12), "0123456789\r\n");
}

TEST(Log, MemoryLogWithoutCapacityIsNeverTrimmed) {
  // A capacity of 0 turns trimming off: all 3000 lines stay whole and no dots appear.
  TMemoryLogAppender log(0);
  for (int i = 0; i < 3000; ++i) log.Append("0123456789");
  EXPECT_GT(log.GetText().size(), 3000u * 10);
  EXPECT_EQ(log.GetText().find("......"), std::string::npos);
}

TEST(Log, MemoryLogLinesAndClear) {
  TMemoryLogAppender log;
  log.Append("a");
  log.Append("b");
  const std::string text = log.GetText();
  // Memory lines carry an unbracketed timestamp and no level tag, unlike file lines.
  std::regex expected(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\ta\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\tb\r\n)");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  log.Clear();
  EXPECT_EQ(log.GetText(), "");
}

TEST(Log, GetLoggerIgnoresCase) {
  // Names are compared without case, and "global" names the global logger.
  EXPECT_EQ(&TLog::GetLogger("global"), &TLog::GetGlobalLogger());
  EXPECT_EQ(&TLog::GetLogger("CMDLINE"), &TLog::GetLogger("cmdline"));
  EXPECT_NE(&TLog::GetLogger("cmdline"), &TLog::GetGlobalLogger());
}

TEST(Log, ExceptionStatTellsWhetherAnErrorWasLogged) {
  // TExceptionStat reads its flag from the log it is given; with an error threshold, only errors
  // land in that log.
  TMemoryLogAppender windowLog(TExceptionStat::kCapacity);
  windowLog.SetThresholdError();
  TLogger& global = TLog::GetGlobalLogger();
  TAttached attached(global, windowLog);
  TExceptionStat::SetLog(&windowLog);
  global.Info("just info");
  EXPECT_FALSE(TExceptionStat::HasException());
  global.Error("boom");
  EXPECT_TRUE(TExceptionStat::HasException());
  TExceptionStat::ClearException();
  EXPECT_FALSE(TExceptionStat::HasException());
  // With no log set, HasException reports false.
  TExceptionStat::SetLog(nullptr);
  EXPECT_FALSE(TExceptionStat::HasException());
}

TEST(Log, UserFolderCreatesLastLevelOnly) {
  test::TFakeUser user;
  // GetUserFolder returns the named folder under the data home, with a trailing slash, and creates
  // it.
  const std::string folder = GetUserFolder("Other");
  EXPECT_EQ(folder, user.DataHome() + "/Other/");
  EXPECT_TRUE(test::FileExists(user.DataHome() + "/Other"));
  EXPECT_EQ(GetExceptionLogFile("Other"), user.DataHome() + "/Other/exception.log");

  // A missing data folder (a new account) is created with the named folder.
  test::TScopedEnv env;
  env.Set("XDG_DATA_HOME", user.Home() + "/new/share");
  // The returned path follows XDG_DATA_HOME when that is set.
  EXPECT_EQ(GetUserFolder("Quillbarrow"), user.Home() + "/new/share/Quillbarrow/");

  // A data folder that cannot exist: a file stands in its way.
  test::WriteFile(user.Home() + "/plainfile", "x");
  env.Set("XDG_DATA_HOME", user.Home() + "/plainfile/share");
  try {
    GetUserFolder("Quillbarrow");
    FAIL() << "expected an error";
  } catch (const Exception& e) {
    // The error names the full folder that could not be made.
    EXPECT_EQ(std::string(e.what()), "Cannot create \"" + user.Home() + "/plainfile/share/Quillbarrow\"");
  }
}

// A log may quote data and statements: a new one is for its owner only,
// whatever the umask; an existing one keeps the mode its owner gave it.
TEST(LogFile, NewLogFilesAreReadableByTheirOwnerOnly) {
  TTempDir dir;
  // With a umask of 0 a plain create keeps the mode it asks for, so the 0600 checked below comes
  // from the log code, not from the umask.
  const mode_t previous = ::umask(0);
  AppendLogLine(dir.File("new.log"), "first");
  // shared.log exists with mode 0644 before the append, and that mode must stay.
  test::WriteFile(dir.File("shared.log"), "");
  ::chmod(dir.File("shared.log").c_str(), 0644);
  AppendLogLine(dir.File("shared.log"), "first");
  ::umask(previous);
  struct stat st{};
  ASSERT_EQ(::stat(dir.File("new.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.File("shared.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Appending to an existing file keeps its earlier contents and adds the new line.
  EXPECT_NE(ReadFile(dir.File("shared.log")).find("] first\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qb
