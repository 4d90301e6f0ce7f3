/*
 * Tests how TDBLogon opens a SQLite connection from command-line parameters, from an ini session
 * section, or through a logon dialog. For each route it checks the connection options, the
 * encryption scheme recorded after the logon, and the exact error text. Each test gets a fresh
 * fixture. SetUp registers the SQLite classes, and the fixture's temporary directory holds the
 * database and session files. Encrypted files are built from the per-scheme settings in
 * kSchemeFixtures. Fake dialog classes record every window hook as an event, so the tests can
 * check the order of the dialog's steps without a window.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBLogonForm.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/SqliteDBLogonOption.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"

namespace qb {
namespace {

using test::kSchemeFixtures;
using test::MakeCipherDb;
using test::MakePlainDb;
using V = std::vector<std::string>;

// Runs the action and returns the message of the Exception it throws, or "<no error>" when nothing
// is thrown. An unexpected success then shows up as a readable mismatch in EXPECT_EQ. Only
// Exception is caught, so other exception types still escape and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Opens a count(*) query on the given connection and reads column 0 as a 64-bit integer. The table
// name is pasted into the SQL unquoted, so callers pass plain identifiers only. The tests call it
// only after a successful logon.
int64_t CountRows(TUniConnection& connection, const std::string& table) {
  TUniQuery q(&connection);
  q.SetSQL("select count(*) from " + table);
  q.Open();
  return q.AsInt64(0);
}

class DBLogonTest : public ::testing::Test {
protected:
  // Registering the SQLite classes lets TDBLogon("Sqlite") find its option and connection classes
  // by kind name; an unregistered kind throws "Can not find class type", as the Oracle case shows.
  void SetUp() override { RegisterSqliteDBClasses(); }

  // A "SourceDB" section written the way sessions write it (enciphered
  // password), optionally naming the encryption scheme or with UseSSH.
  std::string SessionFile(const std::string& database, const std::string& password, const std::string& cipher = "",
                          bool useSSH = false) {
    // Every call writes the same file in the test's temporary directory, so a later call writes
    // the SourceDB section over the earlier one.
    const std::string file = dir_.File("session.uld");
    TSqliteDBLogonOption option;
    option.Database = database;
    option.Password = password;
    // The ini logon test reads this value back from the connection's specific options.
    option.UseUnicode = "True";
    option.EncryptionAlgorithm = cipher;
    option.UseSSH = useSSH;
    option.SaveToIni(file, "SourceDB");
    return file;
  }

  test::TLogonUser user_;
  // Gives each test its own directory, and every database and session file is named inside it.
  test::TTempDir dir_;
};

TEST_F(DBLogonTest, ConstructionPreparesAClosedConnection) {
  TDBLogon logon("Sqlite");
  EXPECT_EQ(logon.LogonOption().ClassName(), "TSqliteDBLogonOption");
  EXPECT_EQ(logon.Connection().ProviderName(), "SQLite");
  EXPECT_FALSE(logon.Connection().Connected());
  // Direct and NativeDate are set when the logon is constructed, before any connection is opened.
  EXPECT_EQ(logon.Connection().SpecificOptions().Value("Direct"), "True");
  EXPECT_EQ(logon.Connection().SpecificOptions().Value("NativeDate"), "False");
}

// Settings of the scheme named `scheme` in the fixtures.
std::string SettingsOf(const std::string& scheme) {
  // A linear search over the fixtures. An unknown scheme records a non-fatal failure and returns
  // empty settings, so the rest of the test still runs.
  for (const auto& f : kSchemeFixtures)
    if (scheme == f.Scheme) return f.Settings;
  ADD_FAILURE() << "no fixture " << scheme;
  return {};
}

TEST_F(DBLogonTest, FromParamsAndFromSessionSectionPlainAndEncrypted) {
  const std::string plain = dir_.File("plain.db");
  MakePlainDb(plain, "create table t(x); insert into t values (1), (2);");
  const std::string v4 = dir_.File("enc default.db");
  // Both the file name and the password hold a space, and the password also holds a non-ASCII
  // letter and a quote. Both must arrive unchanged through parameters and through the ini section.
  MakeCipherDb(v4, "pä ss'word", SettingsOf("sqlcipher4"), "create table t(x); insert into t values (1), (2), (3);");
  const std::string aes = dir_.File("enc-aes256.db");
  MakeCipherDb(aes, "old", SettingsOf("aes256cbc"), "create table t(x); insert into t values (1);");
  const std::string v1 = dir_.File("enc-v1.db");
  MakeCipherDb(v1, "older", SettingsOf("sqlcipher1"), "create table t(x); insert into t values (1), (2), (3), (4);");
  struct Case {
    std::string database;
    std::string password;
    std::string cipher;  // named by the parameter and the session
    int64_t rows;
    // The value left in the connection's EncryptionAlgorithm option once the open succeeds; it can
    // differ from the scheme name, for example "leTripleDES" for the sqlcipher4 file.
    const char* algorithm;
    const char* scheme;  // what the logon option names after the logon
  } cases[] = {
      {plain, "", "", 2, "leDefault", ""},
      {plain, "   ", "", 2, "leDefault", ""},  // blanks only: a plain file
      {plain, "", "rc4", 2, "leDefault", ""},  // no password: no scheme either
      {v4, "pä ss'word", "", 3, "leTripleDES", "sqlcipher4"},
      {aes, "old", "", 1, "leAES256", "aes256cbc"},  // the fifth attempt, after four failed ones
      {v1, "older", "", 4, "sqlcipher1", "sqlcipher1"},
      // A named scheme is the only one tried.
      {aes, "old", "aes256cbc", 1, "aes256cbc", "aes256cbc"},
      {v1, "older", "SQLCipher1", 4, "SQLCipher1", "sqlcipher1"},
  };
  // Each case runs twice, once from parameters and once from a session section, and both runs must
  // give the same row count, algorithm and recorded scheme.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database + " / '" + c.password + "' / " + c.cipher);
    {
      TDBLogon logon("Sqlite");
      // The database value has a blank before and after it. ConnectionName still equals the bare
      // path, so the logon must trim the value.
      EXPECT_TRUE(logon.LogonFromParams({"sqlite_database= " + c.database + " ", "sqlite_password=" + c.password,
                                         "sqlite_cipher=" + c.cipher}));
      EXPECT_EQ(CountRows(logon.Connection(), "t"), c.rows);
      EXPECT_EQ(logon.Connection().SpecificOptions().Value("EncryptionAlgorithm"), c.algorithm);
      EXPECT_EQ(dynamic_cast<TSqliteDBLogonOption&>(logon.LogonOption()).EncryptionAlgorithm, c.scheme);
      EXPECT_EQ(logon.ConnectionName(), c.database);
      // Logoff closes the connection, and the check after it confirms the connection is closed.
      logon.Logoff();
      EXPECT_FALSE(logon.Connection().Connected());
    }
    {
      TDBLogon logon("Sqlite");
      // SessionFile also writes the cipher, so a scheme named in the session restricts the
      // attempts just as sqlite_cipher does.
      EXPECT_TRUE(logon.LogonFromIni(SessionFile(c.database, c.password, c.cipher), "SourceDB"));
      EXPECT_EQ(CountRows(logon.Connection(), "t"), c.rows);
      EXPECT_EQ(logon.Connection().SpecificOptions().Value("UseUnicode"), "True");
      EXPECT_EQ(logon.Connection().SpecificOptions().Value("EncryptionAlgorithm"), c.algorithm);
      EXPECT_EQ(dynamic_cast<TSqliteDBLogonOption&>(logon.LogonOption()).EncryptionAlgorithm, c.scheme);
      EXPECT_EQ(logon.ConnectionName(), c.database);
    }
  }
}

// A named scheme skips the attempts: a file of another scheme does not open,
// though the attempts would open it; an unknown name is reported.
TEST_F(DBLogonTest, NamedSchemeIsTheOnlyOneTried) {
  const std::string path = dir_.File("v4.db");
  MakeCipherDb(path, "pw", SettingsOf("sqlcipher4"), "create table t(x);");
  TDBLogon logon("Sqlite");
  // chacha20 is accepted as a name but does not match this file, so the open fails with SQLite's
  // message and no other scheme is tried. The prefix "via cmd" or "via ini" tells which route
  // failed.
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromParams({"database=" + path, "password=pw", "sqlite_cipher=chacha20"}); }),
            "Can not via cmd login database " + path + ". file is not a database");
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromIni(SessionFile(path, "pw", "leCast128"), "SourceDB"); }),
            "Can not via ini login database " + path + ". file is not a database");
  // Only the prefix is compared, because the list of known names follows it in the message.
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromParams({"database=" + path, "password=pw", "sqlite_cipher=rot13"}); })
                .rfind("Can not via cmd login database " + path + ". Unknown encryption algorithm: rot13 (known: ", 0),
            0u);
  EXPECT_FALSE(logon.Connection().Connected());
  // The next logon without a name tries every scheme again.
  EXPECT_TRUE(logon.LogonFromParams({"database=" + path, "password=pw"}));
  EXPECT_EQ(logon.Connection().SpecificOptions().Value("EncryptionAlgorithm"), "leTripleDES");
}

TEST_F(DBLogonTest, MissingFileFailsClearlyAndCreatesNothing) {
  const std::string missing = dir_.File("missing.db");
  // The missing file is tested both with and without a password. Each failure must come from the
  // existence check, and the exists check below confirms no empty file was created.
  for (const std::string password : {"", "pw"}) {
    SCOPED_TRACE(password);
    TDBLogon logon("Sqlite");
    EXPECT_EQ(ErrorOf([&] { logon.LogonFromParams({"sqlite_database=" + missing, "sqlite_password=" + password}); }),
              "Can not via cmd login database " + missing + ". Database file not found: " + missing);
    EXPECT_EQ(ErrorOf([&] { logon.LogonFromIni(SessionFile(missing, password), "SourceDB"); }),
              "Can not via ini login database " + missing + ". Database file not found: " + missing);
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
  TDBLogon logon("Sqlite");
  // With no parameters the database name is empty, so it is also empty in the message, and the
  // "not given" check fires before the file lookup.
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromParams({}); }),
            "Can not via cmd login database . No database file name is given");
}

TEST_F(DBLogonTest, SessionSectionAskingForATunnel) {
  const std::string path = dir_.File("p.db");
  MakePlainDb(path, "create table t(x);");
  TDBLogon logon("Sqlite");
  // UseSSH is set but no SSH host is given, so the logon fails while setting up the tunnel and
  // never opens the plain file.
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromIni(SessionFile(path, "", "", true), "SourceDB"); }),
            "Can not via ini login database " + path +
                ". At SSH connect: " + kTunnelNeedsServerMessage);
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(DBLogonTest, CheckConnectionReopensAndReportsFailures) {
  const std::string path = dir_.File("enc.db");
  MakeCipherDb(path, "pw", SettingsOf("rc4"), "create table t(x); insert into t values (5);");
  TDBLogon logon("Sqlite");
  std::vector<std::string> shown;
  // CheckConnection reports its failures through this handler instead of throwing, so the messages
  // are collected here.
  logon.SetMessageHandler([&](const std::string& message) { shown.push_back(message); });
  ASSERT_TRUE(logon.LogonFromParams({"sqlite_database=" + path, "sqlite_password=pw"}));
  EXPECT_TRUE(logon.CheckConnection());
  logon.Logoff();
  // After Logoff, CheckConnection reopens the file with the stored settings, password included;
  // reading the row proves the key was right.
  EXPECT_TRUE(logon.CheckConnection());  // reopened with the same key
  EXPECT_EQ(CountRows(logon.Connection(), "t"), 1);
  logon.Logoff();
  std::filesystem::remove(path);
  // With the file gone, CheckConnection returns false and reports one message. The exists check
  // shows it did not create the file again.
  EXPECT_FALSE(logon.CheckConnection());
  EXPECT_EQ(shown, (V{"Database file not found: " + path}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DBLogonTest, DialogNeedsTheWindows) {
  TDBLogon logon("Sqlite");
  // No dialog class is registered for the Sqlite kind in these tests, so LogonByDialog throws
  // before touching the connection.
  EXPECT_EQ(ErrorOf([&] { logon.LogonByDialog(); }),
            "Can not find class type: USqliteLogonForm.TSqliteLogonForm");
  EXPECT_FALSE(logon.Connection().Connected());
}

// The name is the database path alone when there is no user or server. Otherwise it is
// user@server, with ":port" added when the port is nonzero and ":database" added after that. For
// example, ("u","h",5432,"db") gives "u@h:5432:db", and all fields empty give "".
TEST_F(DBLogonTest, ConnectionDisplayName) {
  struct Case {
    const char* user;
    const char* server;
    int port;
    const char* database;
    const char* expected;
  } cases[] = {
      {"", "", 0, "/data/a.db", "/data/a.db"},
      {"u", "h", 0, "", "u@h"},
      {"u", "h", 5432, "db", "u@h:5432:db"},
      {"", "h", 5432, "", "h:5432"},
      {"", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    TUniConnection connection;
    connection.SetUsername(c.user);
    connection.SetServer(c.server);
    connection.SetPort(c.port);
    connection.SetDatabase(c.database);
    EXPECT_EQ(ConnectionDisplayName(connection), c.expected);
  }
}

TEST_F(DBLogonTest, OptionTransfersWithConnectionAndTunnel) {
  TSqliteDBLogonOption option;
  option.Database = "/d/x.db";
  option.Password = "p";
  option.UseUnicode = "True";
  option.EncryptionAlgorithm = "rc4";
  option.SSHOptions.SSHHost = "gate";
  option.SSHOptions.SSHPort = 2200;
  option.SSHOptions.SSHUserName = "u";
  option.SSHOptions.SSHPassword = "sp";
  TUniConnection connection;
  TSSHConnection tunnel;
  // Copies the database, password and specific options to the connection, and the SSH options to
  // the tunnel.
  option.WriteConnectionAndTunnel(connection, tunnel);
  EXPECT_EQ(connection.Database(), "/d/x.db");
  EXPECT_EQ(connection.Password(), "p");
  EXPECT_EQ(connection.SpecificOptions().Value("UseUnicode"), "True");
  EXPECT_EQ(connection.SpecificOptions().Value("EncryptionAlgorithm"), "rc4");
  EXPECT_EQ(tunnel.Host(), "gate");
  EXPECT_EQ(tunnel.Port(), 2200);
  EXPECT_EQ(tunnel.UserName(), "u");
  EXPECT_EQ(tunnel.Password(), "sp");

  TSqliteDBLogonOption back;
  // UseSSH starts as true so the test can show that ReadConnectionAndTunnel takes it from the
  // tunnel's state instead of keeping the old value.
  back.UseSSH = true;
  back.ReadConnectionAndTunnel(connection, tunnel);
  EXPECT_EQ(back.Database, "/d/x.db");
  EXPECT_EQ(back.Password, "p");
  EXPECT_EQ(back.UseUnicode, "True");
  EXPECT_FALSE(back.UseSSH);  // the tunnel is not open
  EXPECT_EQ(back.SSHOptions.SSHHost, "gate");
  EXPECT_EQ(back.SSHOptions.SSHPort, 2200);
  // For SQLite the connection name is the database path.
  EXPECT_EQ(back.ConnectionName(connection), "/d/x.db");
}

// A logon dialog without a window: the "user" fills the controls, presses
// Connect once, and the dialog closes when the connection opens.
class TFakeLogonForm : public TDBLogonForm {
public:
  // These are what ReadOption copies into the SQLite option when Connect runs.
  std::string File, Password;
  bool SavePassword = false;
  bool UseEncryption = false;  // DoConnect as the SQLite dialog does it
  // Each overridden hook appends one entry, so tests compare the exact order of the dialog's
  // steps.
  V Events;
  // Holds the message of the exception Connect threw. It is not reset by ShowModal, so tests clear
  // it between runs.
  std::string Error;

  void InitControls() override { Events.push_back("InitControls"); }
  // An empty file name makes Connect return without trying to connect, which the configuration
  // test relies on.
  bool CheckInput() override { return !File.empty(); }
  // Appended to the failure message, as the missing-file case shows.
  std::string ErrorSuffix() override { return "  Sqlite file: " + File; }
  void ShowOption(TDBLogonOption&) override {}
  void ReadOption(TDBLogonOption& option) override {
    auto& sqlite = dynamic_cast<TSqliteDBLogonOption&>(option);
    sqlite.Database = File;
    sqlite.Password = Password;
    sqlite.SavePassword = SavePassword;
    sqlite.UseUnicode = "True";
  }
  // With UseEncryption set, the connection is opened through ConnectWithPassword with the entered
  // password; otherwise the base behaviour is used.
  void DoConnect() override {
    if (UseEncryption)
      ConnectWithPassword(*Connection(), Password);
    else
      TDBLogonForm::DoConnect();
  }
  // Runs Connect synchronously in place of a modal loop. A thrown Exception is kept in Error,
  // which leaves the form "open" instead of closed.
  void ShowModal() override {
    Events.push_back("ShowModal");
    try {
      Connect();
    } catch (const Exception& e) {
      Error = e.what();
    }
  }

protected:
  // The mode is recorded as its number; the tests see fumSingleLogon as 1 and fumConfig as 0.
  void ApplyFormUseMode(TFormUseMode mode) override { Events.push_back("Mode " + std::to_string(mode)); }
  // The colour is recorded as an integer. The tests see 0 for neutral states, 1 for success and 2
  // for failure.
  void ShowStatus(const std::string& text, TLogonStatusColor color) override {
    Events.push_back("Status " + text + " " + std::to_string(static_cast<int>(color)));
  }
  void SetBusy(bool busy) override { Events.push_back(busy ? "Busy" : "Idle"); }
  void CloseForm() override { Events.push_back("Close"); }
};

TEST_F(DBLogonTest, DialogConnectSavesTheLogonAndCloses) {
  const std::string path = dir_.File("enc.db");
  MakeCipherDb(path, "pw", SettingsOf("sqlcipher4"), "create table t(x);");
  TDBLogon logon("Sqlite");
  TFakeLogonForm form;
  form.SetSSHConnection(&logon.Tunnel());
  form.SetDBLogonOption(&logon.LogonOption());
  form.SetConnection(&logon.Connection());
  form.SetFormUseMode(fumSingleLogon);
  form.File = path;
  form.Password = "pw";
  form.UseEncryption = true;
  form.ShowModal();
  EXPECT_EQ(form.Error, "");
  EXPECT_TRUE(logon.Connection().Connected());
  // InitControls, the mode and the "Not Connected." status come from the setters, before ShowModal
  // runs. A successful single logon then ends with Close.
  EXPECT_EQ(form.Events, (V{"InitControls", "Mode 1", "Status Not Connected. 0", "ShowModal", "Status Connecting ... 0",
                            "Busy", "Status Connected. 1", "Idle", "Close"}));
  // The path of the successful logon is saved as the only logon name and becomes the last one.
  EXPECT_EQ(logon.LogonOption().SavedLogonNames(), (V{path}));
  EXPECT_EQ(logon.LogonOption().LastLogonName(""), path);
  EXPECT_EQ(form.ConnectionRole(), "");
}

TEST_F(DBLogonTest, DialogConnectFailureKeepsTheDialogOpen) {
  TDBLogon logon("Sqlite");
  TFakeLogonForm form;
  form.SetSSHConnection(&logon.Tunnel());
  form.SetDBLogonOption(&logon.LogonOption());
  form.SetConnection(&logon.Connection());
  form.SetFormUseMode(fumConfig);
  form.ShowModal();  // no file: CheckInput refuses, nothing happens
  // In configuration mode the first status text is empty. Because CheckInput refuses an empty
  // file, nothing follows ShowModal.
  EXPECT_EQ(form.Events, (V{"InitControls", "Mode 0", "Status  0", "ShowModal"}));

  const std::string missing = dir_.File("none.db");
  form.Events.clear();
  form.File = missing;
  form.ShowModal();
  EXPECT_EQ(form.Error, "Database file not found: " + missing + "  Sqlite file: " + missing);
  // A failure ends with a colour 2 status and Idle but no Close. No logon name is saved.
  EXPECT_EQ(form.Events, (V{"ShowModal", "Status Connecting ... 0", "Busy", "Status Cannot Connect. 2", "Idle"}));
  EXPECT_TRUE(logon.LogonOption().SavedLogonNames().empty());
  EXPECT_FALSE(std::filesystem::exists(missing));

  const std::string plain = dir_.File("plain.db");
  MakePlainDb(plain, "create table t(x);");
  form.Events.clear();
  form.Error.clear();
  form.File = plain;
  form.ShowModal();
  EXPECT_EQ(form.Error, "");
  // In the configuration mode the dialog reports success and stays open.
  EXPECT_EQ(form.Events, (V{"ShowModal", "Status Connecting ... 0", "Busy", "Status Successful! 1", "Idle"}));
}

// A kind of its own whose dialog is registered, to follow LogonByDialog.
class TFakeliteLogonForm : public TFakeLogonForm {
public:
  // LogonByDialog builds the form itself, so the file comes from the function-local static, which
  // every instance shares and which the test sets first.
  TFakeliteLogonForm() { File = LogonFile(); }
  static std::string& LogonFile() {
    static std::string file;
    return file;
  }
};

TEST_F(DBLogonTest, LogonByDialogShowsTheRegisteredDialogOnce) {
  // Registers the SQLite option class and the fake form under the kind "Fakelite", so
  // TDBLogon("Fakelite") resolves both by name.
  TRttiUtil::RegisterType<TSqliteDBLogonOption>(QualifiedClassName("Fakelite", kRoleDBLogonOption));
  TRttiUtil::RegisterType<TFakeliteLogonForm>(QualifiedClassName("Fakelite", kRoleLogonForm));
  const std::string path = dir_.File("plain.db");
  MakePlainDb(path, "create table t(x);");
  TFakeliteLogonForm::LogonFile() = path;
  TDBLogon logon("Fakelite");
  EXPECT_TRUE(logon.LogonByDialog());
  // The created form must be wired to the logon's own tunnel, option and connection.
  auto* form = dynamic_cast<TFakeliteLogonForm*>(logon.LogonForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->SSHConnection(), &logon.Tunnel());
  EXPECT_EQ(form->DBLogonOption(), &logon.LogonOption());
  EXPECT_EQ(form->Connection(), &logon.Connection());
  logon.Logoff();
  EXPECT_TRUE(logon.LogonByDialog());
  // The second call reuses the form created by the first call instead of building a new one.
  EXPECT_EQ(logon.LogonForm(), form);  // created once, shown again
}

TEST_F(DBLogonTest, FactoryOwnsLogonDictionaryAndConnection) {
  const std::string path = dir_.File("shop.db");
  MakePlainDb(path, "create table Orders(id INTEGER primary key autoincrement); create view v as select 1;");
  TDBObjectFactory factory("Sqlite");
  // The factory's connection is the logon's connection, and the dictionary works on that same
  // connection.
  EXPECT_EQ(factory.Connection(), &factory.Logon().Connection());
  EXPECT_EQ(factory.Dictionary().ClassName(), "TSqliteDBDictionary");
  EXPECT_EQ(factory.Dictionary().Connection(), factory.Connection());
  EXPECT_FALSE(factory.Connected());
  // ServerVersion is empty while disconnected; after the logon it is the SQLite version, which
  // starts with "3.".
  EXPECT_EQ(factory.ServerVersion(), "");
  ASSERT_TRUE(factory.Logon().LogonFromParams({"sqlite_database=" + path}));
  EXPECT_TRUE(factory.Connected());
  EXPECT_EQ(factory.ServerVersion().rfind("3.", 0), 0u);
  // Only Orders is listed. The view and the sqlite_sequence table that AUTOINCREMENT creates are
  // left out.
  EXPECT_EQ(factory.Dictionary().GetTables(""), (V{"Orders"}));
  EXPECT_EQ(factory.Dictionary().DescribeConnection(), path);
  factory.Logon().Logoff();
  EXPECT_FALSE(factory.Connected());

  // No classes are registered for the Oracle kind, so constructing the factory throws.
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory("Oracle"); }),
            "Can not find class type: UOracleDBLogonOption.TOracleDBLogonOption");
  // The helper resolves from the kind spelled "SQLite" as well as from "Sqlite".
  EXPECT_EQ(TDBObjectFactory::NewDBHelper("SQLite")->ClassName(), "TSqliteDBHelper");
  EXPECT_EQ(TDBObjectFactory::NewConnection("Sqlite")->ProviderName(), "SQLite");
}

}  // namespace
}  // namespace qb
