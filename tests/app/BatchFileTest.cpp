/*
 * Tests the batch-script feature: log and script names derived from a session file name,
 * validation messages, the shell script that Create writes, file modes, how the logon and password
 * end up in the session file, and the creator's dialog hook. The fixture makes a temporary folder
 * with a session file and a plain SQLite database, and hands out options whose names come from
 * that session. Each test calls Validate before Create and then reads back the script or session
 * file. Two tests run the script under /bin/sh with an emptied environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "app/BatchFile.h"
#include "base/SessionFile.h"
#include "db/PasswordCipher.h"
#include "db/SqliteDBLogonOption.h"
#include "platform/IniFile.h"
#include "platform/Utf8.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Returns only the permission bits (mask 07777, so setuid, setgid and sticky are kept), or 0 when
// stat fails, so a missing file never matches an expected mode.
unsigned Mode(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(BatchOptions, NamesDerivedFromTheSessionFile) {
  // Only the last extension of the final path part is replaced by .log and .sh. A name without an
  // extension, or one like ".uld" that is all extension, gets the suffix appended instead, e.g.
  // /s/.uld gives /s/.uld.log.
  struct Case {
    std::string session;
    std::string log;
    std::string batch;
  } cases[] = {
      {"/s/a.uld", "/s/a.log", "/s/a.sh"},
      {"/s/a.b.ula", "/s/a.b.log", "/s/a.b.sh"},
      // Only the extension at the end is replaced, not the same text in a folder.
      {"/s.uld/a.uld", "/s.uld/a.log", "/s.uld/a.sh"},
      {"/s/noext", "/s/noext.log", "/s/noext.sh"},
      {"/s/.uld", "/s/.uld.log", "/s/.uld.sh"},
  };
  for (const Case& c : cases) {
    TBatchOptions options;
    options.SessionFileName = c.session;
    options.DeriveNames();
    EXPECT_EQ(options.LogFileName, c.log) << c.session;
    EXPECT_EQ(options.BatchFileName, c.batch) << c.session;
  }
  // With no session name set, DeriveNames leaves a log name that is already set unchanged.
  TBatchOptions none;
  none.LogFileName = "keep.log";
  none.DeriveNames();
  EXPECT_EQ(none.LogFileName, "keep.log");
}

class BatchFileTest : public ::testing::Test {
protected:
  // Runs before each test: it writes a one-section session file with CR LF line ends and a plain
  // database with one table, and points the fixture's logon at that database.
  BatchFileTest() {
    RegisterSqliteDBLogonOption();
    session_ = dir_.File("orders.uld");
    WriteFile(session_, "[Unload]\r\nConvertType=TableToSelectFile\r\n");
    database_ = dir_.File("shop.db");
    test::MakePlainDb(database_, "create table t(a integer);");
    logon_.Database = database_;
    logon_.UseUnicode = "True";
  }
  // The options point at logon_ by address, so later changes to logon_ are seen through them, and
  // the fixture must outlive them.
  TLogonBatchOptions Options() {
    TLogonBatchOptions options;
    options.SourceLogonOption = &logon_;
    options.SessionFileName = session_;
    options.DeriveNames();
    return options;
  }

  test::TTempDir dir_;
  std::string session_;
  std::string database_;
  TSqliteDBLogonOption logon_;
};

TEST_F(BatchFileTest, ValidationSaysWhatIsMissingAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(TLogonBatchOptions&, TSqliteDBLogonOption&)> arrange;
    std::string message;
  } cases[] = {
      {"logon without database", [](TLogonBatchOptions&, TSqliteDBLogonOption& l) { l.Database.clear(); },
       "Please choose Sqlite file."},
      {"logon checked before the names",
       [](TLogonBatchOptions& o, TSqliteDBLogonOption& l) {
         // The session name is cleared, yet the expected message is about the database: the logon
         // is checked before any file name.
         o.SessionFileName.clear();
         l.Database = "/no/such.db";
       },
       "File /no/such.db not exists."},
      {"no session file", [](TLogonBatchOptions& o, TSqliteDBLogonOption&) { o.SessionFileName = "  "; },
       "Please enter sessoin file name."},
      {"no log file", [](TLogonBatchOptions& o, TSqliteDBLogonOption&) { o.LogFileName.clear(); },
       "Please enter log file name."},
      {"no batch file", [](TLogonBatchOptions& o, TSqliteDBLogonOption&) { o.BatchFileName.clear(); },
       "Please enter batch file name."},
      {"session file missing", [&](TLogonBatchOptions& o, TSqliteDBLogonOption&) { o.SessionFileName = dir_.File("x.uld"); },
       "Session file " + dir_.File("x.uld") + " not exists."},
      {"log folder missing", [&](TLogonBatchOptions& o, TSqliteDBLogonOption&) { o.LogFileName = dir_.File("no/a.log"); },
       "The folder " + dir_.File("no") + " of the log file does not exist."},
      {"line break in a name",
       [&](TLogonBatchOptions& o, TSqliteDBLogonOption&) { o.BatchFileName = dir_.File("a\nb.sh"); },
       "A file name cannot hold a line break."},
  };
  // Each case starts from options that pass validation, using a fresh local logon, so the single
  // arranged change is what makes Validate fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSqliteDBLogonOption logon;
    logon.Database = database_;
    TLogonBatchOptions options = Options();
    options.SourceLogonOption = &logon;
    c.arrange(options, logon);
    EXPECT_FALSE(options.Validate());
    EXPECT_EQ(options.ErrorMessage, c.message);
  }
  // After every failed validation, no script exists and the session file is byte for byte
  // unchanged, so Validate writes nothing.
  EXPECT_FALSE(test::FileExists(dir_.File("orders.sh")));
  EXPECT_EQ(ReadFile(session_), "[Unload]\r\nConvertType=TableToSelectFile\r\n");
}

TEST_F(BatchFileTest, TheScriptIsOneQuotedCommandLineAndPrivate) {
  test::TScopedEnv env;
  // The values set here must be copied into the script. The apostrophe in it's must appear as
  // 'it'\''s', and the unset LC_ALL must not be mentioned at all.
  env.Set("LANG", "de_DE.UTF-8");
  env.Unset("LC_ALL");
  env.Set("LC_TIME", "it's");
  TLogonBatchOptions options = Options();
  options.ProgramPath = "/opt/quill barrow/quillbarrow";
  ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
  options.Create();
  const std::string script = ReadFile(dir_.File("orders.sh"));
  // The last line of the script is the program and each argument in single quotes. The two blanks
  // after the program path are part of the expected text.
  const std::string expectedCommand = "'/opt/quill barrow/quillbarrow'  session='" + session_ + "' logfile='" +
                                      dir_.File("orders.log") + "'\n";
  EXPECT_EQ(script.substr(0, 10), "#!/bin/sh\n");
  EXPECT_NE(script.find("\nLANG='de_DE.UTF-8'; export LANG\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\nLC_TIME='it'\\''s'; export LC_TIME\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("LC_ALL"), std::string::npos);
  EXPECT_EQ(script.substr(script.size() - expectedCommand.size()), expectedCommand);
  // Create leaves the script readable and runnable by its owner only (0700) and the session file
  // owner-only (0600).
  EXPECT_EQ(Mode(dir_.File("orders.sh")), 0700u);
  EXPECT_EQ(Mode(session_), 0600u);
  // The logon is in the session file.
  TIniFile ini(session_);
  // The logon is added as a SourceDB section while the existing Unload keys stay in place.
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), database_);
  EXPECT_EQ(ini.ReadString("SourceDB", "DBType", ""), "Sqlite");
  EXPECT_EQ(ini.ReadString("Unload", "ConvertType", ""), "TableToSelectFile");
}

// Every argument reaches the program as it was meant, whatever its path holds.
TEST_F(BatchFileTest, PathsWithBlanksQuotesAndOtherCharactersStayOneArgument) {
  const std::string echo = dir_.File("echo args.sh");
  WriteFile(echo, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
  ::chmod(echo.c_str(), 0700);
  const std::string names[] = {"with blank", "it's", "say \"hi\"", "naïve Ünïcödé", "$HOME and `id`", "100%",
                               "semi;colon&amp|pipe", "back\\slash", "star*?[x]"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string folder = dir_.File(name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string session = folder + "/" + name + ".uld";
    WriteFile(session, "[Unload]\n");
    TLogonBatchOptions options = Options();
    options.SessionFileName = session;
    options.DeriveNames();
    options.ProgramPath = echo;
    ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
    options.Create();
    std::string output;
    // env -i runs the script with no inherited environment. The batch path is quoted with the same
    // '\'' escaping because some names hold apostrophes.
    ASSERT_EQ(RunCommand("env -i /bin/sh '" + ReplaceAll(options.BatchFileName, "'", "'\\''") + "'", &output), 0)
        << output;
    EXPECT_EQ(ReadFile(dir_.File("args.txt")),
              "[session=" + session + "]\n[logfile=" + folder + "/" + name + ".log]\n");
  }
}

TEST_F(BatchFileTest, APasswordGoesWithTheSessionOnlyWhenItIsSaved) {
  const std::string password = "s3cret pass";
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "not saved");
    // Each pass starts from a session holding an older enciphered password, so the not-saved pass
    // proves that Create removes it rather than leaving it behind.
    WriteFile(session_, "[Unload]\nConvertType=TableToSelectFile\n[SourceDB]\nPassword=" +
                            EncryptPassword("older") + "\n");
    logon_.Password = password;
    logon_.SavePassword = save;
    TLogonBatchOptions options = Options();
    ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
    options.Create();
    // The option itself keeps its password for the rest of the run.
    EXPECT_EQ(logon_.Password, password);
    TIniFile ini(session_);
    const std::string stored = ini.ReadString("SourceDB", "Password", "");
    // An empty stored value is compared as empty without calling DecryptPassword on it.
    EXPECT_EQ(stored.empty() ? std::string() : DecryptPassword(stored), save ? password : std::string());
    EXPECT_EQ(ini.ReadString("SourceDB", "SavePassword", ""), save ? "1" : "0");
    const std::string script = ReadFile(options.BatchFileName);
    EXPECT_EQ(script.find("s3cret"), std::string::npos);
    // The script names the password environment variable only when the password is not saved, so
    // the run can still get it from there.
    EXPECT_EQ(script.find("QUILLBARROW_SQLITE_PASSWORD") != std::string::npos, !save) << script;
    EXPECT_EQ(Mode(session_), 0600u);
  }
  EXPECT_EQ(TLogonBatchOptions::LogonDescription(logon_).find("s3cret"), std::string::npos);
  // The description shows the password only as six asterisks.
  EXPECT_NE(TLogonBatchOptions::LogonDescription(logon_).find("sqlite_password=\"******\""), std::string::npos);
}

// The script, run the way cron runs it (no environment but what it sets),
// logs on from the session file and exports the table.
TEST_F(BatchFileTest, TheScriptRunsTheExportOfAnEncryptedDatabase) {
  const std::string secret = dir_.File("secret db.sqlite");
  // The password holds a blank and apostrophes, which tests quoting both in the script and in the
  // environment assignment below.
  test::MakeCipherDb(secret, "pw 'x'", "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 4;",
                     "create table orders(id integer, name text); insert into orders values (1, 'Ann'), (2, 'Bö');");
  const std::string out = dir_.File("out put.csv");
  WriteFile(session_, "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=orders\n"
                      "DestFile=" + out + "\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy=None\n");
  TSqliteDBLogonOption logon;
  logon.Database = secret;
  logon.Password = "pw 'x'";
  logon.UseUnicode = "True";
  struct Case {
    const char* name;
    bool save;
    std::string environment;
    bool exported;
  } cases[] = {
      {"password saved", true, "", true},
      {"password in the environment", false, "QUILLBARROW_SQLITE_PASSWORD='pw '\\''x'\\'''", true},
      {"no password anywhere", false, "", false},
  };
  // Cases: saved password, password only in the environment, and no password anywhere. Only the
  // last one must produce no export.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(out.c_str());
    logon.SavePassword = c.save;
    TLogonBatchOptions options = Options();
    options.SourceLogonOption = &logon;
    options.ProgramPath = test::ProgramPath();
    ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
    options.Create();
    std::string output;
    // HOME points into the temporary folder. c.environment is pasted unquoted into the command
    // because it already carries its own shell quoting.
    RunCommand("env -i HOME='" + dir_.Path() + "' " + c.environment + " /bin/sh '" + options.BatchFileName + "'",
               &output);
    EXPECT_EQ(test::FileExists(out), c.exported) << output << ReadFile(options.LogFileName);
    if (c.exported) {
      EXPECT_EQ(ReadFile(out), "1,Ann\r\n2,Bö\r\n");
    }
    // Whatever the outcome, the log never holds the start of the password.
    EXPECT_EQ(ReadFile(options.LogFileName).find("pw '"), std::string::npos);
  }
}

TEST_F(BatchFileTest, TheCreatorFillsTheWindowsOptions) {
  TLogonBatchFileCreator creator(&logon_, nullptr);
  std::vector<TLogonBatchOptions> shown;
  // SetBatchFileDialogRunner returns the runner it replaces. It is restored below, so other tests
  // keep the original.
  TBatchFileDialogRunner previous = SetBatchFileDialogRunner([&shown](TLogonBatchOptions& options) {
    shown.push_back(options);
    return true;
  });
  // CreateBatchFor fills the options from the session name. ShowDialog without a session shows
  // options with empty names, as shown[1] checks.
  EXPECT_TRUE(creator.CreateBatchFor("/s/a.uld"));
  EXPECT_TRUE(creator.ShowDialog());
  SetBatchFileDialogRunner(std::move(previous));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].SourceLogonOption, &logon_);
  EXPECT_EQ(shown[0].DestLogonOption, nullptr);
  EXPECT_EQ(shown[0].KindWord, "session");
  EXPECT_EQ(shown[0].SessionFileName, "/s/a.uld");
  EXPECT_EQ(shown[0].LogFileName, "/s/a.log");
  EXPECT_EQ(shown[0].BatchFileName, "/s/a.sh");
  EXPECT_EQ(shown[1].SessionFileName, "");
  EXPECT_EQ(shown[1].BatchFileName, "");
  // Without a window nothing can be asked.
  TBatchFileDialogRunner none = SetBatchFileDialogRunner(nullptr);
  EXPECT_THROW(creator.ShowDialog(), std::exception);
  SetBatchFileDialogRunner(std::move(none));
}

}  // namespace
}  // namespace qb
