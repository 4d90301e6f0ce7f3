#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // The guard ends a run that waits (for the other end of a FIFO, say), so
    // that such a fault fails the test instead of stopping it.
    int status = RunCommand("cd '" + dir_.Path() + "' && timeout -s KILL 120 '" + test::ProgramPath() + "' " + args +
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

// Files named on the command line end in a run or a message: a file larger
// than its limit is not read, an endless source (a device) is not read at
// all, and a workspace line with a NUL byte names no file (the system would
// see only the part before it).
TEST_F(CmdLineRun, EndlessOrDamagedCommandFilesEndInAMessage) {
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  WriteFile(dir_.File("nul.txt"), std::string("t.uld\0.old\n", 11));
  // Sparse files one byte over the limits.
  RunCommand("truncate -s $((16*1024*1024+1)) '" + dir_.File("big.txt") + "'");
  RunCommand("truncate -s $((64*1024*1024+1)) '" + dir_.File("big.sql") + "'");
  struct Case {
    const char* name;
    std::string args;
    std::vector<std::string> logged;
  } cases[] = {
      {"workspace over the limit", "sqlite_database=shop.db workspace=big.txt",
       {"[error]\tThe workspace file big.txt holds more than 16 MiB: it is not read."}},
      {"script over the limit", "sqlite_database=shop.db sql=big.sql",
       {"[error]\texception: The SQL file big.sql holds more than 64 MiB: it is not read.",
        "[info]\tend execute sql."}},
      {"endless workspace", "sqlite_database=shop.db workspace=/dev/zero",
       {"[error]\tCannot read workspace file /dev/zero: it is not a regular file."}},
      {"endless script", "sqlite_database=shop.db sql=/dev/zero",
       {"[error]\texception: Cannot read SQL file /dev/zero: it is not a regular file.",
        "[info]\tend execute sql."}},
      {"workspace line with a NUL byte", "sqlite_database=shop.db workspace=nul.txt",
       {"[error]\tsession file: t.uld\\0.old not exists."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    EXPECT_EQ(Run(c.args, &log), 1);
    for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  EXPECT_FALSE(test::FileExists(dir_.File("t.csv")));
}

// A FIFO or a folder named as the log, a session, a workspace or a script
// is refused with a message at once: nothing waits for the other end of a
// FIFO. A log file that cannot be written stops the run before it does
// anything; its message goes to standard error.
TEST_F(CmdLineRun, NamesOfFifosAndFoldersAreRefused) {
  ASSERT_EQ(RunCommand("mkfifo '" + dir_.File("fifo") + "' && mkdir '" + dir_.File("folder") + "'"), 0);
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  WriteFile(dir_.File("ws.txt"), "fifo\nfolder\nt.uld\n");
  for (const std::string node : {"fifo", "folder"}) {
    struct Case {
      std::string args;
      std::vector<std::string> messages;
    } cases[] = {
        {"sqlite_database=shop.db session=" + node, {"[error]\tsession file: " + node + " is not a regular file."}},
        {"session=" + node, {"[error]\tsession file: " + node + " is not a regular file."}},
        {"sqlite_database=shop.db workspace=" + node,
         {"[error]\tCannot read workspace file " + node + ": it is not a regular file."}},
        {"sqlite_database=shop.db workspace=ws.txt",
         {"[error]\tsession file: fifo is not a regular file.", "[error]\tsession file: folder is not a regular file."}},
        {"sqlite_database=shop.db sql=" + node,
         {"[error]\texception: Cannot read SQL file " + node + ": it is not a regular file."}},
        {"sqlite_database=shop.db session=t.uld logfile=" + node,
         {"[error]\tCannot open log file \"" + node + "\": it is not a regular file. Nothing is run."}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args);
      std::remove(dir_.File("t.csv").c_str());
      std::string log, out;
      EXPECT_EQ(Run(c.args, &log, &out), 1) << out;
      for (const std::string& message : c.messages) EXPECT_NE(out.find(message), std::string::npos) << out;
      if (c.args.find("logfile=") == std::string::npos) {
        for (const std::string& message : c.messages) EXPECT_NE(log.find(message), std::string::npos) << log;
      } else {
        EXPECT_FALSE(test::FileExists(dir_.File("t.csv"))) << "nothing is run";
      }
    }
  }
  EXPECT_EQ(RunCommand("test -p '" + dir_.File("fifo") + "' && test -d '" + dir_.File("folder") + "'"), 0);
}

// A symbolic link named as the log file is not followed: the file it points
// to stays as it was, and the run stops before it does anything with a
// message on standard error that names the link.
TEST_F(CmdLineRun, ALogFileThatIsASymbolicLinkIsRefused) {
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  WriteFile(dir_.File("other.txt"), "someone else's file\n");
  ASSERT_EQ(RunCommand("ln -s other.txt '" + dir_.File("link.log") + "'"), 0);
  std::string log, out;
  EXPECT_EQ(Run("sqlite_database=shop.db session=t.uld logfile=link.log", &log, &out), 1) << out;
  EXPECT_NE(out.find("[error]\tCannot open log file \"link.log\": it is a symbolic link. Nothing is run."),
            std::string::npos)
      << out;
  EXPECT_EQ(ReadFile(dir_.File("other.txt")), "someone else's file\n");
  EXPECT_FALSE(test::FileExists(dir_.File("t.csv")));
}

// SQLite would read a script only up to a NUL byte: a script holding one is
// not run at all, and the message names the file and the byte's offset
// (counted from the file's first byte, a byte order mark included).
TEST_F(CmdLineRun, AScriptWithANulByteIsNotRun) {
  struct Case {
    const char* name;
    std::string content;
    const char* offset;
  } cases[] = {
      {"between statements", std::string("insert into t values (2);\0insert into t values (3);\n", 52), "25"},
      {"after a byte order mark", std::string("\xEF\xBB\xBFinsert into t values (2);\n\0", 30), "29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_.File("nul.sql"), c.content);
    std::string log, out;
    EXPECT_EQ(Run("sqlite_database=shop.db sql=nul.sql", &log, &out), 1) << log;
    const std::string message =
        std::string("[error]\texception: The SQL file nul.sql holds a NUL byte at offset ") + c.offset + ": it is not run.";
    EXPECT_NE(log.find(message), std::string::npos) << log;
    EXPECT_NE(out.find(message), std::string::npos) << out;
    EXPECT_EQ(log.find("insert into t"), std::string::npos) << "no statement is logged as run\n" << log;
    EXPECT_EQ(Rows("t"), 1);
  }
}

TEST_F(CmdLineRun, ScriptRunsAndSucceeds) {
  WriteFile(dir_.File("ok.sql"), "create table u(x);\ninsert into u values (';');\n");
  std::string log;
  EXPECT_EQ(Run("sqlite_database=shop.db sql=ok.sql", &log), 0) << log;
  EXPECT_EQ(Rows("u"), 1);
  EXPECT_NE(log.find("[info]\tend execute sql."), std::string::npos);
  EXPECT_EQ(log.find("[error]"), std::string::npos);
}

// A rekey in a script keeps the file in the scheme it was written in, so the
// program that wrote it still opens it with the new key; the run reopens the
// file with that key and succeeds.
TEST_F(CmdLineRun, ARekeyKeepsTheSchemeOfTheFile) {
  for (const test::TSchemeFixture& fixture : test::kSchemeFixtures) {
    SCOPED_TRACE(fixture.Scheme);
    const std::string secret = dir_.File(std::string(fixture.Scheme) + ".db");
    test::MakeCipherDb(secret, "old pw", fixture.Settings, "create table t(a integer); insert into t values (5);");
    WriteFile(dir_.File("rekey.sql"), "PRAGMA rekey = 'new pw';\ninsert into t values (6);\n");
    std::string log;
    EXPECT_EQ(Run("sqlite_database='" + secret + "' \"sqlite_password=old pw\" sqlite_cipher=" + fixture.Scheme +
                      " sql=rekey.sql",
                  &log),
              0)
        << log;
    EXPECT_EQ(test::RunOnEngine(secret, "new pw", fixture.Settings, "select count(*) from t;"), "2\n");
  }
}

// A rekey of a plain file encrypts it in the scheme named by sqlite_cipher,
// SQLCipher 4 when none is named (a file of another page size is rebuilt in
// the scheme's own first); the run reopens the file with the new key and
// succeeds, and the program and the engine open it with that key.
TEST_F(CmdLineRun, ARekeyOfAPlainFileUsesTheNamedScheme) {
  struct TCase {
    const char* cipher;    // sqlite_cipher=, or "" for none
    const char* settings;  // the engine's settings that read the result
  };
  std::vector<TCase> cases = {{"", test::kSchemeFixtures[0].Settings}};
  for (const test::TSchemeFixture& fixture : test::kSchemeFixtures) cases.push_back({fixture.Scheme, fixture.Settings});
  cases.push_back({"leAES256", "PRAGMA cipher = 'aes256cbc';"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(*c.cipher ? c.cipher : "no scheme named");
    const std::string plain = dir_.File("plain.db");
    std::remove(plain.c_str());
    ASSERT_EQ(RunCommand("sqlite3 '" + plain + "' 'create table t(a integer); insert into t values (5);'"), 0);
    const std::string cipher = *c.cipher ? std::string(" sqlite_cipher=") + c.cipher : std::string();
    WriteFile(dir_.File("rekey.sql"), "PRAGMA rekey='k1';\n");
    std::string log;
    EXPECT_EQ(Run("sqlite_database=plain.db" + cipher + " sql=rekey.sql", &log), 0) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    // Encrypted now: the engine reads it with the new key only.
    EXPECT_EQ(test::RunOnEngine(plain, "k1", c.settings, "select count(*) from t;"), "1\n");
    EXPECT_EQ(test::RunOnEngine(plain, "", "", "select count(*) from t;").rfind("error: ", 0), 0u);
    // The program opens it with the new key, with the scheme named and
    // without (the logon tries every scheme).
    WriteFile(dir_.File("read.sql"), "insert into t select a + 1 from t;\n");
    EXPECT_EQ(Run("sqlite_database=plain.db sqlite_password=k1" + cipher + " sql=read.sql", &log), 0) << log;
    EXPECT_EQ(Run("sqlite_database=plain.db sqlite_password=k1 sql=read.sql", &log), 0) << log;
    EXPECT_EQ(test::RunOnEngine(plain, "k1", c.settings, "select count(*) from t;"), "4\n");
  }
}

// A scheme name the program does not know fails a rekey of a plain file with
// a message naming it; the file stays plain.
TEST_F(CmdLineRun, ARekeyOfAPlainFileWithAnUnknownSchemeFails) {
  WriteFile(dir_.File("rekey.sql"), "PRAGMA rekey='k1';\n");
  std::string log;
  EXPECT_EQ(Run("sqlite_database=shop.db sqlite_cipher=rot13 sql=rekey.sql", &log), 1) << log;
  EXPECT_NE(log.find("Unknown encryption algorithm: rot13"), std::string::npos) << log;
  EXPECT_EQ(Rows("t"), 1);
}

// Session files of other editors run: UTF-16 with its byte-order mark, and
// bare CR line ends. One that names no destination type, or one unknown,
// fails with a message naming the file and what is wrong, the value quoted
// cut to 200 characters.
TEST_F(CmdLineRun, SessionFilesInUtf16OrWithCrLineEndsRunAndBadOnesSayWhy) {
  const std::string lines[] = {"[Unload]", "SourceType=Table", "SourceTable=t", "DestType=Csv",
                               "DestFile=" + dir_.File("out.csv")};
  std::string utf16le = "\xFF\xFE";
  std::string cr;
  for (const std::string& line : lines) {
    for (const char ch : line + "\r\n") utf16le += std::string{ch, '\0'};
    cr += line + "\r";
  }
  for (const auto& [name, content] : {std::pair<std::string, std::string>{"utf16.uld", utf16le}, {"cr.uld", cr}}) {
    SCOPED_TRACE(name);
    std::remove(dir_.File("out.csv").c_str());
    WriteFile(dir_.File(name), content);
    std::string log;
    EXPECT_EQ(Run("sqlite_database=shop.db session=" + name, &log), 0) << log;
    EXPECT_EQ(ReadFile(dir_.File("out.csv")), "1\r\n");
  }
  WriteFile(dir_.File("binary.uld"), std::string("\0\x01\x02 not a session", 18));
  WriteFile(dir_.File("unknown.uld"), "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=" + std::string(300, 'Q') +
                                          "\nDestFile=x.csv\n");
  std::string log;
  EXPECT_EQ(Run("sqlite_database=shop.db session=binary.uld", &log), 1);
  EXPECT_NE(log.find("binary.uld\" cannot be read: it has no [Unload] section with a DestType"), std::string::npos)
      << log;
  EXPECT_EQ(Run("sqlite_database=shop.db session=unknown.uld", &log), 1);
  EXPECT_NE(log.find("unknown.uld\" names an unknown destination type: DestType=" + std::string(200, 'Q') +
                     "... (the types are Txt, Csv"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(std::string(201, 'Q')), std::string::npos);
  EXPECT_EQ(log.find("Result Empty Error"), std::string::npos);
}

// A script that keys, rekeys or attaches encrypted databases is logged with
// those keys hidden; after a rekey the run reopens the database with the new
// key and succeeds, and the file opens with the new key only.
TEST_F(CmdLineRun, ScriptKeysStayOutOfTheLogAndARekeySucceeds) {
  const std::string secret = dir_.File("secret.db");
  const char* scheme = "";  // the engine's own default scheme
  test::MakeCipherDb(secret, "old pw", scheme, "create table t(a integer); insert into t values (5);");
  test::MakeCipherDb(dir_.File("side.db"), "side pw", scheme, "create table s(x);");
  WriteFile(dir_.File("rekey.sql"),
            "PRAGMA rekey = 'new pw';\n"
            "ATTACH 'side.db' AS side KEY 'side pw';\n"
            "insert into side.s values (1);\n"
            "DETACH side;\n"
            "insert into t values (6);\n");
  std::string log, out;
  EXPECT_EQ(Run("sqlite_database=secret.db \"sqlite_password=old pw\" sql=rekey.sql", &log, &out), 0) << log << out;
  for (const char* hidden : {"old pw", "new pw", "side pw"}) {
    EXPECT_EQ(log.find(hidden), std::string::npos) << hidden << "\n" << log;
    EXPECT_EQ(out.find(hidden), std::string::npos) << hidden << "\n" << out;
  }
  EXPECT_NE(log.find("PRAGMA rekey = ******;"), std::string::npos) << log;
  EXPECT_NE(log.find("ATTACH 'side.db' AS side KEY ******;"), std::string::npos) << log;
  EXPECT_NE(log.find("[info]\tend execute sql."), std::string::npos) << log;

  auto count = [&](const std::string& key) {
    return test::RunOnEngine(secret, key, scheme, "select count(*) from t;");
  };
  EXPECT_EQ(count("new pw"), "2\n");
  EXPECT_NE(count("old pw"), "2\n");
  // SQLite's message about a mistyped key quotes a piece of it: hidden too.
  WriteFile(dir_.File("typo.sql"), "ATTACH 'side.db' AS side KEY 'side pw' 'tail secret';\n");
  EXPECT_EQ(Run("sqlite_database=secret.db \"sqlite_password=new pw\" sql=typo.sql", &log, &out), 1) << log;
  EXPECT_NE(log.find("[error]\texception: near \"******\": syntax error"), std::string::npos) << log;
  EXPECT_EQ(log.find("tail secret"), std::string::npos) << log;
  EXPECT_EQ(out.find("tail secret"), std::string::npos) << out;
  // The next run logs on with the new key.
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  EXPECT_EQ(Run("sqlite_database=secret.db \"sqlite_password=new pw\" session=t.uld", &log), 0) << log;
  EXPECT_EQ(ReadFile(dir_.File("t.csv")), "5\r\n6\r\n");
}

// A key given as a URI parameter of a database the script cannot open stays
// out of the log and standard error, though SQLite's message names the file
// as it was given.
TEST_F(CmdLineRun, UriKeysOfAFileThatCannotBeOpenedStayHidden) {
  for (const char* firstLine : {"", "ATTACH 'file:missing/y.db?mode=ro&hexkey=5345435245543435' AS b;\n"}) {
    SCOPED_TRACE(firstLine);
    WriteFile(dir_.File("uri.sql"), std::string(firstLine) + "ATTACH 'file:missing/x.db?key=SECRET123' AS a;\n");
    std::string log, out;
    EXPECT_EQ(Run("sqlite_database=shop.db sql=uri.sql", &log, &out), 1) << log;
    EXPECT_NE(log.find("[error]\texception: unable to open database: file:missing/"), std::string::npos) << log;
    for (const char* hidden : {"SECRET123", "5345435245543435"}) {
      EXPECT_EQ(log.find(hidden), std::string::npos) << log;
      EXPECT_EQ(out.find(hidden), std::string::npos) << out;
    }
  }
}

// A password is used exactly as given: blanks around it belong to it, and
// only a password that is blank means a plain database.
TEST_F(CmdLineRun, PasswordsWithBlanksAreUsedAsGiven) {
  test::MakeCipherDb(dir_.File("blanks.db"), " pw ", test::kSchemeFixtures[0].Settings,
                     "create table t(a integer); insert into t values (8);");
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  struct Case {
    const char* name;
    std::string args;
    const char* value;  // empty when the logon fails
  } cases[] = {
      {"blanks kept", "sqlite_database=blanks.db \"sqlite_password= pw \"", "8"},
      {"blanks are part of the password", "sqlite_database=blanks.db sqlite_password=pw", ""},
      {"a blank password opens a plain database", "sqlite_database=shop.db \"sqlite_password=   \"", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir_.File("t.csv").c_str());
    std::string log;
    const int status = Run(c.args + " session=t.uld", &log);
    if (*c.value) {
      EXPECT_EQ(status, 0) << log;
      EXPECT_EQ(ReadFile(dir_.File("t.csv")), std::string(c.value) + "\r\n");
    } else {
      EXPECT_EQ(status, 1) << log;
      EXPECT_NE(log.find("[error]\tCan not via cmd login database blanks.db. "), std::string::npos) << log;
    }
  }
}

// The password can stay off the command line: in a file only its owner can
// read, or in the environment. A value on the command line still wins, and a
// session's "SourceDB" section without a password takes it too.
TEST_F(CmdLineRun, PasswordFromAPrivateFileOrTheEnvironment) {
  test::MakeCipherDb(dir_.File("secret.db"), "file pw", test::kSchemeFixtures[0].Settings,
                     "create table t(a integer); insert into t values (9);");
  WriteFile(dir_.File("pw.txt"), "file pw\n");
  ::chmod(dir_.File("pw.txt").c_str(), 0600);
  WriteFile(dir_.File("open.txt"), "file pw\n");
  ::chmod(dir_.File("open.txt").c_str(), 0644);
  const std::string session = "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n";
  WriteFile(dir_.File("t.uld"), session);
  WriteFile(dir_.File("s.uld"), session + "[SourceDB]\nDatabase=secret.db\n");
  struct Case {
    const char* name;
    std::string args;
    const char* variable;  // nullptr: not set
    bool exports;
    std::string logged;
  } cases[] = {
      {"file", "sqlite_database=secret.db sqlite_password_file=pw.txt session=t.uld", nullptr, true, ""},
      {"environment", "sqlite_database=secret.db session=t.uld", "file pw", true, ""},
      {"command line wins", "sqlite_database=secret.db sqlite_password=wrong sqlite_password_file=pw.txt session=t.uld",
       "file pw", false, "[error]\tCan not via cmd login database secret.db. "},
      {"file that others can read", "sqlite_database=secret.db sqlite_password_file=open.txt session=t.uld", "file pw",
       false, "[error]\tThe password file open.txt can be read by other users (mode 0644): it is not used."},
      {"section without a password, file", "sqlite_password_file=pw.txt session=s.uld", nullptr, true, ""},
      {"section without a password, environment", "session=s.uld", "file pw", true, ""},
      {"section without a password, none given", "session=s.uld", nullptr, false,
       "[error]\tCan not via ini login database secret.db. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TScopedEnv env;
    if (c.variable)
      env.Set("QUILLBARROW_SQLITE_PASSWORD", c.variable);
    else
      env.Unset("QUILLBARROW_SQLITE_PASSWORD");
    std::remove(dir_.File("t.csv").c_str());
    std::string log;
    const int status = Run(c.args, &log);
    EXPECT_EQ(status, c.exports ? 0 : 1) << log;
    EXPECT_EQ(test::FileExists(dir_.File("t.csv")) ? ReadFile(dir_.File("t.csv")) : "", c.exports ? "9\r\n" : "");
    if (!c.logged.empty()) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("file pw"), std::string::npos) << log;
  }
}

// A per-user folder that cannot be written (a read-only home) does not stop
// an export: the recent-sessions list it cannot save is only warned about.
TEST_F(CmdLineRun, AHomeThatCannotBeWrittenDoesNotStopTheExport) {
  WriteFile(dir_.File("home"), "a file where the folders would be");
  test::TScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir_.File("home/.config"));
  env.Set("XDG_DATA_HOME", dir_.File("home/.local/share"));
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  WriteFile(dir_.File("q.ulq"), "[Unload]\nSourceType=Query\nDestType=Json\nSql=select a from t\nDestFile=q.json\n");
  WriteFile(dir_.File("s.uls"), "[Unload]\nSourceType=TableSet\nDestType=Xml\nSelectedItems=t\nDestFile=s.xml\n");
  WriteFile(dir_.File("a.ula"), "[Unload]\nSourceType=TableSet\nDestType=CsvSet\nSelectedItems=t\nDestFolder=set\n");
  WriteFile(dir_.File("ws.txt"), "t.uld\nq.ulq\ns.uls\na.ula\n");
  std::string log;
  EXPECT_EQ(Run("sqlite_database=shop.db workspace=ws.txt", &log), 0) << log;
  for (const char* output : {"t.csv", "q.json", "s.xml", "set/t.csv"})
    EXPECT_TRUE(test::FileExists(dir_.File(output))) << output;
  for (const char* session : {"t.uld", "q.ulq", "s.uls", "a.ula"})
    EXPECT_NE(log.find(std::string("[warn]\tCannot add \"") + session + "\" to the recent sessions, the export goes on: "),
              std::string::npos)
        << log;
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

// An export's query only reads: a query that writes, or that has more
// statements after the one that returns the rows, fails with a message
// before any of it runs; the database and the output are left alone.
TEST_F(CmdLineRun, AnExportQueryThatWritesIsRefusedBeforeItRuns) {
  struct Case {
    const char* name;
    const char* sql;
    const char* message;
  } cases[] = {
      {"insert returning", "insert into t values (2) returning a",
       "[error]\tAn export query may only read: \"insert into t values (2) returning a\" can change the database."},
      {"update returning", "update t set a = a + 1 returning a",
       "[error]\tAn export query may only read: \"update t set a = a + 1 returning a\" can change the database."},
      {"a statement after the rows", "select a from t; drop table t",
       "[error]\tAn export query must be a single statement: \"drop table t\" follows \"select a from t\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_.File("q.ulq"), std::string("[Unload]\nSourceType=Query\nDestType=Csv\nSql=") + c.sql +
                                      "\nDestFile=q.csv\n");
    std::string log;
    EXPECT_EQ(Run("sqlite_database=shop.db session=q.ulq", &log), 1) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(test::FileExists(dir_.File("q.csv")));
    std::string rows;
    RunCommand("sqlite3 '" + db_ + "' 'select group_concat(a) from t'", &rows);
    EXPECT_EQ(rows, "1\n");
  }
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
       "\"sqlite_database=my data/se cret.db\" \"sqlite_password=pass word\"", "7", ""},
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

// The program keeps its memory out of core dumps from start-up: a probe
// loaded into it (and into the guard that runs it) reports, as each process
// ends, whether it was still dumpable and how large a core file it could
// write.
TEST_F(CmdLineRun, NoCoreDumpOnceAPasswordIsGiven) {
  WriteFile(dir_.File("probe.c"),
            "#define _GNU_SOURCE\n#include <errno.h>\n#include <stdio.h>\n#include <stdlib.h>\n"
            "#include <sys/prctl.h>\n#include <sys/resource.h>\n"
            "__attribute__((destructor)) static void report(void) {\n"
            "  const char* name = getenv(\"QB_PROBE_OUT\");\n"
            "  FILE* f = name ? fopen(name, \"a\") : NULL;\n"
            "  if (!f) return;\n"
            "  struct rlimit l;\n"
            "  getrlimit(RLIMIT_CORE, &l);\n"
            "  fprintf(f, \"%s dumpable=%d core=%llu/%llu\\n\", program_invocation_short_name,\n"
            "          prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),\n"
            "          (unsigned long long)l.rlim_cur, (unsigned long long)l.rlim_max);\n"
            "  fclose(f);\n"
            "}\n");
  ASSERT_EQ(RunCommand("cc -shared -fPIC -o '" + dir_.File("probe.so") + "' '" + dir_.File("probe.c") + "'"), 0);
  WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n");
  test::TScopedEnv env;
  env.Set("LD_PRELOAD", dir_.File("probe.so"));
  env.Set("QB_PROBE_OUT", dir_.File("probe.txt"));
  std::string log;
  EXPECT_EQ(Run("sqlite_database=shop.db \"sqlite_password=   \" session=t.uld", &log), 0) << log;
  env.Unset("LD_PRELOAD");
  ASSERT_TRUE(test::FileExists(dir_.File("probe.txt")));
  const std::string report = ReadFile(dir_.File("probe.txt"));
  EXPECT_NE(report.find("quillbarrow dumpable=0 core=0/0\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("quillbarrow dumpable=1"), std::string::npos) << report;
  EXPECT_EQ(ReadFile(dir_.File("t.csv")), "1\r\n");
}

TEST_F(CmdLineRun, HelpAndVersion) {
  std::string out;
  EXPECT_EQ(RunCommand("'" + test::ProgramPath() + "' --help", &out), 0);
  for (const char* name : {"session=", "workspace=", "logfile=", "sql=", "source_sql=", "dest_sql=", "sqlite_database=",
                           "sqlite_password=", "sqlite_password_file=", "QUILLBARROW_SQLITE_PASSWORD", "sqlite_unicode="})
    EXPECT_NE(out.find(name), std::string::npos) << name;
  EXPECT_EQ(RunCommand("'" + test::ProgramPath() + "' -h", &out), 0);
  EXPECT_NE(out.find("Usage:"), std::string::npos);
  EXPECT_EQ(RunCommand("'" + test::ProgramPath() + "' --version", &out), 0);
  EXPECT_EQ(out, std::string("quillbarrow ") + kVersion + "\n");
}

}  // namespace
}  // namespace qb
