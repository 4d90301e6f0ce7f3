#include "db/SqliteApi.h"

#include "platform/Error.h"

namespace qb {

namespace {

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

std::string SqliteMessage(sqlite3* db) {
  const char* text = db ? sqlite3_errmsg(db) : nullptr;
  return text ? std::string(text) : std::string("out of memory");
}

TPreparedPiece PrepareNext(sqlite3* db, std::string_view rest) {
  TPreparedPiece piece;
  while (!rest.empty()) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // A text never reaches 2 GiB here; the length keeps SQLite from reading
    // past the view.
    int rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
      if (stmt) sqlite3_finalize(stmt);
      throw Exception(SqliteMessage(db));
    }
    const std::size_t used = tail ? static_cast<std::size_t>(tail - rest.data()) : rest.size();
    piece.Text = rest.substr(0, used);
    rest.remove_prefix(used);
    if (stmt) {
      piece.Statement = TSqliteStatement(stmt);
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

std::size_t StatementLength(std::string_view text) {
  std::string prefix;
  for (std::size_t pos = text.find(';'); pos != std::string_view::npos; pos = text.find(';', pos + 1)) {
    prefix.assign(text.data(), pos + 1);
    if (sqlite3_complete(prefix.c_str())) return pos + 1;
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
