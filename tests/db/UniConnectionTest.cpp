#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <set>
#include <memory>
#include <string>
#include <thread>

#include "base/Settings.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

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

TEST(UniConnection, TheEngineIsTheOneCompiledIn) {
  // The header and the library agree: no other SQLite took its place.
  EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION);
  EXPECT_STREQ(sqlite3_sourceid(), SQLITE_SOURCE_ID);
  EXPECT_NE(std::string(sqlite3mc_version()).find("Multiple Ciphers"), std::string::npos);
}

TEST(CipherScheme, NamesAndLogonAlgorithmsMapOntoSchemes) {
  const struct {
    const char* name;
    const char* scheme;
  } cases[] = {
      {"", "sqlcipher4"},           {"leDefault", "sqlcipher4"},  {" LEDEFAULT ", "sqlcipher4"},
      {"leTripleDES", "sqlcipher4"}, {"leBlowfish", "sqlcipher3"}, {"leAES128", "aes128cbc"},
      {"leAES192", "sqlcipher2"},   {"leAES256", "aes256cbc"},    {"leCast128", "chacha20"},
      {"leRC4", "rc4"},             {"SQLCipher1", "sqlcipher1"}, {" Ascon128 ", "ascon128"},
      {"AEGIS", "aegis"},
  };
  for (const auto& c : cases) EXPECT_STREQ(CipherSchemeName(CipherSchemeOf(c.name)), c.scheme) << c.name;
  // Every scheme's own name gives it back, and the attempts try each once,
  // SQLCipher 4 first.
  std::set<std::string> tried;
  for (const TLogonAttempt& attempt : kLogonAttempts) {
    const std::string name = CipherSchemeName(attempt.Scheme);
    EXPECT_EQ(CipherSchemeOf(name), attempt.Scheme) << name;
    EXPECT_TRUE(tried.insert(name).second) << name << " is tried twice";
  }
  EXPECT_EQ(tried.size(), 10u);
  EXPECT_EQ(kLogonAttempts[0].Scheme, TCipherScheme::csSqlCipher4);
  try {
    CipherSchemeOf("leROT13");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unknown encryption algorithm: leROT13 (known: sqlcipher4, sqlcipher3, sqlcipher2, sqlcipher1, "
              "aes128cbc, aes256cbc, chacha20, rc4, ascon128, aegis, leTripleDES, leBlowfish, leAES128, leAES192, "
              "leAES256, leCast128, leRC4)");
  }
}

// A file of every scheme, written the way another program on the engine
// writes it, opens with its password at the attempt of its scheme and with its
// scheme named; a wrong password or another scheme is refused.
TEST(ConnectWithPassword, OpensAFileOfEverySchemeAndRefusesAWrongPassword) {
  TTempDir dir;
  const std::size_t count = std::size(test::kSchemeFixtures);
  for (std::size_t i = 0; i < count; ++i) {
    const test::TSchemeFixture& f = test::kSchemeFixtures[i];
    SCOPED_TRACE(f.Scheme);
    const std::string path = dir.File(std::string(f.Scheme) + ".db");
    test::MakeCipherDb(path, "s3cret", f.Settings, "create table t(x); insert into t values ('hidden'), (x'00ff');");
    TUniConnection c;
    c.SetDatabase(path);
    EXPECT_EQ(ConnectWithPassword(c, "s3cret"), f.Attempt);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.SpecificOptions().Value("EncryptionAlgorithm"), f.Attempt);
    EXPECT_EQ(c.ServerVersion(), std::string(sqlite3_libversion()) + " " + sqlite3mc_version());
    EXPECT_EQ(ReadOne(c, "select group_concat(hex(x), ',') from t"), "68696464656E,00FF");

    EXPECT_EQ(ConnectWithPassword(c, "s3cret", f.Scheme), f.Scheme);
    EXPECT_EQ(ReadOne(c, "select count(*) from t"), "2");
    EXPECT_THROW(ConnectWithPassword(c, "s3creT", f.Scheme), Exception);
    EXPECT_FALSE(c.Connected());
    const char* other = test::kSchemeFixtures[(i + 1) % count].Scheme;
    EXPECT_THROW(ConnectWithPassword(c, "s3cret", other), Exception) << other;

    // The file really is encrypted: without a key it is no database.
    TUniConnection plain;
    plain.SetDatabase(path);
    EXPECT_EQ(ConnectError(plain), "file is not a database");
  }
}

TEST(ConnectWithPassword, WrongPasswordRaisesTheLastAttemptsMessage) {
  TTempDir dir;
  const std::string path = dir.File("enc.db");
  test::MakeCipherDb(path, "right", test::kSchemeFixtures[0].Settings, "create table t(x);");
  // What the last attempt alone says.
  const TLogonAttempt& last = kLogonAttempts[std::size(kLogonAttempts) - 1];
  TUniConnection probe;
  probe.SetDatabase(path);
  probe.SpecificOptions().SetValue("EncryptionKey", "wrong");
  probe.SpecificOptions().SetValue("EncryptionAlgorithm", last.Algorithm);
  const std::string lastMessage = ConnectError(probe);
  ASSERT_NE(lastMessage, "(connected)");

  TUniConnection c;
  c.SetDatabase(path);
  std::string message;
  try {
    ConnectWithPassword(c, "wrong");
  } catch (const Exception& e) {
    message = e.what();
  }
  EXPECT_EQ(message, lastMessage);
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(c.SpecificOptions().Value("EncryptionAlgorithm"), last.Algorithm);
}

// Page 1 of an SQLCipher file, decrypted with OpenSSL and the published
// settings of its file version: the key is PBKDF2-HMAC of the password over
// the salt in the first 16 bytes; AES-256-CBC covers bytes 16 to the reserved
// area at the end of the page, whose first 16 bytes are the IV. Returns the
// plain bytes (SQLite's header from byte 16 on), empty when it fails.
std::string DecryptSqlCipherPage1(const std::string& file, const std::string& password, int pageSize,
                                  int iterations, const EVP_MD* kdf, int reserve) {
  const std::string bytes = test::ReadFile(file);
  if (bytes.size() < static_cast<std::size_t>(pageSize)) return {};
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), 16, iterations, kdf, sizeof key,
                        key) != 1)
    return {};
  const auto* page = reinterpret_cast<const unsigned char*>(bytes.data());
  const int length = pageSize - reserve - 16;
  std::string plain(static_cast<std::size_t>(length), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int written = 0, tail = 0;
  const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, page + pageSize - reserve) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &written, page + 16,
                                    length) == 1 &&
                  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + written, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? plain : std::string();
}

// True when `header` (the database header from byte 16 on) names the page
// size and reserve, with the fixed payload fractions every SQLite file has.
::testing::AssertionResult IsSqliteHeader(const std::string& header, int pageSize, int reserve) {
  if (header.size() < 8) return ::testing::AssertionFailure() << "nothing decrypted";
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(header[i]); };
  const int size = byte(0) << 8 | byte(1);
  if (size != pageSize || byte(4) != reserve || byte(5) != 64 || byte(6) != 32 || byte(7) != 32)
    return ::testing::AssertionFailure() << "page size " << size << ", reserve " << int(byte(4)) << ", fractions "
                                         << int(byte(5)) << "/" << int(byte(6)) << "/" << int(byte(7));
  return ::testing::AssertionSuccess();
}

// One test file with SQLCipher 4's full default settings given one by one
// (page size 4096, 256,000 iterations of PBKDF2-HMAC-SHA512, HMAC-SHA512):
// it is what SQLCipher 4 writes, and it opens at the first attempt.
TEST(ConnectWithPassword, OpensASqlCipher4FileWithTheFullDefaultSettings) {
  TTempDir dir;
  const std::string path = dir.File("sqlcipher4.db");
  test::MakeCipherDb(path, "correct horse",
                     "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 4; PRAGMA legacy_page_size = 4096; "
                     "PRAGMA kdf_iter = 256000; PRAGMA kdf_algorithm = 2; PRAGMA hmac_algorithm = 2; "
                     "PRAGMA hmac_use = 1;",
                     "create table t(x); insert into t values (1), (2), (3);");
  EXPECT_TRUE(IsSqliteHeader(DecryptSqlCipherPage1(path, "correct horse", 4096, 256000, EVP_sha512(), 80), 4096, 80));
  TUniConnection c;
  c.SetDatabase(path);
  EXPECT_EQ(ConnectWithPassword(c, "correct horse"), "leTripleDES");
  EXPECT_EQ(ReadOne(c, "select sum(x) from t"), "6");
}

// The connection writes each SQLCipher file version with that version's
// published settings.
TEST(UniConnection, WritesEachSqlCipherVersionInItsPublishedFormat) {
  const struct {
    const char* scheme;
    int pageSize;
    int iterations;
    const EVP_MD* kdf;
    int reserve;  // IV, then the HMAC, rounded up to the AES block
  } cases[] = {
      {"sqlcipher4", 4096, 256000, EVP_sha512(), 80},
      {"sqlcipher3", 1024, 64000, EVP_sha1(), 48},
      {"sqlcipher2", 1024, 4000, EVP_sha1(), 48},
      {"sqlcipher1", 1024, 4000, EVP_sha1(), 16},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    const std::string path = dir.File(std::string(c.scheme) + ".db");
    {
      TUniConnection made;
      made.SetDatabase(path);
      made.SpecificOptions().SetValue("ForceCreateDatabase", "True");
      made.SpecificOptions().SetValue("EncryptionKey", "p'w");
      made.SpecificOptions().SetValue("EncryptionAlgorithm", c.scheme);
      made.Connect();
      made.ExecSQL("create table t(x); insert into t values ('made here');");
    }
    EXPECT_TRUE(IsSqliteHeader(DecryptSqlCipherPage1(path, "p'w", c.pageSize, c.iterations, c.kdf, c.reserve),
                               c.pageSize, c.reserve));
  }
}

// A file the connection creates with a scheme is the file another program
// writes with that scheme's settings: it reads it back.
TEST(UniConnection, CreatesAnEncryptedDatabaseOfEveryScheme) {
  TTempDir dir;
  for (const test::TSchemeFixture& f : test::kSchemeFixtures) {
    SCOPED_TRACE(f.Scheme);
    const std::string path = dir.File(std::string(f.Scheme) + ".db");
    {
      TUniConnection c;
      c.SetDatabase(path);
      c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
      c.SpecificOptions().SetValue("EncryptionKey", "k'ey");
      c.SpecificOptions().SetValue("EncryptionAlgorithm", f.Scheme);
      c.Connect();
      c.ExecSQL("create table t(x); insert into t values ('made here');");
    }
    EXPECT_EQ(test::RunOnEngine(path, "k'ey", f.Settings, "select x from t;"), "made here\n");
    TUniConnection plain;
    plain.SetDatabase(path);
    EXPECT_EQ(ConnectError(plain), "file is not a database");
  }
}

TEST(ConnectWithPassword, PasswordsWithQuotesAndOtherCharactersAreKeysAsGiven) {
  const std::string passwords[] = {"it's", "'); drop table t; --", "pass\"word", " lead and trail ",
                                   "Grüße €", "x'0102'"};
  TTempDir dir;
  int n = 0;
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    const std::string path = dir.File("q" + std::to_string(++n) + ".db");
    test::MakeCipherDb(path, password, "PRAGMA cipher = 'aes256cbc';", "create table t(x); insert into t values (7);");
    TUniConnection c;
    c.SetDatabase(path);
    EXPECT_EQ(ConnectWithPassword(c, password, "aes256cbc"), "aes256cbc");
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
  // A named scheme does not matter without a password.
  EXPECT_EQ(ConnectWithPassword(c, " \t ", "aegis"), "leDefault");
  EXPECT_EQ(c.SpecificOptions().Value("EncryptionAlgorithm"), "leDefault");
  // It is the scheme a new key would write.
  EXPECT_EQ(c.SpecificOptions().Value("NewKeyAlgorithm"), "aegis");
  EXPECT_EQ(c.NewKeyAlgorithm(), "aegis");
  EXPECT_EQ(c.SpecificOptions().Value("EncryptionKey"), "");
  EXPECT_EQ(c.ServerVersion(), sqlite3_libversion());
  EXPECT_EQ(ReadOne(c, "select x from t"), "1");

  // An encrypted file with no password fails with SQLite's message.
  const std::string enc = dir.File("enc.db");
  test::MakeCipherDb(enc, "pw", test::kSchemeFixtures[0].Settings, "create table t(x);");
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
  test::MakeCipherDb(path, "pw", "PRAGMA cipher = 'aes256cbc';", "create table t(x);");
  TUniConnection c;
  c.SetDatabase(path);
  ConnectWithPassword(c, "pw", "aes256cbc");
  // A wrong password on the open connection is tried, not ignored.
  EXPECT_THROW(ConnectWithPassword(c, "other", "aes256cbc"), Exception);
  EXPECT_FALSE(c.Connected());
}

TEST(UniConnection, EncryptedConnectByOptions) {
  TTempDir dir;
  const std::string path = dir.File("enc.db");
  test::MakeCipherDb(path, "pw", "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 3;", "create table t(x);");
  TUniConnection c;
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("EncryptionKey", "pw");
  // No algorithm is SQLCipher 4, which this file is not.
  EXPECT_EQ(ConnectError(c), "file is not a database");
  c.SpecificOptions().SetValue("EncryptionAlgorithm", "leTripleDES");
  EXPECT_EQ(ConnectError(c), "file is not a database");
  for (const char* algorithm : {"leBlowfish", "sqlcipher3", "SQLCIPHER3"}) {
    c.SpecificOptions().SetValue("EncryptionAlgorithm", algorithm);
    EXPECT_EQ(ConnectError(c), "(connected)") << algorithm;
    c.Disconnect();
  }
  c.SpecificOptions().SetValue("EncryptionAlgorithm", "leNothing");
  EXPECT_EQ(ConnectError(c).rfind("Unknown encryption algorithm: leNothing (known: sqlcipher4, ", 0), 0u);
  EXPECT_FALSE(c.Connected());
}

TEST(UniConnection, PlainAndEncryptedConnectionsWorkSideBySide) {
  TTempDir dir;
  const std::string plainPath = dir.File("plain.db");
  const std::string encPath = dir.File("enc.db");
  MakePlainDb(plainPath, "create table p(v); insert into p values ('plain'), ('rows');");
  test::MakeCipherDb(encPath, "pw", "PRAGMA cipher = 'chacha20';",
                     "create table e(v); insert into e values ('secret'), ('rows'), ('here');");

  TUniConnection plain, enc;
  plain.SetDatabase(plainPath);
  enc.SetDatabase(encPath);
  plain.Connect();
  ConnectWithPassword(enc, "pw", "chacha20");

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
      test::MakeCipherDb(path, "pw", test::kSchemeFixtures[0].Settings, "create table t(x); insert into t values (1);");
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
