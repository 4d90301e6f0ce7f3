#pragma once
// Helpers over the SQLite C API for the connection layer. The engine is
// SQLite3 Multiple Ciphers, compiled into the program: one SQLite for plain
// and encrypted database files (see db/UniConnection.h for the encryption).

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

// Prepared statement owned by its holder.
class TSqliteStatement {
public:
  TSqliteStatement() = default;
  explicit TSqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~TSqliteStatement() { Reset(); }
  TSqliteStatement(TSqliteStatement&& other) noexcept : stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  TSqliteStatement& operator=(TSqliteStatement&& other) noexcept {
    if (this != &other) {
      Reset();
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
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }

private:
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
TPreparedPiece PrepareNext(sqlite3* db, std::string_view rest);

// True when the text holds nothing to run: only blanks, semicolons and
// comments ("--" to the end of the line, "/* */", an unterminated "/*").
bool IsBlankSql(std::string_view text);
// Length of the blanks, semicolons and comments at the start of the text.
std::size_t SkipBlankSql(std::string_view text);

// Length of the first statement of `text` according to SQLite's own
// statement-completeness rules (quotes, comments, trigger bodies): up to and
// including the first ";" that completes a statement, else the whole text.
// Used to step over a statement that failed to prepare.
std::size_t StatementLength(std::string_view text);

// Statement text for reports: leading blanks and semicolons, trailing blanks
// and one trailing ";" removed.
std::string_view StatementForDisplay(std::string_view text);

// "select count(1) from (" + statement + "\n) a": leading blanks, semicolons
// and comments and trailing semicolons and blanks are removed first, an
// unterminated "/*" comment is closed, and the inner text ends with a line
// break, so a statement ending in ";" or in a "--" comment still counts.
std::string CountSql(std::string_view statement);

// SQL identifier quoting (quotes doubled), for the few names that cannot be
// bound (schema names).
std::string QuoteSqlIdentifier(std::string_view name);

// The message of the last failure on a connection.
std::string SqliteMessage(sqlite3* db);

}  // namespace qb
