#include <gtest/gtest.h>

#include "Version.h"
#include "app/CmdLineProcessor.h"
#include "db/PasswordCipher.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

TEST(CmdLineParams, FirstEntryWinsNamesIgnoreCaseValuesTrimmed) {
  TCmdLineParams params({"noequals", "Session= a.uld ", "session=b.uld", "LOGFILE=x=y", "my_server_x=1"});
  EXPECT_EQ(params.Value("session"), "a.uld");
  EXPECT_EQ(params.Value("logfile"), "x=y");
  EXPECT_EQ(params.Value("noequals"), "");
  EXPECT_EQ(params.Value("workspace"), "");
  EXPECT_TRUE(params.AnyNameContains("server"));
  EXPECT_FALSE(params.AnyNameContains("database"));
}

// The program as a script or cron job runs it: the log file holds the
// messages, standard error the errors, and the exit status tells the outcome.
class CmdLineRun : public ::testing::Test {
protected:
  void SetUp() override {
    db_ = dir_.File("shop.db");
    RunCommand("sqlite3 '" + db_ + "' 'create table t(a integer); insert into t values (1);'");
  }
  int Run(const std::string& args, std::string* log = nullptr, std::string* out = nullptr) {
    const std::string logFile = dir_.File("run.log");
    std::remove(logFile.c_str());
    std::string output;
    int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' " + args +
                                " logfile=' " + logFile + " '",
                            &output);
    if (log) *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    if (out) *out = output;
    return status;
  }
  long long Rows(const std::string& table) {
    std::string out;
    RunCommand("sqlite3 '" + db_ + "' 'select count(*) from " + table + "'", &out);
    return std::atoll(out.c_str());
  }
  test::TTempDir dir_;
  std::string db_;
};

TEST_F(CmdLineRun, FailuresAreLoggedAndEndWithNonZeroStatus) {
  WriteFile(dir_.File("workspace.txt"), "missing.uld\n\nnot-a-session.txt\n");
  WriteFile(dir_.File("not-a-session.txt"), "[Unload]\n");
  WriteFile(dir_.File("gone.uld"), "[Unload]\r\nSourceType=Table\r\nDestType=Csv\r\nSourceTable=gone\r\nDestFile=gone.csv\r\n");
  WriteFile(dir_.File("bad.sql"), "insert into t values (2);\ninsert into nope values (3);\ninsert into t values (4);\n");
  struct Case {
    const char* name;
    std::string args;
    std::vector<std::string> logged;
  } cases[] = {
      {"no logon values", "session=orders.uld", {"[error]\tCan not logon Source DB, no cmd params, no ini values."}},
      {"missing database file",
       "sqlite_database=nofile.db session=a.uld",
       {"[error]\tCan not via cmd login database nofile.db. "}},
      {"missing workspace",
       "sqlite_database=shop.db workspace=nothere.txt",
       {"[error]\tworkspace file: nothere.txt not exists."}},
      {"workspace lines",
       "sqlite_database=shop.db workspace=workspace.txt",
       {"[info]\tworkspace.txt", "[error]\tsession file: missing.uld not exists.",
        "[error]\tsession file:  not exists.", "[error]\tinvalid session file: not-a-session.txt"}},
      {"session whose table is gone", "sqlite_database=shop.db session=gone.uld", {"[info]\tgone.uld", "[error]\t"}},
      {"missing session", "sqlite_database=shop.db session=nothere.uld", {"[error]\tsession file: nothere.uld not exists."}},
      {"no destination database",
       "sqlite_database=shop.db dest_sql=bad.sql",
       {"[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."}},
      {"failing script",
       "sqlite_database=shop.db sql=bad.sql",
       {"[info]\tstart execute sql.", "[error]\texception: no such table: nope", "[info]\tend execute sql."}},
      {"unreadable script",
       "sqlite_database=shop.db source_sql=none.sql sql=bad.sql",
       {"[error]\texception: ", "[info]\tend execute sql."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log, out;
    EXPECT_EQ(Run(c.args, &log, &out), 1);
    for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(out.find("[error]\t"), std::string::npos) << "errors also go to standard error";
  }
  // The failing script applied the statement before the failing one and
  // nothing after it; the script given with source_sql was the one chosen.
  EXPECT_EQ(Rows("t"), 2);
  EXPECT_FALSE(test::FileExists(dir_.File("nofile.db")));
}

TEST_F(CmdLineRun, ScriptRunsAndSucceeds) {
  WriteFile(dir_.File("ok.sql"), "create table u(x);\ninsert into u values (';');\n");
  std::string log;
  EXPECT_EQ(Run("sqlite_database=shop.db sql=ok.sql", &log), 0) << log;
  EXPECT_EQ(Rows("u"), 1);
  EXPECT_NE(log.find("[info]\tend execute sql."), std::string::npos);
  EXPECT_EQ(log.find("[error]"), std::string::npos);
}

// A workspace lists one session per line, whatever editor wrote it: LF,
// CR LF and a bare CR all end a line.
TEST_F(CmdLineRun, WorkspaceLinesEndWithLfCrLfOrCr) {
  for (const char* name : {"a", "b", "c"})
    WriteFile(dir_.File(std::string(name) + ".uld"),
              std::string("[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=t\n"
                          "DestFile=") + name + ".csv\n");
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"LF", "a.uld\nb.uld\nc.uld\n"},
      {"CR LF", "a.uld\r\nb.uld\r\nc.uld\r\n"},
      {"CR", "a.uld\rb.uld\rc.uld\r"},
      {"mixed, no ending after the last line", "a.uld\rb.uld\r\nc.uld"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"a", "b", "c"}) std::remove(dir_.File(std::string(name) + ".csv").c_str());
    WriteFile(dir_.File("ws.txt"), c.content);
    std::string log;
    EXPECT_EQ(Run("sqlite_database=shop.db workspace=ws.txt", &log), 0) << log;
    for (const char* name : {"a", "b", "c"}) {
      EXPECT_NE(log.find(std::string("[info]\t") + name + ".uld\r\n"), std::string::npos) << log;
      EXPECT_TRUE(test::FileExists(dir_.File(std::string(name) + ".csv"))) << name;
    }
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
  }
}

// Every way a run can log on: the logon parameters (and their short names)
// or the "SourceDB" section of the session given with "session", plain and
// encrypted databases, relative and absolute paths with blanks, passwords
// kept plainly or enciphered. The logon values of "session" also serve the
// sessions of a workspace.
TEST_F(CmdLineRun, LogsOnFromParametersOrTheSessionsSourceDBSection) {
  RunCommand("mkdir -p '" + dir_.File("my data") + "'");
  const std::string secret = dir_.File("my data/se cret.db");
  test::MakeCipherDb(secret, "pass word", test::kSchemeFixtures[0].Settings,
                     "create table t(a integer); insert into t values (7);");
  const std::string session =
      "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=out.csv\n";
  auto withLogon = [&](const std::string& section) { return session + "[SourceDB]\n" + section; };
  WriteFile(dir_.File("plain.uld"), session);
  WriteFile(dir_.File("ws.txt"), "plain.uld\n");
  struct Case {
    const char* name;
    std::string sessionFile;
    std::string args;
    const char* value;  // the exported value; empty when the logon fails
    std::string logged;
  } cases[] = {
      {"parameters, plain, relative", session, "sqlite_database=shop.db", "1", ""},
      {"short names, encrypted, absolute with blanks", session,
       "\"database=" + secret + "\" \"password=pass word\"", "7", ""},
      {"parameters, relative path with blanks", session,
       "\"sqlite_database=my data/se cret.db\" \"sqlite_password= pass word \"", "7", ""},
      {"parameters, wrong password", session, "\"sqlite_database=my data/se cret.db\" sqlite_password=nope", "",
       "[error]\tCan not via cmd login database my data/se cret.db. "},
      {"section, plain, relative", withLogon("Database=shop.db\n"), "", "1", ""},
      {"section, password kept plainly", withLogon("Database=" + secret + "\nPassword=pass word\nPasswordEncrypted=0\n"),
       "", "7", ""},
      {"section, password enciphered",
       withLogon("SavePassword=1\nPasswordEncrypted=1\nPassword=" + EncryptPassword("pass word") +
                 "\nUseUnicode=1\nUseSSH=0\nDBType=Sqlite\nDatabase=\"my data/se cret.db\"\n"),
       "", "7", ""},
      {"section, enciphered password read as plain text",
       withLogon("Database=" + secret + "\nPassword=" + EncryptPassword("pass word") + "\n"), "", "",
       "[error]\tCan not via ini login database " + secret + ". "},
      {"section, enciphered password that is not hexadecimal",
       withLogon("Database=" + secret + "\nPassword=pass word\nPasswordEncrypted=1\n"), "", "",
       "[error]\tError: not a Hex String"},
      {"section name in other letter case", "[sourcedb]\nDatabase=shop.db\n" + session, "", "1", ""},
      {"parameters win over the section", withLogon("Database=nofile.db\n"), "sqlite_database=shop.db", "1", ""},
      {"session's logon serves the workspace", withLogon("Database=shop.db\n"), "workspace=ws.txt", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_.File("s.uld"), c.sessionFile);
    std::remove(dir_.File("out.csv").c_str());
    std::string log;
    const int status = Run(c.args + " session=s.uld", &log);
    if (*c.value) {
      EXPECT_EQ(status, 0) << log;
      EXPECT_EQ(test::FileExists(dir_.File("out.csv")) ? ReadFile(dir_.File("out.csv")) : "", std::string(c.value) + "\r\n");
      EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    } else {
      EXPECT_EQ(status, 1) << log;
      EXPECT_FALSE(test::FileExists(dir_.File("out.csv")));
    }
    if (!c.logged.empty()) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
  }
}

// A database of every encryption scheme exports exactly what the same data
// gives from a plain file: with its password alone (the program tries each
// scheme) and with its scheme named.
TEST_F(CmdLineRun, EveryEncryptionSchemeExportsExactly) {
  const std::string data =
      "create table t(i integer, r real, s text, n, b blob);"
      "insert into t values (1, 2.5, 'comma, \"quote\" and\nline', null, x'00ff10');"
      "insert into t values (-9223372036854775808, 1e-300, 'Grüße €', 'x', x'');"
      "insert into t values (42, -0.1, '', 7, null);";
  WriteFile(dir_.File("t.uld"), "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\n"
                                "SourceTable=t\nDestFile=out.csv\nDestHeader=1\nDestDelimiter=,\nDestQuotedBy=\"\n"
                                "Encoding=UTF-8\n");
  test::MakePlainDb(dir_.File("plain.db"), data);
  std::string log;
  ASSERT_EQ(Run("sqlite_database=plain.db session=t.uld", &log), 0) << log;
  const std::string expected = ReadFile(dir_.File("out.csv"));
  ASSERT_NE(expected.find("\"Grüße €\""), std::string::npos) << expected;
  for (const test::TSchemeFixture& f : test::kSchemeFixtures) {
    SCOPED_TRACE(f.Scheme);
    const std::string file = std::string(f.Scheme) + ".db";
    test::MakeCipherDb(dir_.File(file), "open sesame", f.Settings, data);
    for (const std::string& cipher : {std::string(), " sqlite_cipher=" + std::string(f.Scheme)}) {
      std::remove(dir_.File("out.csv").c_str());
      EXPECT_EQ(Run("sqlite_database=" + file + " \"sqlite_password=open sesame\"" + cipher + " session=t.uld", &log), 0)
          << log;
      EXPECT_EQ(test::FileExists(dir_.File("out.csv")) ? ReadFile(dir_.File("out.csv")) : "", expected) << cipher;
    }
  }
}

// Without "logfile" nothing is written but the errors reach standard error
// and the status tells the outcome.
TEST_F(CmdLineRun, WithoutLogFileErrorsGoToStandardError) {
  WriteFile(dir_.File("gone.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=gone\nDestFile=g.csv\n");
  WriteFile(dir_.File("ws.txt"), "nothere.uld\ngone.uld\n");
  struct Case {
    std::string args;
    std::vector<std::string> errors;
  } cases[] = {
      {"session=a.uld", {"[error]\tCan not logon Source DB, no cmd params, no ini values."}},
      {"sqlite_database=shop.db workspace=ws.txt",
       {"[error]\tsession file: nothere.uld not exists.", "[error]\tno such table: gone"}},
      {"sqlite_database=shop.db dest_sql=x.sql",
       {"[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(RunCommand("{ cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' " + c.args + " 2>&1 >/dev/null; }",
                         &out, false),
              1);
    for (const std::string& error : c.errors) EXPECT_NE(out.find(error), std::string::npos) << out;
  }
}

// A workspace whose second session fails: a session that fails while it
// runs (its output cannot be written) does not keep the next one from
// running; a session that cannot be loaded ends the workspace. Either way
// the status is not 0.
TEST_F(CmdLineRun, WorkspaceWithAFailingSession) {
  auto csvSession = [](const std::string& table, const std::string& file) {
    return "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=" + table +
           "\nDestFile=" + file + "\n";
  };
  WriteFile(dir_.File("first.uld"), csvSession("t", "first.csv"));
  WriteFile(dir_.File("unwritable.uld"), csvSession("t", "shop.db/x.csv"));
  WriteFile(dir_.File("unloadable.uld"), csvSession("gone", "gone.csv"));
  WriteFile(dir_.File("last.uld"), csvSession("t", "last.csv"));
  struct Case {
    const char* failing;
    bool lastRuns;
    const char* logged;
  } cases[] = {{"unwritable.uld", true, "] Convert Failed\r\n"}, {"unloadable.uld", false, "[error]\tno such table: gone"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    std::remove(dir_.File("first.csv").c_str());
    std::remove(dir_.File("last.csv").c_str());
    WriteFile(dir_.File("ws.txt"), std::string("first.uld\n") + c.failing + "\nlast.uld\n");
    std::string log;
    EXPECT_EQ(Run("sqlite_database=shop.db workspace=ws.txt", &log), 1) << log;
    EXPECT_EQ(ReadFile(dir_.File("first.csv")), "1\r\n");
    EXPECT_EQ(test::FileExists(dir_.File("last.csv")), c.lastRuns) << log;
    EXPECT_NE(log.find(std::string("[info]\t") + c.failing), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

TEST_F(CmdLineRun, HelpAndVersion) {
  std::string out;
  EXPECT_EQ(RunCommand("'" + test::ProgramPath() + "' --help", &out), 0);
  for (const char* name : {"session=", "workspace=", "logfile=", "sql=", "source_sql=", "dest_sql=", "sqlite_database=",
                           "sqlite_password=", "sqlite_unicode="})
    EXPECT_NE(out.find(name), std::string::npos) << name;
  EXPECT_EQ(RunCommand("'" + test::ProgramPath() + "' -h", &out), 0);
  EXPECT_NE(out.find("Usage:"), std::string::npos);
  EXPECT_EQ(RunCommand("'" + test::ProgramPath() + "' --version", &out), 0);
  EXPECT_EQ(out, std::string("quillbarrow ") + kVersion + "\n");
}

}  // namespace
}  // namespace qb
