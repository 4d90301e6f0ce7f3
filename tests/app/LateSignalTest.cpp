#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "base/Log.h"
#include "platform/Interrupt.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::ReadFile;
using test::WriteFile;

// The handlers of SIGINT, SIGTERM and SIGHUP and the stop request as they were, back
// when the guard ends (the run installs its own handlers in this process).
class TSignalGuard {
public:
  TSignalGuard() {
    ::sigaction(SIGINT, nullptr, &int_);
    ::sigaction(SIGTERM, nullptr, &term_);
    ::sigaction(SIGHUP, nullptr, &hup_);
    ClearInterrupt();
  }
  ~TSignalGuard() {
    ::sigaction(SIGINT, &int_, nullptr);
    ::sigaction(SIGTERM, &term_, nullptr);
    ::sigaction(SIGHUP, &hup_, nullptr);
    ClearInterrupt();
  }
  TSignalGuard(const TSignalGuard&) = delete;
  TSignalGuard& operator=(const TSignalGuard&) = delete;

private:
  struct sigaction int_ {};
  struct sigaction term_ {};
  struct sigaction hup_ {};
};

// The moment a converter has put its output file in place is logged as
// "TGridDataConverter.EndConvert Done": there, the n-th time, `check` runs
// and the signal is raised in this process, as a user's would arrive.
class TSignalAfterCommit : public TLogAppender {
public:
  TSignalAfterCommit(int nth, int signal, std::function<void()> check)
      : nth_(nth), signal_(signal), check_(std::move(check)) {
    TLog::GetGlobalLogger().AddAppender(this);
  }
  ~TSignalAfterCommit() override { TLog::GetGlobalLogger().RemoveAppender(this); }
  TSignalAfterCommit(const TSignalAfterCommit&) = delete;
  TSignalAfterCommit& operator=(const TSignalAfterCommit&) = delete;

  void Append(std::string_view text) override {
    if (text.find("TGridDataConverter.EndConvert Done") == std::string_view::npos || ++seen_ != nth_) return;
    if (check_) check_();
    ::raise(signal_);
    raised_ = true;
  }
  bool Raised() const { return raised_; }

private:
  int nth_;
  int signal_;
  std::function<void()> check_;
  int seen_ = 0;
  bool raised_ = false;
};

// The program's command-line run in this process.
int RunProgram(const std::vector<std::string>& params) {
  SetCommandLine(params);
  const int status = TQuillbarrow::Instance().Run();
  SetCommandLine(std::vector<std::string>{});
  return status;
}

// A signal that arrives when an output file is already in place: that file
// is complete and its item succeeded. When nothing is left to do the run
// succeeds, and the log says the signal stopped nothing; when items or
// sessions are left, the run stops before the next one, the log says so and
// the status is the signal's. Status and log always agree.
TEST(LateSignal, AfterTheFileIsInPlaceTheStatusAndTheLogAgree) {
  test::TTempDir dir;
  const std::string db = dir.File("shop.db");
  test::MakePlainDb(db, "create table a (id integer, name text); insert into a values (1, 'x'), (2, 'y, z');"
                        "create table b (id integer); insert into b values (7);");
  const std::string out = dir.File("out");
  const std::string a = out + "/a.csv";
  const std::string b = out + "/b.csv";
  const std::string csv = "DestDelimiter=,\nDestQuotedBy=\"\nEncoding=UTF-8\nDestHeader=-1\n";
  WriteFile(dir.File("a.uld"), "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\n"
                               "SourceTable=a\nDestFile=" + a + "\n" + csv);
  WriteFile(dir.File("b.uld"), "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\n"
                               "SourceTable=b\nDestFile=" + b + "\n" + csv);
  WriteFile(dir.File("both.ula"), "[Unload]\nConvertType=TableSetToSelectFileSet\nSourceType=TableSet\n"
                                  "DestType=CsvSet\nSelectedItems=a,b\nDestFolder=" + out + "\n" + csv);
  WriteFile(dir.File("nightly.txt"), dir.File("a.uld") + "\n" + dir.File("b.uld") + "\n");
  const std::string log = dir.File("run.log");

  // What the runs write without a signal.
  std::filesystem::create_directories(out);
  {
    TSignalGuard guard;
    ASSERT_EQ(RunProgram({"sqlite_database=" + db, "session=" + dir.File("both.ula"), "logfile=" + log}), 0)
        << ReadFile(log);
  }
  const std::string expectedA = ReadFile(a);
  const std::string expectedB = ReadFile(b);
  ASSERT_EQ(expectedA, "\"id\",\"name\"\r\n\"1\",\"x\"\r\n\"2\",\"y, z\"\r\n");
  ASSERT_EQ(expectedB, "\"id\"\r\n\"7\"\r\n");

  const struct {
    const char* name;
    std::string run;  // "session=..." or "workspace=..."
    int signal;
    int status;
    bool secondWritten;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
  } cases[] = {
      {"the last item of a session", "session=" + dir.File("a.uld"), SIGTERM, 0, false,
       {"] End Convert\r\n", "SIGTERM arrived after the last output was complete: nothing was stopped."},
       {"Stopped", "Interrupted by"}},
      {"the first of two items", "session=" + dir.File("both.ula"), SIGINT, 130, false,
       {"] Stopped\r\n", "] Interrupted by SIGINT\r\n", "] End Convert\r\n"},
       {"arrived after the last output"}},
      {"the first session of a workspace", "workspace=" + dir.File("nightly.txt"), SIGTERM, 143, false,
       {"] End Convert\r\n",
        "Interrupted by SIGTERM: the workspace stopped before its next session, which does not run"},
       {"b.uld", "arrived after the last output"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::filesystem::remove(log);
    int status = -1;
    {
      TSignalGuard guard;
      // The first file is complete under its name when the signal comes.
      TSignalAfterCommit signal(1, c.signal, [&] { EXPECT_EQ(ReadFile(a), expectedA); });
      status = RunProgram({"sqlite_database=" + db, c.run, "logfile=" + log});
      EXPECT_TRUE(signal.Raised());
    }
    const std::string text = ReadFile(log);
    EXPECT_EQ(status, c.status) << text;
    EXPECT_EQ(ReadFile(a), expectedA);
    EXPECT_EQ(test::FileExists(b), c.secondWritten);
    for (const std::string& line : c.logged) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& line : c.notLogged) EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

}  // namespace
}  // namespace qb
