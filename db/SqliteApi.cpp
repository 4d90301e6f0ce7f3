#include "db/SqliteApi.h"

#include "platform/Error.h"
#include "platform/Utf8.h"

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

namespace {

// The tokens and states of SQLite's statement-completeness rules
// (sqlite3_complete), which tell where a statement ends: at a ";" outside
// quotes, brackets and comments, and in a CREATE TRIGGER only at the ";"
// after its END.
enum TCompleteToken { tkSemi, tkBlank, tkOther, tkExplain, tkCreate, tkTemp, tkTrigger, tkEnd };

constexpr unsigned char kCompleteTransitions[8][8] = {
    //              Semi Blank Other Explain Create Temp Trigger End
    /* 0 invalid */ {1, 0, 2, 3, 4, 2, 2, 2},
    /* 1 start   */ {1, 1, 2, 3, 4, 2, 2, 2},
    /* 2 normal  */ {1, 2, 2, 2, 2, 2, 2, 2},
    /* 3 explain */ {1, 3, 3, 2, 4, 2, 2, 2},
    /* 4 create  */ {1, 4, 2, 2, 2, 4, 5, 2},
    /* 5 trigger */ {6, 5, 5, 5, 5, 5, 5, 5},
    /* 6 semi    */ {6, 6, 5, 5, 5, 5, 5, 7},
    /* 7 end     */ {1, 7, 5, 5, 5, 5, 5, 5},
};

// A character of an unquoted name or keyword, as SQLite's tokenizer has it.
bool IsSqlNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

TCompleteToken KeywordToken(std::string_view word) {
  if (SameTextAscii(word, "create")) return tkCreate;
  if (SameTextAscii(word, "trigger")) return tkTrigger;
  if (SameTextAscii(word, "temp") || SameTextAscii(word, "temporary")) return tkTemp;
  if (SameTextAscii(word, "end")) return tkEnd;
  if (SameTextAscii(word, "explain")) return tkExplain;
  return tkOther;
}

}  // namespace

std::size_t StatementLength(std::string_view text) {
  // One pass of the rules sqlite3_complete applies to a whole text: the first
  // ";" after which they find a complete statement ends the first one. (Asking
  // sqlite3_complete about every prefix that ends in ";" gives the same answer
  // in time that grows with the square of the text.) Like SQLite, the text
  // ends at a NUL byte.
  const std::string_view scan = text.substr(0, text.find('\0'));
  const std::size_t size = scan.size();
  unsigned char state = 0;
  for (std::size_t i = 0; i < size; ++i) {
    TCompleteToken token = tkOther;
    const char c = scan[i];
    switch (c) {
      case ';':
        token = tkSemi;
        break;
      case ' ':
      case '\r':
      case '\t':
      case '\n':
      case '\f':
        token = tkBlank;
        break;
      case '/':
        if (i + 1 < size && scan[i + 1] == '*') {
          const std::size_t close = scan.find("*/", i + 2);
          if (close == std::string_view::npos) return text.size();
          i = close + 1;
          token = tkBlank;
        }
        break;
      case '-':
        if (i + 1 < size && scan[i + 1] == '-') {
          const std::size_t lf = scan.find('\n', i + 2);
          if (lf == std::string_view::npos) return text.size();
          i = lf;
          token = tkBlank;
        }
        break;
      case '[': {
        const std::size_t close = scan.find(']', i + 1);
        if (close == std::string_view::npos) return text.size();
        i = close;
        break;
      }
      case '`':
      case '"':
      case '\'': {
        const std::size_t close = scan.find(c, i + 1);
        if (close == std::string_view::npos) return text.size();
        i = close;
        break;
      }
      default:
        if (IsSqlNameChar(c)) {
          std::size_t end = i + 1;
          while (end < size && IsSqlNameChar(scan[end])) ++end;
          token = KeywordToken(scan.substr(i, end - i));
          i = end - 1;
        }
        break;
    }
    state = kCompleteTransitions[state][token];
    if (token == tkSemi && state == 1) return i + 1;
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
