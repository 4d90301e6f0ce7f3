#include "db/DBFileInfo.h"

#include <filesystem>
#include <system_error>

#include "db/SqliteApi.h"
#include "db/UniConnection.h"
#include "platform/Error.h"

namespace qb {

namespace {

// The first value of the first row of `sql`, as text ("" without a row).
std::string FirstValue(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw Exception(SqliteMessage(db));
  TSqliteStatement statement(stmt);
  const int rc = sqlite3_step(stmt);
  // A statement with no row gives empty text, which Number turns into 0; any code other than a row
  // is an error.
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) throw Exception(SqliteMessage(db));
  const unsigned char* text = sqlite3_column_text(stmt, 0);
  // A NULL value gives a null pointer from sqlite3_column_text, which is read as empty text.
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

std::int64_t Number(const std::string& text) {
  try {
    // Empty or non-numeric text yields 0 instead of raising: stoll throws on "abc" or on
    // out-of-range text and the catch returns 0, while "4096" gives 4096.
    return text.empty() ? 0 : std::stoll(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::string CipherSchemeDescription(TCipherScheme scheme) {
  const char* name = "";
  // Each listed scheme maps to its readable name; a value outside the switch keeps the empty name
  // and gives only " (" + CipherSchemeName + ")".
  switch (scheme) {
    case TCipherScheme::csSqlCipher4: name = "SQLCipher 4"; break;
    case TCipherScheme::csSqlCipher3: name = "SQLCipher 3"; break;
    case TCipherScheme::csSqlCipher2: name = "SQLCipher 2"; break;
    case TCipherScheme::csSqlCipher1: name = "SQLCipher 1"; break;
    case TCipherScheme::csAes128Cbc: name = "AES-128 CBC"; break;
    case TCipherScheme::csAes256Cbc: name = "AES-256 CBC"; break;
    case TCipherScheme::csChaCha20: name = "ChaCha20-Poly1305"; break;
    case TCipherScheme::csRc4: name = "RC4"; break;
    case TCipherScheme::csAscon128: name = "Ascon-128"; break;
    case TCipherScheme::csAegis: name = "AEGIS-256"; break;
  }
  return std::string(name) + " (" + CipherSchemeName(scheme) + ")";
}

TDBFileInfo ReadDBFileInfo(TUniConnection& connection) {
  sqlite3* db = connection.Handle();
  // Checked first because every later call needs the handle.
  if (!db) throw Exception("The database is not open.");
  TDBFileInfo info;
  const char* file = sqlite3_db_filename(db, "main");
  // sqlite3_db_filename gives an empty text for an in-memory or temporary database, so the
  // connection's own database name is used then.
  info.File = file && *file ? file : connection.Database();
  // The error_code overload of file_size does not throw: a missing or unreadable file gives a size
  // of 0.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(info.File, error);
  info.Size = error ? 0 : size;
  info.PageSize = Number(FirstValue(db, "PRAGMA main.page_size"));
  info.PageCount = Number(FirstValue(db, "PRAGMA main.page_count"));
  info.JournalMode = FirstValue(db, "PRAGMA main.journal_mode");
  info.Encoding = FirstValue(db, "PRAGMA encoding");
  info.Encryption = connection.Encrypted() ? CipherSchemeDescription(connection.Scheme()) : "none";
  sqlite3_stmt* stmt = nullptr;
  // The backslash escape makes '_' literal in LIKE, so only names starting "sqlite_" are skipped;
  // unescaped, '_' would match any character and also drop a name like "sqliteX".
  const char* objects =
      "select type, count(*) from main.sqlite_schema where name not like 'sqlite\\_%' escape '\\' group by type";
  if (sqlite3_prepare_v2(db, objects, -1, &stmt, nullptr) != SQLITE_OK) throw Exception(SqliteMessage(db));
  TSqliteStatement statement(stmt);
  int rc;
  // Each row is one object type with its count; a type with no objects, or one not matched below,
  // leaves its counter at 0.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* type = sqlite3_column_text(stmt, 0);
    const std::string_view kind = type ? reinterpret_cast<const char*>(type) : "";
    const std::int64_t count = sqlite3_column_int64(stmt, 1);
    if (kind == "table") info.Tables = count;
    else if (kind == "view") info.Views = count;
    else if (kind == "index") info.Indexes = count;
    else if (kind == "trigger") info.Triggers = count;
  }
  // The loop ends on any non-row code, and only DONE means every row was read.
  if (rc != SQLITE_DONE) throw Exception(SqliteMessage(db));
  info.SqliteVersion = sqlite3_libversion();
  return info;
}

std::string DBFileInfoText(const TDBFileInfo& info) {
  const std::string crlf = "\r\n";
  // Lines are separated by CR LF, with no line break after the last one.
  return "File: " + info.File + crlf + "File Size: " + std::to_string(info.Size) + " bytes" + crlf +
         "Page Size: " + std::to_string(info.PageSize) + " bytes" + crlf +
         "Page Count: " + std::to_string(info.PageCount) + crlf + "Journal Mode: " + info.JournalMode + crlf +
         "Text Encoding: " + info.Encoding + crlf + "Encryption: " + info.Encryption + crlf +
         "Tables: " + std::to_string(info.Tables) + crlf + "Views: " + std::to_string(info.Views) + crlf +
         "Indexes: " + std::to_string(info.Indexes) + crlf + "Triggers: " + std::to_string(info.Triggers) + crlf +
         "SQLite Version: " + info.SqliteVersion;
}

}  // namespace qb
