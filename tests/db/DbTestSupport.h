#pragma once
// Fixtures shared by the database tests: plain databases made through the
// layer itself; encrypted ones made with the engine directly, the way another
// program on the same engine writes them: the cipher's own settings as
// pragmas, then the key.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db/UniConnection.h"
#include "tests/common/TestEnv.h"

namespace qb::test {

// Creates a plain database at `path` and runs `sql` in it.
inline void MakePlainDb(const std::string& path, const std::string& sql) {
  TUniConnection c;
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.Connect();
  c.ExecSQL(sql);
}

// The settings another program gives the engine to write a file of each
// scheme, and the logon attempt that opens such a file.
struct TSchemeFixture {
  const char* Scheme;    // the scheme's name, as "sqlite_cipher" takes it
  const char* Attempt;   // the attempt that opens it ("EncryptionAlgorithm")
  const char* Settings;  // pragmas run before the key
};

inline constexpr TSchemeFixture kSchemeFixtures[] = {
    {"sqlcipher4", "leTripleDES", "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 4;"},
    {"sqlcipher3", "leBlowfish", "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 3;"},
    {"aes128cbc", "leAES128", "PRAGMA cipher = 'aes128cbc';"},
    {"sqlcipher2", "leAES192", "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 2;"},
    {"aes256cbc", "leAES256", "PRAGMA cipher = 'aes256cbc';"},
    {"chacha20", "leCast128", "PRAGMA cipher = 'chacha20';"},
    {"rc4", "leRC4", "PRAGMA cipher = 'rc4';"},
    {"sqlcipher1", "sqlcipher1", "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 1;"},
    {"ascon128", "ascon128", "PRAGMA cipher = 'ascon128';"},
    {"aegis", "aegis", "PRAGMA cipher = 'aegis';"},
};

// Opens `path` with the engine (created when missing), runs `settings`, gives
// the key as bytes (none when empty), then runs `sql`. Returns the rows of
// `sql` as "a|b\n" lines, or "error: " + SQLite's message.
inline std::string RunOnEngine(const std::string& path, const std::string& password, const std::string& settings,
                               const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  auto fail = [&](const char* what) {
    out = std::string("error: ") + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return out;
  };
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return fail("open");
  if (!settings.empty() && sqlite3_exec(db, settings.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("settings");
  if (!password.empty() && sqlite3_key(db, password.data(), static_cast<int>(password.size())) != SQLITE_OK)
    return fail("key");
  auto onRow = [](void* target, int count, char** values, char**) {
    std::string& text = *static_cast<std::string*>(target);
    for (int i = 0; i < count; ++i) text += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
    text += "\n";
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), onRow, &out, nullptr) != SQLITE_OK) return fail("sql");
  sqlite3_close_v2(db);
  return out;
}

// Creates an encrypted database: `settings` (the scheme's pragmas), the key,
// then `sql`.
inline void MakeCipherDb(const std::string& path, const std::string& password, const std::string& settings,
                         const std::string& sql) {
  const std::string result = RunOnEngine(path, password, settings, sql);
  ASSERT_EQ(result.rfind("error: ", 0), std::string::npos) << result;
}

}  // namespace qb::test
