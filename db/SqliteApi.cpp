#include "db/SqliteApi.h"

#include <dlfcn.h>

#include "platform/Error.h"

namespace qb {

namespace {

TSqliteApi MakeSystemApi() {
  TSqliteApi a;
  a.LibraryName = "SQLite";
  a.open_v2 = &sqlite3_open_v2;
  a.close_v2 = &sqlite3_close_v2;
  a.errmsg = &sqlite3_errmsg;
  a.extended_result_codes = &sqlite3_extended_result_codes;
  a.libversion = &sqlite3_libversion;
  a.libversion_number = &sqlite3_libversion_number;
  a.prepare_v2 = &sqlite3_prepare_v2;
  a.step = &sqlite3_step;
  a.reset = &sqlite3_reset;
  a.finalize = &sqlite3_finalize;
  a.complete = &sqlite3_complete;
  a.changes = &sqlite3_changes;
  a.total_changes = &sqlite3_total_changes;
  a.interrupt = &sqlite3_interrupt;
  a.column_count = &sqlite3_column_count;
  a.column_name = &sqlite3_column_name;
  a.column_decltype = &sqlite3_column_decltype;
  a.column_type = &sqlite3_column_type;
  a.column_int64 = &sqlite3_column_int64;
  a.column_double = &sqlite3_column_double;
  a.column_text = &sqlite3_column_text;
  a.column_blob = &sqlite3_column_blob;
  a.column_bytes = &sqlite3_column_bytes;
  a.bind_parameter_count = &sqlite3_bind_parameter_count;
  a.bind_null = &sqlite3_bind_null;
  a.bind_int64 = &sqlite3_bind_int64;
  a.bind_double = &sqlite3_bind_double;
  a.bind_text = &sqlite3_bind_text;
  a.bind_blob = &sqlite3_bind_blob;
  a.VersionNumber = sqlite3_libversion_number();
  return a;
}

// Result of the one attempt to load SQLCipher.
struct TCipherLoad {
  TSqliteApi Api;
  std::string Error;  // empty when loaded
};

template <typename F>
bool Resolve(void* handle, const char* name, F& target, std::string& missing) {
  void* p = dlsym(handle, name);
  if (!p) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return false;
  }
  target = reinterpret_cast<F>(p);
  return true;
}

// Reads PRAGMA cipher_version on a private in-memory connection.
std::string ReadCipherVersion(const TSqliteApi& api) {
  sqlite3* db = nullptr;
  std::string version;
  if (api.open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (api.prepare_v2(db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK && stmt) {
      if (api.step(stmt) == SQLITE_ROW) {
        const unsigned char* text = api.column_text(stmt, 0);
        if (text) version = reinterpret_cast<const char*>(text);
      }
      api.finalize(stmt);
    }
  }
  if (db) api.close_v2(db);
  return version;
}

TCipherLoad LoadCipher() {
  TCipherLoad load;
  TSqliteApi& a = load.Api;
  a.LibraryName = kSqlCipherLibrary;
  // Local and deep-bound: SQLCipher's SQLite must not take the place of the
  // system SQLite's symbols, nor the other way round (see the header). The
  // handle stays open for the life of the process.
  void* handle = dlopen(kSqlCipherLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
  if (!handle) {
    const char* why = dlerror();
    load.Error = std::string("Cannot load the SQLCipher library ") + kSqlCipherLibrary + ": " +
                 (why ? why : "unknown error");
    return load;
  }
  std::string missing;
  Resolve(handle, "sqlite3_open_v2", a.open_v2, missing);
  Resolve(handle, "sqlite3_close_v2", a.close_v2, missing);
  Resolve(handle, "sqlite3_errmsg", a.errmsg, missing);
  Resolve(handle, "sqlite3_extended_result_codes", a.extended_result_codes, missing);
  Resolve(handle, "sqlite3_libversion", a.libversion, missing);
  Resolve(handle, "sqlite3_libversion_number", a.libversion_number, missing);
  Resolve(handle, "sqlite3_prepare_v2", a.prepare_v2, missing);
  Resolve(handle, "sqlite3_step", a.step, missing);
  Resolve(handle, "sqlite3_reset", a.reset, missing);
  Resolve(handle, "sqlite3_finalize", a.finalize, missing);
  Resolve(handle, "sqlite3_complete", a.complete, missing);
  Resolve(handle, "sqlite3_changes", a.changes, missing);
  Resolve(handle, "sqlite3_total_changes", a.total_changes, missing);
  Resolve(handle, "sqlite3_interrupt", a.interrupt, missing);
  Resolve(handle, "sqlite3_column_count", a.column_count, missing);
  Resolve(handle, "sqlite3_column_name", a.column_name, missing);
  Resolve(handle, "sqlite3_column_decltype", a.column_decltype, missing);
  Resolve(handle, "sqlite3_column_type", a.column_type, missing);
  Resolve(handle, "sqlite3_column_int64", a.column_int64, missing);
  Resolve(handle, "sqlite3_column_double", a.column_double, missing);
  Resolve(handle, "sqlite3_column_text", a.column_text, missing);
  Resolve(handle, "sqlite3_column_blob", a.column_blob, missing);
  Resolve(handle, "sqlite3_column_bytes", a.column_bytes, missing);
  Resolve(handle, "sqlite3_bind_parameter_count", a.bind_parameter_count, missing);
  Resolve(handle, "sqlite3_bind_null", a.bind_null, missing);
  Resolve(handle, "sqlite3_bind_int64", a.bind_int64, missing);
  Resolve(handle, "sqlite3_bind_double", a.bind_double, missing);
  Resolve(handle, "sqlite3_bind_text", a.bind_text, missing);
  Resolve(handle, "sqlite3_bind_blob", a.bind_blob, missing);
  Resolve(handle, "sqlite3_key", a.key, missing);
  if (!missing.empty()) {
    load.Error = std::string("Cannot use the SQLCipher library ") + kSqlCipherLibrary +
                 ": missing " + missing;
    return load;
  }
  a.VersionNumber = a.libversion_number();
  a.CipherVersion = ReadCipherVersion(a);
  a.CipherMajor = 0;
  for (char c : a.CipherVersion) {
    if (c < '0' || c > '9') break;
    a.CipherMajor = a.CipherMajor * 10 + (c - '0');
  }
  return load;
}

const TCipherLoad& CipherLoad() {
  static const TCipherLoad load = LoadCipher();
  return load;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// True when the text ends inside a "/*" comment that is never closed (SQLite
// accepts that at the end of a statement).
bool EndsInOpenBlockComment(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = text.find(close, i + 1);
      if (end == std::string_view::npos) return false;
      i = end + 1;  // a doubled quote reads as two quoted runs: same result
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      const std::size_t eol = text.find('\n', i + 2);
      if (eol == std::string_view::npos) return false;
      i = eol + 1;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return true;
      i = end + 2;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace

const TSqliteApi& SystemSqliteApi() {
  static const TSqliteApi api = MakeSystemApi();
  return api;
}

const TSqliteApi& SqlCipherApi() {
  const TCipherLoad& load = CipherLoad();
  if (!load.Error.empty()) throw Exception(load.Error);
  return load.Api;
}

std::string SqliteMessage(const TSqliteApi& api, sqlite3* db) {
  const char* text = db ? api.errmsg(db) : nullptr;
  return text ? std::string(text) : std::string("out of memory");
}

TPreparedPiece PrepareNext(const TSqliteApi& api, sqlite3* db, std::string_view rest) {
  TPreparedPiece piece;
  while (!rest.empty()) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // A text never reaches 2 GiB here; the length keeps SQLite from reading
    // past the view.
    int rc = api.prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
      if (stmt) api.finalize(stmt);
      throw Exception(SqliteMessage(api, db));
    }
    const std::size_t used = tail ? static_cast<std::size_t>(tail - rest.data()) : rest.size();
    piece.Text = rest.substr(0, used);
    rest.remove_prefix(used);
    if (stmt) {
      piece.Statement = TSqliteStatement(&api, stmt);
      piece.Rest = rest;
      return piece;
    }
    if (used == 0) break;  // nothing consumed: nothing left to run
  }
  piece.Text = {};
  piece.Rest = {};
  return piece;
}

std::size_t SkipBlankSql(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\0') return n;  // SQLite reads no further either
    if (IsBlank(c) || c == ';') {
      ++i;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      const std::size_t eol = text.find('\n', i + 2);
      if (eol == std::string_view::npos) return n;
      i = eol + 1;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return n;
      i = end + 2;
    } else {
      return i;
    }
  }
  return n;
}

bool IsBlankSql(std::string_view text) { return SkipBlankSql(text) == text.size(); }

std::size_t StatementLength(const TSqliteApi& api, std::string_view text) {
  std::string prefix;
  for (std::size_t pos = text.find(';'); pos != std::string_view::npos; pos = text.find(';', pos + 1)) {
    prefix.assign(text.data(), pos + 1);
    if (api.complete(prefix.c_str())) return pos + 1;
  }
  return text.size();
}

std::string_view StatementForDisplay(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == ';')) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string CountSql(std::string_view statement) {
  // Empty statements SQLite skipped in front of this one belong to its text.
  statement.remove_prefix(SkipBlankSql(statement));
  while (!statement.empty() && (IsBlank(statement.back()) || statement.back() == ';'))
    statement.remove_suffix(1);
  std::string sql;
  sql.reserve(statement.size() + 32);
  sql += "select count(1) from (";
  sql += statement;
  if (EndsInOpenBlockComment(statement)) sql += "*/";
  sql += "\n) a";
  return sql;
}

std::string QuoteSqlLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string QuoteSqlIdentifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace qb
