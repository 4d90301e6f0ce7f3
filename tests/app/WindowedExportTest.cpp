/*
 * Tests exporting a session file in the windowed program. The fixture runs each body inside the
 * GUI runner and logs on to a small SQLite database. It then drives a convert session through the
 * factory's executor and outputer. Error-report messages are collected in Shown instead of going
 * to a window, so a test can check what the user would see. The command-line test checks that
 * failures go to stderr, never to the error window, and that no recent session is written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "app/ErrorReport.h"
#include "app/WindowedExport.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniSqlExecutor.h"
#include "engine/SessionExecutor.h"
#include "session/SessionObjectFactory.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

// The program set up as the windowed program runs it, with the error-report
// window replaced by a list of the messages it would show.
class WindowedExportTest : public testing::Test {
protected:
  WindowedExportTest() {
    // Starts from no arguments, the state the windowed tests expect; the command-line test sets
    // its own arguments and resets them to this afterwards.
    SetCommandLine(std::vector<std::string>{});
    SetErrorReportHandler([this](const std::string& message) { Shown.push_back(message); });
    // Table t holds two rows, 1 and 2, which the good export expects as separate CSV lines; table
    // gone exists only to be dropped after its session is loaded.
    test::MakePlainDb(Dir.File("shop.db"),
                      "create table t(a integer); insert into t values (1); insert into t values (2);"
                      "create table gone(a integer);");
  }
  ~WindowedExportTest() override {
    // Clears the runner and the handler, both of which capture this fixture, so that nothing calls
    // into it after it is destroyed.
    SetGuiRunner({});
    SetErrorReportHandler({});
  }

  // Runs `body` as the windowed program's message loop would, logged on to
  // the test database.
  void RunWindowed(const std::function<void()>& body) {
    // The lambda captures body by reference, which holds because Run calls it before this function
    // returns.
    SetGuiRunner([&] {
      // Logs on inside the runner, where the windowed program would make its logon.
      EXPECT_TRUE(SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + Dir.File("shop.db")}));
      body();
      return 0;
    });
    // Run is expected to return the runner's 0.
    EXPECT_EQ(TQuillbarrow::Instance().Run(), 0);
  }

  // Exports the table through the session object factory's executor and
  // outputer, the way the execution page does; `dropFirst` drops the table
  // after the session was loaded, so that its item fails.
  bool Export(const std::string& table, std::vector<std::string>* statuses = nullptr, bool dropFirst = false) {
    const std::string file = Dir.File(table + ".uld");
    // Writes a minimal Unload session: a table source and a comma-separated CSV file next to the
    // session file.
    test::WriteFile(file, "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=" + table +
                              "\nDestFile=" + Dir.File(table + ".csv") + "\nDestDelimiter=,\nEncoding=UTF-8\n");
    TConvertSessionObjectFactory& factory = *SessionObjectFactory();
    // The session is loaded before the optional drop, so it still names the table and only its
    // execution fails.
    std::unique_ptr<TConvertSession> session = factory.LoadConvertSession(file);
    if (dropFirst) {
      EXPECT_TRUE(SourceDBObjectFactory()->SqlExecutor().Execute("drop table " + table + ";"));
    }
    std::unique_ptr<TOutputer> outputer = factory.NewOutputer(file, Dir.File("run.log"));
    std::unique_ptr<TSessionExecutor> made = factory.NewExecutor(file);
    // Only the convert executor offers ItemStatusWords; any other executor type fails the test and
    // returns false.
    auto* executor = dynamic_cast<TConvertSessionExecutor*>(made.get());
    EXPECT_NE(executor, nullptr);
    if (!executor) return false;
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    // Returns whether the run completed; the failing-item test expects true here, so completing
    // does not mean that every item succeeded.
    const bool completed = ExecuteInWindows(*executor);
    if (statuses) *statuses = executor->ItemStatusWords();
    return completed;
  }

  test::TFakeUser User;
  test::TTempDir Dir;
  std::vector<std::string> Shown;
};

TEST_F(WindowedExportTest, AFailingItemReachesTheErrorWindowThroughTheCaller) {
  std::vector<std::string> statuses;
  RunWindowed([&] { EXPECT_TRUE(Export("gone", &statuses, true)); });
  EXPECT_EQ(statuses, std::vector<std::string>{"Failed"});
  // A failing item shows exactly one generic message, while the details go to the run log checked
  // below.
  EXPECT_EQ(Shown, std::vector<std::string>{"Convert Has Exception."});
  // The run log of the session holds what failed.
  EXPECT_NE(test::ReadFile(Dir.File("run.log")).find("Convert Failed"), std::string::npos);
}

TEST_F(WindowedExportTest, AGoodExportShowsNothingAndLeavesTheRecentSession) {
  std::vector<std::string> statuses;
  RunWindowed([&] { EXPECT_TRUE(Export("t", &statuses)); });
  EXPECT_EQ(statuses, std::vector<std::string>{"Success"});
  EXPECT_TRUE(Shown.empty());
  // Each exported row ends in CR LF.
  EXPECT_NE(test::ReadFile(Dir.File("t.csv")).find("1\r\n2\r\n"), std::string::npos);
  // A successful windowed export leaves its session as recent.uld in the user's data folder.
  const std::string recent = test::ReadFile(User.DataHome() + "/Quillbarrow/recent.uld");
  EXPECT_NE(recent.find("SourceTable=t"), std::string::npos) << recent;
}

TEST_F(WindowedExportTest, TheCommandLineNeverShowsTheErrorWindowNorWritesTheRecentSession) {
  const std::string file = Dir.File("missing.uld");
  test::WriteFile(file, "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=missing\nDestFile=" +
                            Dir.File("missing.csv") + "\n");
  SetCommandLine({"sqlite_database=" + Dir.File("shop.db"), "session=" + file, "logfile=" + Dir.File("cmd.log")});
  testing::internal::CaptureStderr();
  // Run returns 1 when the command-line session fails.
  EXPECT_EQ(TQuillbarrow::Instance().Run(), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  // Restores the empty command line for the tests that follow.
  SetCommandLine(std::vector<std::string>{});
  EXPECT_TRUE(Shown.empty());
  EXPECT_NE(errors.find("no such table: missing"), std::string::npos) << errors;
  EXPECT_FALSE(test::FileExists(User.DataHome() + "/Quillbarrow/recent.uld"));
}

}  // namespace
}  // namespace qb
