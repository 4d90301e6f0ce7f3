#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/Settings.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::MakeCipherDb;
using test::MakePlainDb;
using test::TTempDir;

std::string ConnectError(TUniConnection& c) {
  try {
    c.Connect();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(connected)";
}

std::string ReadOne(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  EXPECT_FALSE(q.Eof());
  return std::string(q.AsText(0));
}

// --- options ---------------------------------------------------------------------

TEST(SpecificOptions, NamesIgnoreCaseAndEmptyValueRemoves) {
  TSpecificOptions o;
  o.SetValue("Direct", "True");
  o.SetValue("NativeDate", "False");
  o.SetValue("direct", "False");
  EXPECT_EQ(o.Count(), 2u);
  EXPECT_EQ(o.Value("DIRECT"), "False");
  EXPECT_EQ(o.Name(0), "Direct");
  o.SetValue("DIRECT", "");
  EXPECT_FALSE(o.Has("Direct"));
  EXPECT_EQ(o.Value("Direct"), "");
  EXPECT_EQ(o.Count(), 1u);
}

TEST(SpecificOptions, BooleanTexts) {
  const struct {
    const char* value;
    bool expected;
  } cases[] = {{"True", true}, {"true", true}, {" TRUE ", true}, {"-1", true}, {"1", true},
               {"False", false}, {"0", false}, {"", false}, {"yes", false}, {"1x", false}};
  for (const auto& c : cases) {
    TSpecificOptions o;
    o.SetValue("ForceCreateDatabase", c.value);
    EXPECT_EQ(o.IsTrue("forcecreatedatabase"), c.expected) << "'" << c.value << "'";
  }
}

// --- plain files ------------------------------------------------------------------------

TEST(UniConnection, OpensPlainFileAndReportsVersion) {
  TTempDir dir;
  const std::string path = dir.File("plain.db");
  MakePlainDb(path, "create table t(x); insert into t values (42);");
  TUniConnection c;
  EXPECT_EQ(c.ProviderName(), "SQLite");
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("Direct", "True");
  c.SpecificOptions().SetValue("NativeDate", "False");
  c.SpecificOptions().SetValue("UseUnicode", "True");
  EXPECT_EQ(c.ServerVersion(), "");
  c.Connect();
  ASSERT_TRUE(c.Connected());
  EXPECT_EQ(c.ServerVersion(), sqlite3_libversion());
  EXPECT_EQ(ReadOne(c, "select x from t"), "42");
  c.Disconnect();
  EXPECT_FALSE(c.Connected());
  c.Disconnect();  // twice is harmless
}

TEST(UniConnection, MissingFileFailsAndCreatesNothing) {
  TTempDir dir;
  const std::string path = dir.File("missing.db");
  TUniConnection c;
  c.SetDatabase(path);
  EXPECT_EQ(ConnectError(c), "Database file not found: " + path);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Not even through the encrypted route.
  c.SpecificOptions().SetValue("EncryptionKey", "secret");
  EXPECT_EQ(ConnectError(c), "Database file not found: " + path);
  EXPECT_FALSE(std::filesystem::exists(path));
  // "ForceCreateDatabase" other than true creates nothing either.
  c.SpecificOptions().SetValue("EncryptionKey", "");
  c.SpecificOptions().SetValue("ForceCreateDatabase", "False");
  EXPECT_EQ(ConnectError(c), "Database file not found: " + path);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(UniConnection, ForceCreateDatabaseCreatesAnEmptyDatabase) {
  TTempDir dir;
  const std::string path = dir.File("new.db");
  TUniConnection c;
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.SpecificOptions().SetValue("Direct", "True");
  c.Connect();
  c.Disconnect();
  ASSERT_TRUE(std::filesystem::exists(path));
  // A created file opens again as an existing database.
  TUniConnection again;
  again.SetDatabase(path);
  again.Connect();
  EXPECT_EQ(ReadOne(again, "select count(*) from sqlite_master"), "0");
}

TEST(UniConnection, FailuresCarrySqliteMessages) {
  TTempDir dir;
  const std::string junk = dir.File("junk.db");
  test::WriteFile(junk, std::string(4096, 'x'));
  TUniConnection c;
  c.SetDatabase(junk);
  EXPECT_EQ(ConnectError(c), "file is not a database");
  EXPECT_FALSE(c.Connected());

  TUniConnection folder;
  folder.SetDatabase(dir.Path());
  EXPECT_EQ(ConnectError(folder), "unable to open database file");

  TUniConnection none;
  EXPECT_EQ(ConnectError(none), "No database file name is given");
}

TEST(UniConnection, DisconnectClosesOpenQueriesAndDestructionDetachesThem) {
  TTempDir dir;
  const std::string path = dir.File("q.db");
  MakePlainDb(path, "create table t(x); insert into t values (1), (2);");
  TUniQuery q;
  {
    TUniConnection c;
    c.SetDatabase(path);
    c.Connect();
    q.SetConnection(&c);
    q.SetSQL("select x from t");
    q.Open();
    ASSERT_TRUE(q.Active());
    c.Disconnect();  // would fail with an unfinished statement left behind
    EXPECT_FALSE(q.Active());
    c.Connect();
    q.Open();
    EXPECT_EQ(q.AsInt64(0), 1);
  }
  EXPECT_EQ(q.Connection(), nullptr);
  EXPECT_FALSE(q.Active());
}

TEST(UniConnection, ChangingTheDatabaseClosesTheConnection) {
  TTempDir dir;
  MakePlainDb(dir.File("a.db"), "create table a(x);");
  MakePlainDb(dir.File("b.db"), "create table b(x);");
  TUniConnection c;
  c.SetDatabase(dir.File("a.db"));
  c.Connect();
  c.SetDatabase(dir.File("a.db"));
  EXPECT_TRUE(c.Connected());
  c.SetDatabase(dir.File("b.db"));
  EXPECT_FALSE(c.Connected());
  c.Connect();
  EXPECT_EQ(ReadOne(c, "select name from sqlite_master"), "b");
}

// --- encryption -------------------------------------------------------------------------

TEST(CipherScheme, AlgorithmNamesMapOntoSchemes) {
  EXPECT_EQ(CipherSchemeOf(""), TCipherScheme::csDefault);
  EXPECT_EQ(CipherSchemeOf("leDefault"), TCipherScheme::csDefault);
  EXPECT_EQ(CipherSchemeOf("leTripleDES"), TCipherScheme::csDefault);
  EXPECT_EQ(CipherSchemeOf("leBlowfish"), TCipherScheme::csVersion3);
  EXPECT_EQ(CipherSchemeOf("leAES128"), TCipherScheme::csVersion2);
  EXPECT_EQ(CipherSchemeOf("leAES192"), TCipherScheme::csVersion1);
  EXPECT_EQ(CipherSchemeOf("leAES256"), TCipherScheme::csDefault);
  EXPECT_EQ(CipherSchemeOf("leCast128"), TCipherScheme::csDefault);
  EXPECT_EQ(CipherSchemeOf("leRC4"), TCipherScheme::csDefault);
  EXPECT_THROW(CipherSchemeOf("leROT13"), Exception);
  // Newer SQLCipher picks older settings by compatibility level; SQLCipher 3
  // by its own pragmas, its defaults being the version 3 settings.
  EXPECT_EQ(CipherSchemePragmas(TCipherScheme::csVersion2, 4),
            std::vector<std::string>{"PRAGMA cipher_compatibility = 2"});
  EXPECT_TRUE(CipherSchemePragmas(TCipherScheme::csVersion3, 3).empty());
  EXPECT_EQ(CipherSchemePragmas(TCipherScheme::csVersion1, 3),
            (std::vector<std::string>{"PRAGMA kdf_iter = 4000", "PRAGMA cipher_use_hmac = OFF"}));
}

TEST(UniConnection, SqlCipherLoadsBesideTheSystemSqlite) {
  const TSqliteApi& cipher = SqlCipherApi();
  const TSqliteApi& system = SystemSqliteApi();
  EXPECT_NE(cipher.open_v2, system.open_v2);
  EXPECT_NE(cipher.key, nullptr);
  EXPECT_EQ(system.key, nullptr);
  EXPECT_FALSE(cipher.CipherVersion.empty());
  EXPECT_GE(cipher.CipherMajor, 3);
  EXPECT_STREQ(system.libversion(), SQLITE_VERSION);
}

// One encrypted file per scheme the installed SQLCipher writes; each opens at
// the attempt of its scheme.
TEST(ConnectWithPassword, OpensEachSchemeAtItsAttempt) {
  const int major = SqlCipherApi().CipherMajor;
  struct TCase {
    const char* label;
    std::string settings;  // what the shell sets before creating the file
    const char* expected;  // the attempt that opens it
  };
  std::vector<TCase> cases = {
      {"default settings", "", "leTripleDES"},
      // On SQLCipher 3 this is its default: it opens at the first attempt.
      {"compatibility 3", "PRAGMA cipher_compatibility = 3;", major >= 4 ? "leBlowfish" : "leTripleDES"},
  };
  if (major >= 4) {
    cases.push_back({"compatibility 2", "PRAGMA cipher_compatibility = 2;", "leAES128"});
    cases.push_back({"compatibility 1", "PRAGMA cipher_compatibility = 1;", "leAES192"});
  } else {
    cases.push_back({"version 2 settings", "PRAGMA kdf_iter = 4000;", "leAES128"});
    cases.push_back({"version 1 settings", "PRAGMA kdf_iter = 4000; PRAGMA cipher_use_hmac = OFF;", "leAES192"});
  }
  TTempDir dir;
  int n = 0;
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.label);
    const std::string path = dir.File("enc" + std::to_string(++n) + ".db");
    MakeCipherDb(dir, path, "s3cret", tc.settings, "create table t(x); insert into t values ('hidden');");
    TUniConnection c;
    c.SetDatabase(path);
    EXPECT_EQ(ConnectWithPassword(c, "s3cret"), tc.expected);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.SpecificOptions().Value("EncryptionAlgorithm"), tc.expected);
    EXPECT_NE(c.ServerVersion().find("SQLCipher"), std::string::npos);
    EXPECT_EQ(ReadOne(c, "select x from t"), "hidden");
    // The file really is encrypted: the system SQLite cannot read it.
    TUniConnection plain;
    plain.SetDatabase(path);
    EXPECT_EQ(ConnectError(plain), "file is not a database");
  }
}

TEST(ConnectWithPassword, WrongPasswordRaisesTheLastAttemptsMessage) {
  TTempDir dir;
  const std::string path = dir.File("enc.db");
  MakeCipherDb(dir, path, "right", "", "create table t(x);");
  TUniConnection c;
  c.SetDatabase(path);
  std::string message;
  try {
    ConnectWithPassword(c, "wrong");
  } catch (const Exception& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("not a database"), std::string::npos) << message;
  EXPECT_FALSE(c.Connected());
  // The last attempt tried is the oldest scheme.
  EXPECT_EQ(c.SpecificOptions().Value("EncryptionAlgorithm"), "leAES192");
}

TEST(ConnectWithPassword, PasswordsWithQuotesAndOtherCharactersAreKeysAsGiven) {
  const std::string passwords[] = {"it's", "'); drop table t; --", "pass\"word", " lead and trail ",
                                   "Grüße €", "x'0102'"};
  TTempDir dir;
  int n = 0;
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    const std::string path = dir.File("q" + std::to_string(++n) + ".db");
    MakeCipherDb(dir, path, password, "", "create table t(x); insert into t values (7);");
    TUniConnection c;
    c.SetDatabase(path);
    EXPECT_EQ(ConnectWithPassword(c, password), "leTripleDES");
    EXPECT_EQ(ReadOne(c, "select x from t"), "7");
  }
}

TEST(ConnectWithPassword, BlankPasswordOpensAPlainFile) {
  TTempDir dir;
  const std::string path = dir.File("plain.db");
  MakePlainDb(path, "create table t(x); insert into t values (1);");
  TUniConnection c;
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("EncryptionKey", "left over");
  EXPECT_EQ(ConnectWithPassword(c, " \t "), "leDefault");
  EXPECT_EQ(c.SpecificOptions().Value("EncryptionAlgorithm"), "leDefault");
  EXPECT_EQ(c.SpecificOptions().Value("EncryptionKey"), "");
  EXPECT_EQ(c.ServerVersion(), sqlite3_libversion());
  EXPECT_EQ(ReadOne(c, "select x from t"), "1");

  // An encrypted file with no password fails with SQLite's message.
  const std::string enc = dir.File("enc.db");
  MakeCipherDb(dir, enc, "pw", "", "create table t(x);");
  TUniConnection e;
  e.SetDatabase(enc);
  try {
    ConnectWithPassword(e, "");
    ADD_FAILURE() << "opened without a key";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "file is not a database");
  }
}

TEST(ConnectWithPassword, ReconnectsAnOpenConnection) {
  TTempDir dir;
  const std::string path = dir.File("enc.db");
  MakeCipherDb(dir, path, "pw", "", "create table t(x);");
  TUniConnection c;
  c.SetDatabase(path);
  ConnectWithPassword(c, "pw");
  // A wrong password on the open connection is tried, not ignored.
  EXPECT_THROW(ConnectWithPassword(c, "other"), Exception);
  EXPECT_FALSE(c.Connected());
}

TEST(UniConnection, EncryptedConnectByOptions) {
  TTempDir dir;
  const std::string path = dir.File("enc.db");
  MakeCipherDb(dir, path, "pw", "PRAGMA kdf_iter = 4000;", "create table t(x);");
  TUniConnection c;
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("EncryptionKey", "pw");
  c.SpecificOptions().SetValue("EncryptionAlgorithm", "leTripleDES");
  EXPECT_NE(ConnectError(c).find("not a database"), std::string::npos);
  c.SpecificOptions().SetValue("EncryptionAlgorithm", "leAES128");
  c.Connect();
  EXPECT_TRUE(c.Connected());
  c.Disconnect();
  c.SpecificOptions().SetValue("EncryptionAlgorithm", "leNothing");
  EXPECT_EQ(ConnectError(c), "Unknown encryption algorithm: leNothing");
}

TEST(UniConnection, CreatesAnEncryptedDatabaseTheShellReads) {
  TTempDir dir;
  const std::string path = dir.File("made.db");
  {
    TUniConnection c;
    c.SetDatabase(path);
    c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
    c.SpecificOptions().SetValue("EncryptionKey", "k'ey");
    c.Connect();
    c.ExecSQL("create table t(x); insert into t values ('made here');");
  }
  EXPECT_NE(test::CipherShell(dir, path, "k'ey", "", "select x from t;").find("made here"), std::string::npos);
  TUniConnection plain;
  plain.SetDatabase(path);
  EXPECT_EQ(ConnectError(plain), "file is not a database");
}

TEST(UniConnection, PlainAndEncryptedConnectionsWorkSideBySide) {
  TTempDir dir;
  const std::string plainPath = dir.File("plain.db");
  const std::string encPath = dir.File("enc.db");
  MakePlainDb(plainPath, "create table p(v); insert into p values ('plain'), ('rows');");
  MakeCipherDb(dir, encPath, "pw", "", "create table e(v); insert into e values ('secret'), ('rows'), ('here');");

  // Thread-specific data of the program survives SQLCipher's key derivation
  // (a second C library in the process would write into the same slots).
  pthread_key_t keys[8];
  int marker = 0;
  for (auto& key : keys) {
    ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
    pthread_setspecific(key, &marker);
  }
  struct TKeyGuard {
    pthread_key_t* keys;
    ~TKeyGuard() {
      for (int i = 0; i < 8; ++i) pthread_key_delete(keys[i]);
    }
  } guard{keys};

  TUniConnection plain, enc;
  plain.SetDatabase(plainPath);
  enc.SetDatabase(encPath);
  plain.Connect();
  ConnectWithPassword(enc, "pw");
  // Each connection runs its own engine: the system SQLite has functions the
  // old SQLite inside SQLCipher lacks.
  EXPECT_EQ(ReadOne(plain, "select sqlite_version()"), sqlite3_libversion());
  EXPECT_EQ(ReadOne(enc, "select sqlite_version()"), SqlCipherApi().libversion());
  EXPECT_NE(ReadOne(enc, "select sqlite_version()"), sqlite3_libversion());
  for (auto key : keys) EXPECT_EQ(pthread_getspecific(key), &marker);

  // Interleaved reading of both.
  TUniQuery qp(&plain), qe(&enc);
  qp.SetSQL("select v from p order by rowid");
  qe.SetSQL("select v from e order by rowid");
  qp.Open();
  qe.Open();
  std::string seen;
  while (!qp.Eof() || !qe.Eof()) {
    if (!qp.Eof()) {
      seen += std::string(qp.AsText(0)) + ",";
      qp.Next();
    }
    if (!qe.Eof()) {
      seen += std::string(qe.AsText(0)) + ",";
      qe.Next();
    }
  }
  EXPECT_EQ(seen, "plain,secret,rows,rows,here,");

  // Metadata on the old engine takes the quoted-literal route.
  enc.ExecSQL("create table [it's \"odd\"](a integer primary key, b text not null default 'x');");
  TUniMetaData meta(&enc);
  meta.SetMetaDataKind("Columns");
  meta.Restrictions().SetValue("TABLE_NAME", "it's \"odd\"");
  meta.Open();
  ASSERT_EQ(meta.RecordCount(), 2u);
  meta.Next();
  EXPECT_EQ(meta.FieldByName("COLUMN_NAME"), "b");
  EXPECT_EQ(meta.FieldByName("NULLABLE"), "0");
  EXPECT_EQ(meta.FieldByName("DEFAULT_VALUE"), "'x'");
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// "config.ini" of a fresh fake user, loaded while it lives; the settings of
// the surrounding user are loaded again afterwards.
class TConfigIni {
public:
  explicit TConfigIni(const std::string& text) : user_(std::make_unique<test::TFakeUser>()) {
    std::filesystem::create_directories(user_->DataHome() + "/Quillbarrow");
    test::WriteFile(user_->DataHome() + "/Quillbarrow/config.ini", text);
    LoadProgramSettings();
  }
  ~TConfigIni() {
    user_.reset();
    LoadProgramSettings();
  }

private:
  std::unique_ptr<test::TFakeUser> user_;
};

// Another process commits every few milliseconds: a connection waits for such
// a short write instead of failing with "database is locked", on plain and
// encrypted files, as long as "config.ini" [DBRead] BusyTimeout allows (5
// seconds by default).
TEST(UniConnection, WaitsForAShortWriteOfAnotherConnection) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    TTempDir dir;
    const std::string path = dir.File("busy.db");
    if (encrypted)
      MakeCipherDb(dir, path, "pw", "", "create table t(x); insert into t values (1);");
    else
      MakePlainDb(path, "create table t(x); insert into t values (1);");
    auto open = [&](TUniConnection& c) {
      c.SetDatabase(path);
      if (encrypted) c.SpecificOptions().SetValue("EncryptionKey", "pw");
    };
    // The writer holds the file locked: a reader cannot even read the schema.
    TUniConnection writer;
    open(writer);
    writer.Connect();
    writer.ExecSQL("BEGIN EXCLUSIVE; insert into t values (2);");
    {
      TConfigIni config("[DBRead]\nBusyTimeout=0\n");
      TUniConnection reader;
      open(reader);
      EXPECT_EQ(ConnectError(reader), "database is locked");
    }
    // With the default the reader waits until the writer commits, and reads
    // what it committed.
    std::thread commit([&writer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      writer.ExecSQL("COMMIT");
    });
    TUniConnection reader;
    open(reader);
    std::string error = ConnectError(reader);
    commit.join();
    EXPECT_EQ(error, "(connected)");
    if (reader.Connected()) {
      EXPECT_EQ(ReadOne(reader, "select count(*) from t"), "2");
    }
  }
}

}  // namespace
}  // namespace qb
