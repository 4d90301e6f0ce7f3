#pragma once
// The SQLite C calls the connection layer uses, gathered in one table of
// function pointers so that the same code drives two engines:
//
//  - the system SQLite, linked normally, for plain database files;
//  - SQLCipher ("libsqlcipher.so.0"), for encrypted files. SQLCipher carries
//    its own, older SQLite under the very same symbol names. It is loaded
//    lazily and once with dlopen(RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND): its
//    symbols stay out of the global scope (the system SQLite keeps its own),
//    and its internal references bind to its own definitions first. Its calls
//    are reached only through this table; memory and handles of one engine
//    are never passed to the other.
//
//    A separate link namespace (dlmopen with LM_ID_NEWLM) is not used: it
//    brings a second C library whose thread-specific keys share the thread's
//    slots with the first one's, so the OpenSSL inside SQLCipher reads another
//    library's thread data as its own and crashes at the first key derivation
//    of a process that already uses thread-specific data.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

struct TSqliteApi {
  // What this engine is, for messages: "SQLite" or the SQLCipher library name.
  const char* LibraryName = "";
  // Version of the SQLite inside (sqlite3_libversion_number), e.g. 3040001.
  int VersionNumber = 0;
  // SQLCipher's own version ("3.4.1") and its major number; empty and 0 for
  // the system SQLite.
  std::string CipherVersion;
  int CipherMajor = 0;

  decltype(&sqlite3_open_v2) open_v2 = nullptr;
  decltype(&sqlite3_close_v2) close_v2 = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
  decltype(&sqlite3_extended_result_codes) extended_result_codes = nullptr;
  decltype(&sqlite3_libversion) libversion = nullptr;
  decltype(&sqlite3_libversion_number) libversion_number = nullptr;
  decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_reset) reset = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_complete) complete = nullptr;
  decltype(&sqlite3_changes) changes = nullptr;
  decltype(&sqlite3_total_changes) total_changes = nullptr;
  // Safe to call from another thread while a statement runs on the
  // connection: the running statement ends with SQLITE_INTERRUPT.
  decltype(&sqlite3_interrupt) interrupt = nullptr;
  decltype(&sqlite3_column_count) column_count = nullptr;
  decltype(&sqlite3_column_name) column_name = nullptr;
  decltype(&sqlite3_column_decltype) column_decltype = nullptr;
  decltype(&sqlite3_column_type) column_type = nullptr;
  decltype(&sqlite3_column_int64) column_int64 = nullptr;
  decltype(&sqlite3_column_double) column_double = nullptr;
  decltype(&sqlite3_column_text) column_text = nullptr;
  decltype(&sqlite3_column_blob) column_blob = nullptr;
  decltype(&sqlite3_column_bytes) column_bytes = nullptr;
  decltype(&sqlite3_bind_parameter_count) bind_parameter_count = nullptr;
  decltype(&sqlite3_bind_null) bind_null = nullptr;
  decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&sqlite3_bind_double) bind_double = nullptr;
  decltype(&sqlite3_bind_text) bind_text = nullptr;
  decltype(&sqlite3_bind_blob) bind_blob = nullptr;
  // SQLCipher only (null for the system SQLite): sets the key of a freshly
  // opened connection from raw bytes, so a password never becomes SQL text.
  int (*key)(sqlite3*, const void*, int) = nullptr;

  // True when SQLite's PRAGMA functions (pragma_table_info(?) and friends,
  // SQLite 3.16) can be used with bound arguments.
  bool HasPragmaFunctions() const { return VersionNumber >= 3016000; }
  // True when PRAGMA table_xinfo exists (SQLite 3.26), which also lists
  // generated columns.
  bool HasTableXInfo() const { return VersionNumber >= 3026000; }
};

// The system SQLite.
const TSqliteApi& SystemSqliteApi();

// File name SQLCipher is loaded from.
inline constexpr const char* kSqlCipherLibrary = "libsqlcipher.so.0";

// SQLCipher, loaded on first use. Raises qb::Exception naming the library
// when it cannot be loaded (every later call raises the same message).
const TSqliteApi& SqlCipherApi();

// Prepared statement owned by its holder, finalized through its own engine.
class TSqliteStatement {
public:
  TSqliteStatement() = default;
  TSqliteStatement(const TSqliteApi* api, sqlite3_stmt* stmt) : api_(api), stmt_(stmt) {}
  ~TSqliteStatement() { Reset(); }
  TSqliteStatement(TSqliteStatement&& other) noexcept : api_(other.api_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  TSqliteStatement& operator=(TSqliteStatement&& other) noexcept {
    if (this != &other) {
      Reset();
      api_ = other.api_;
      stmt_ = other.stmt_;
      other.stmt_ = nullptr;
    }
    return *this;
  }
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  sqlite3_stmt* Get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  // Gives the statement up without finalizing it.
  sqlite3_stmt* Release() {
    sqlite3_stmt* s = stmt_;
    stmt_ = nullptr;
    return s;
  }
  void Reset() {
    if (stmt_) api_->finalize(stmt_);
    stmt_ = nullptr;
  }

private:
  const TSqliteApi* api_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// One statement cut from an SQL text by sqlite3_prepare_v2.
struct TPreparedPiece {
  TSqliteStatement Statement;  // empty when the text held no further statement
  std::string_view Text;       // the statement's source text, as cut by SQLite
  std::string_view Rest;       // the text after it
};

// Prepares the next statement of `rest`, skipping empty ones (blanks,
// comments, lone semicolons). Returns an empty statement at the end of the
// text. A text SQLite rejects raises qb::Exception with SQLite's message.
TPreparedPiece PrepareNext(const TSqliteApi& api, sqlite3* db, std::string_view rest);

// True when the text holds nothing to run: only blanks, semicolons and
// comments ("--" to the end of the line, "/* */", an unterminated "/*").
bool IsBlankSql(std::string_view text);
// Length of the blanks, semicolons and comments at the start of the text.
std::size_t SkipBlankSql(std::string_view text);

// Length of the first statement of `text` according to SQLite's own
// statement-completeness rules (quotes, comments, trigger bodies): up to and
// including the first ";" that completes a statement, else the whole text.
// Used to step over a statement that failed to prepare.
std::size_t StatementLength(const TSqliteApi& api, std::string_view text);

// Statement text for reports: leading blanks and semicolons, trailing blanks
// and one trailing ";" removed.
std::string_view StatementForDisplay(std::string_view text);

// "select count(1) from (" + statement + "\n) a": leading blanks, semicolons
// and comments and trailing semicolons and blanks are removed first, an
// unterminated "/*" comment is closed, and the inner text ends with a line
// break, so a statement ending in ";" or in a "--" comment still counts.
std::string CountSql(std::string_view statement);

// SQL literal and identifier quoting (quotes doubled), for the few places
// where a value cannot be bound (PRAGMA arguments on engines without PRAGMA
// functions, schema names).
std::string QuoteSqlLiteral(std::string_view text);
std::string QuoteSqlIdentifier(std::string_view name);

// The message of the last failure on a connection.
std::string SqliteMessage(const TSqliteApi& api, sqlite3* db);

}  // namespace qb
