#include <gtest/gtest.h>

#include <filesystem>

#include "Version.h"
#include "app/App.h"
#include "app/ErrorReport.h"
#include "db/DBObjectFactory.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "session/SessionObjectFactory.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::RunCommand;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(App, AccessorsWithoutApplicationObject) {
  ASSERT_FALSE(TApp::Exists());
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[] { TApp::Instance(); }, "TApp not create."},
      {[] { ConvertApp(); }, "TConvertApp not create."},
      {[] { DBConvertApp(); }, "TDBConvertApp not create."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "expected " << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(SessionObjectFactory(), nullptr);
  EXPECT_EQ(SourceDBObjectFactory(), nullptr);
}

TEST(App, ConstructionPublishesFactoriesAndRunDestroysTheObject) {
  SetCommandLine({"--version"});
  TApp& app = TQuillbarrow::Instance();
  EXPECT_EQ(&TQuillbarrow::Instance(), &app);  // one object only
  EXPECT_TRUE(app.IsCmdLineMode());
  EXPECT_EQ(&ConvertApp(), &app);
  EXPECT_NE(dynamic_cast<TDBExportSessionObjectFactory*>(SessionObjectFactory()), nullptr);
  ASSERT_NE(SourceDBObjectFactory(), nullptr);
  EXPECT_EQ(SourceDBObjectFactory()->Kind(), "Sqlite");
  EXPECT_EQ(DestDBObjectFactory(), nullptr);
  EXPECT_NE(SourceConvertObjectFactory(), nullptr);
  EXPECT_NE(DestConvertObjectFactory(), nullptr);
  EXPECT_FALSE(UseStandardDateTimeText());
  EXPECT_EQ(DBConvertApp().SourceDBType(), "Sqlite");
  EXPECT_EQ(DBConvertApp().DestDBType(), "");
  // Before logon the connection is closed: no database information.
  EXPECT_EQ(DBConvertApp().GetSourceDBInfo(), "");
  EXPECT_EQ(DBConvertApp().GetDestDBInfo(), "");

  TLocaleInfo locale = ClassicLocale();
  locale.DecimalSeparator = ',';
  locale.LanguageName = "German (Germany)";
  TLocaleOverride guard(locale);
  const std::string info = app.GetSystemInfo();
  EXPECT_NE(info.find("\r\nSystem Language: German (Germany)\r\nSystem Decimal Separator: ,"), std::string::npos)
      << info;
  EXPECT_EQ(info.find("DB Version"), std::string::npos);

  testing::internal::CaptureStdout();
  EXPECT_EQ(app.Run(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(TApp::Exists());
  EXPECT_EQ(SessionObjectFactory(), nullptr);
  EXPECT_EQ(SourceDBObjectFactory(), nullptr);
  SetCommandLine({});
}

// The program as a user starts it. QT_QPA_PLATFORM=xcb without a display makes
// any attempt to open a window fail loudly, so a quiet run proves that no
// window was shown.
// The installed program's lower-case name keeps the per-user folder of the
// product; a copy under another name has a folder of its own.
TEST(App, TheApplicationNameOfAnExecutable) {
  EXPECT_EQ(AppNameOf("quillbarrow"), "Quillbarrow");
  EXPECT_EQ(AppNameOf("QUILLBARROW"), "Quillbarrow");
  EXPECT_EQ(AppNameOf("Other"), "Other");
  EXPECT_EQ(AppNameOf("quillbarrow-dev"), "quillbarrow-dev");
}

TEST(App, CommandLineModeShowsNoWindow) {
  std::string out;
  int status = RunCommand("env -u DISPLAY QT_QPA_PLATFORM=xcb " + Quote(test::ProgramPath()) + " --version", &out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, std::string("quillbarrow ") + kVersion + "\n");

  status = RunCommand("env -u DISPLAY QT_QPA_PLATFORM=xcb " + Quote(test::ProgramPath()) + " whatever=1", &out);
  EXPECT_EQ(out.find("display"), std::string::npos) << out;
  EXPECT_EQ(out.find("xcb"), std::string::npos) << out;
}

TEST(App, NoParametersOpensTheWindow) {
  test::TFakeUser user;
  test::TTempDir dir;
  // A copy named Other: its windowed-mode log lives in the per-user folder
  // "Other".
  const std::string other = dir.File("Other");
  std::filesystem::copy_file(test::ProgramPath(), other);
  std::string out;
  // Still running after two seconds: the message loop of the main window.
  int status = RunCommand("QT_QPA_PLATFORM=offscreen timeout 2 " + Quote(other), &out);
  EXPECT_EQ(status, 124) << out;
  EXPECT_TRUE(std::filesystem::is_directory(user.DataHome() + "/Other")) << out;
  // Only errors reach exception.log: the debug-level "Start " line does not.
  const std::string log = user.DataHome() + "/Other/exception.log";
  if (test::FileExists(log)) {
    EXPECT_EQ(test::ReadFile(log).find("Start "), std::string::npos);
  }
}

// A file manager hands the program the session file alone: that runs the
// windows, which open it; everything else runs the command line.
TEST(App, ASessionFileAloneRunsTheWindowsEveryOtherParameterTheCommandLine) {
  struct TRestore {
    ~TRestore() { SetCommandLine(std::vector<std::string>{}); }
  } restore;
  SetCommandLine({"--version"});
  TApp& app = TQuillbarrow::Instance();
  const struct {
    std::vector<std::string> params;
    const char* sessionFile;  // nullptr: none
  } cases[] = {
      {{"/data/orders.uld"}, "/data/orders.uld"},
      {{"orders.ulq"}, "orders.ulq"},
      {{"/data/ALL.ULA"}, "/data/ALL.ULA"},
      {{"/data/a=b/similar.uls"}, "/data/a=b/similar.uls"},
      {{"session=/data/orders.uld"}, nullptr},
      {{"session=orders.uld"}, nullptr},
      {{"/data/orders.uld", "logfile=/tmp/x.log"}, nullptr},
      {{"/data/orders.uld.bak"}, nullptr},
      {{"/data/orders.csv"}, nullptr},
      {{"/data.uld/orders"}, nullptr},
      {{"--version"}, nullptr},
  };
  for (const auto& c : cases) {
    SetCommandLine(c.params);
    const std::string expected = c.sessionFile ? c.sessionFile : "";
    EXPECT_EQ(SessionFileArgument(), expected) << c.params.front();
    EXPECT_EQ(app.IsCmdLineMode(), c.sessionFile == nullptr) << c.params.front();
  }
  SetCommandLine(std::vector<std::string>{});
  EXPECT_FALSE(app.IsCmdLineMode());
  EXPECT_EQ(SessionFileArgument(), "");

  SetCommandLine({"--version"});
  testing::internal::CaptureStdout();
  EXPECT_EQ(app.Run(), 0);
  testing::internal::GetCapturedStdout();
  // Without the factory no name is taken for a session file.
  SetCommandLine({"/data/orders.uld"});
  EXPECT_EQ(SessionFileArgument(), "");
}

// Double-clicking a session file: the program keeps running with its windows
// (the logon comes first) instead of ending as a command-line run would.
TEST(App, ASessionFileArgumentOpensTheWindows) {
  test::TFakeUser user;
  test::TTempDir dir;
  test::MakePlainDb(dir.File("shop.db"), "create table t(a integer);");
  const std::string file = dir.File("t.uld");
  test::WriteFile(file, "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=" + dir.File("t.csv") +
                            "\n");
  std::string out;
  const int status = RunCommand("QT_QPA_PLATFORM=offscreen timeout 2 " + Quote(test::ProgramPath()) + " " +
                                    Quote(file),
                                &out);
  EXPECT_EQ(status, 124) << out;
  EXPECT_EQ(out.find("name=value"), std::string::npos) << out;
  EXPECT_EQ(out.find("Nothing to run"), std::string::npos) << out;
  EXPECT_FALSE(test::FileExists(dir.File("t.csv")));
}

// Without a display the windows cannot open: a session file given alone (a
// cron line written as for the file manager) says what to do instead of
// aborting, and ends with a failure.
TEST(App, WithoutADisplayTheWindowsSayHowToRunWithout) {
  test::TFakeUser user;
  test::TTempDir dir;
  const std::string file = dir.File("t.uld");
  test::WriteFile(file, "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\n");
  for (const std::string& args : {Quote(file), std::string()}) {
    std::string out;
    const int status = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                      Quote(test::ProgramPath()) + " " + args,
                                  &out);
    EXPECT_EQ(status, 1) << args << ": " << out;
    EXPECT_NE(out.find("There is no display"), std::string::npos) << out;
    EXPECT_NE(out.find("session=FILE"), std::string::npos) << out;
  }
}

// A command-line run reports a failed item on standard error and in its log,
// never in a window, and leaves no recent-session template.
TEST(App, TheCommandLineReportsAFailedItemWithoutAWindowOrARecentSession) {
  test::TFakeUser user;
  test::TTempDir dir;
  std::vector<std::string> shown;
  SetErrorReportHandler([&](const std::string& message) { shown.push_back(message); });
  struct TRestore {
    ~TRestore() {
      SetErrorReportHandler({});
      SetCommandLine(std::vector<std::string>{});
    }
  } restore;
  test::MakePlainDb(dir.File("shop.db"), "create table t(a integer);");
  const std::string file = dir.File("missing.uld");
  test::WriteFile(file, "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=missing\nDestFile=" +
                            dir.File("missing.csv") + "\n");
  SetCommandLine({"sqlite_database=" + dir.File("shop.db"), "session=" + file, "logfile=" + dir.File("cmd.log")});
  testing::internal::CaptureStderr();
  EXPECT_EQ(TQuillbarrow::Instance().Run(), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  SetCommandLine(std::vector<std::string>{});
  EXPECT_TRUE(shown.empty());
  EXPECT_NE(errors.find("no such table: missing"), std::string::npos) << errors;
  EXPECT_FALSE(test::FileExists(user.DataHome() + "/Quillbarrow/recent.uld"));
}


}  // namespace
}  // namespace qb
