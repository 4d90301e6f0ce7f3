#include "db/RowEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "db/SqliteApi.h"
#include "db/UniConnection.h"
#include "platform/Error.h"

namespace qb {

namespace {

// Only ASCII letters are lowered; bytes of 0x80 and above pass unchanged, so UTF-8 letters are
// never folded.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive for ASCII only: "ROWID" matches "rowid", but strings of different byte length
// never match.
bool SameNameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Bytes of 0x80 and above count as word characters, so a UTF-8 identifier stays one word.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The bare words of an SQL text, lower-cased: quoted names, literals and
// comments are left out.
std::vector<std::string> BareWords(std::string_view sql) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    // Skips a quoted run up to its closing mark. A doubled closing mark ('' or "") is an escaped
    // one and stays inside the run; brackets have no doubling.
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          if (close != ']' && i + 1 < n && sql[i + 1] == close) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      // Steps past the closing mark; in unclosed text i ends past n and the scan stops. Example:
      // "SELECT a FROM t -- group" gives select, a, from, t.
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // An unclosed block comment swallows the rest of the text.
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (IsWordChar(c)) {
      std::string word;
      while (i < n && IsWordChar(sql[i])) word += LowerAscii(sql[i++]);
      words.push_back(std::move(word));
    } else {
      ++i;
    }
  }
  return words;
}

// What SQLite reports while it compiles a statement.
struct TCompileFacts {
  // SQLite authorizes one SQLITE_SELECT per SELECT it compiles, so a subquery or compound SELECT
  // pushes this above 1.
  int Selects = 0;
  // (schema, table) of every table read.
  std::set<std::pair<std::string, std::string>> Tables;
  // A view (or trigger) through which a table is read.
  std::string View;
};

// For SQLITE_READ, a1 is the table, a3 the database (taken as "main" when absent) and a4 the
// innermost trigger or view. Only the first view seen is kept. Returning SQLITE_OK never denies
// anything; compilation proceeds unchanged.
int CollectFacts(void* data, int action, const char* a1, const char*, const char* a3, const char* a4) {
  auto& facts = *static_cast<TCompileFacts*>(data);
  if (action == SQLITE_SELECT) ++facts.Selects;
  if (action == SQLITE_READ && a1) {
    facts.Tables.emplace(a3 ? a3 : "main", a1);
    if (a4 && *a4 && facts.View.empty()) facts.View = a4;
  }
  return SQLITE_OK;
}

constexpr const char* kSingleSelect = "only the rows of a single SELECT of one table can be edited";

// Prepares one statement with the fact collector installed; the statement
// is empty when SQLite rejects the text (its message in `error`).
TSqliteStatement PrepareWithFacts(sqlite3* db, std::string_view sql, TCompileFacts& facts, std::string& rest,
                                  std::string& error) {
  // The collector is installed only around this prepare. Removing it at once keeps later
  // statements on the connection from writing into `facts`, which is a caller's local.
  sqlite3_set_authorizer(db, &CollectFacts, &facts);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  // The handle is owned before rc is checked, so it is released on every path.
  TSqliteStatement statement(stmt);
  if (rc != SQLITE_OK) {
    error = SqliteMessage(db);
    return TSqliteStatement();
  }
  // `rest` is the text after the first statement; Prepare refuses when it holds anything but
  // blanks.
  rest.assign(tail ? std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail))
                   : std::string_view());
  return statement;
}

// True when the compiled program groups or aggregates rows (aggregate and
// window functions).
bool Aggregates(sqlite3* db, std::string_view sql) {
  // EXPLAIN lists the compiled program with the opcode name in column 1. Any opcode beginning with
  // "Agg" marks aggregate or window work. A text EXPLAIN cannot compile counts as aggregating, so
  // the result stays read-only.
  const std::string text = "EXPLAIN " + std::string(sql);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) return true;
  TSqliteStatement explain(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* op = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (op && std::string_view(op).starts_with("Agg")) return true;
  }
  return false;
}

std::string Text(const unsigned char* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }
std::string Text(const char* text) { return text ? text : std::string(); }

// Only the whole text may be the number, so "12" passes but "12a" fails. from_chars also accepts
// no leading blank or '+', so " 12" and "+12" fail.
bool WholeInteger(std::string_view text, std::int64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// An out-of-range text such as "1e400" sets ec, and isfinite refuses any infinity or NaN that
// parsed.
bool WholeReal(std::string_view text, double& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

// Clearing queryText_ means a caller never opens the rewritten query of a result that is
// read-only.
void TRowEditor::ReadOnly(std::string reason) {
  editable_ = false;
  reason_ = std::move(reason);
  queryText_.clear();
}

// Resetting the whole object first means a failed Prepare keeps nothing from an earlier one.
void TRowEditor::Prepare(TUniConnection& connection, std::string_view sql) {
  *this = TRowEditor();
  sqlite3* db = connection.Handle();
  if (!db) return ReadOnly("there is no connection");
  // The first word must be "select" in any case, followed by a non-word character or the end.
  // "select*" passes; "selected", WITH and VALUES texts are refused.
  const std::string_view text = sql.substr(SkipBlankSql(sql));
  if (text.size() < 6 || !SameNameAscii(text.substr(0, 6), "select") || (text.size() > 6 && IsWordChar(text[6])))
    return ReadOnly(kSingleSelect);

  TCompileFacts facts;
  std::string rest;
  std::string error;
  TSqliteStatement original = PrepareWithFacts(db, text, facts, rest, error);
  // SQLite's compile message becomes the read-only reason.
  if (!original) return ReadOnly(error);
  if (!IsBlankSql(rest)) return ReadOnly(kSingleSelect);
  // A statement that writes is not read-only, and one that yields no columns has nothing to edit.
  if (!sqlite3_stmt_readonly(original.Get()) || sqlite3_column_count(original.Get()) == 0)
    return ReadOnly(kSingleSelect);
  if (!facts.View.empty())
    return ReadOnly("the result comes from the view \"" + facts.View + "\"");
  if (facts.Tables.size() > 1) {
    std::string names;
    // Names come from the set, ordered by (schema, table), so the message lists them in that
    // order.
    for (const auto& [schema, table] : facts.Tables) names += (names.empty() ? "" : ", ") + table;
    return ReadOnly("the result joins several tables (" + names + ")");
  }
  // Bare words are used so that "group" or "distinct" inside a quoted name, a literal or a comment
  // does not count. Aggregates catches aggregate functions used without GROUP BY.
  const std::vector<std::string> words = BareWords(text);
  const bool grouped = std::any_of(words.begin(), words.end(), [](const std::string& w) {
    return w == "group" || w == "distinct";
  });
  if (grouped || Aggregates(db, text))
    return ReadOnly("the result groups or aggregates rows");
  if (facts.Selects > 1)
    return ReadOnly("the result uses a subquery or a compound SELECT");
  // Reached by a SELECT that reads no table, such as "select 1".
  if (facts.Tables.empty()) return ReadOnly("the result does not come from a table");
  schema_ = facts.Tables.begin()->first;
  table_ = facts.Tables.begin()->second;

  // The table must be an ordinary table with a rowid.
  {
    sqlite3_stmt* stmt = nullptr;
    const char* list = "select type, wr from pragma_table_list where schema = ?1 and name = ?2";
    if (sqlite3_prepare_v2(db, list, -1, &stmt, nullptr) != SQLITE_OK) return ReadOnly(SqliteMessage(db));
    TSqliteStatement tableList(stmt);
    sqlite3_bind_text(stmt, 1, schema_.data(), static_cast<int>(schema_.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, table_.data(), static_cast<int>(table_.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_ROW) return ReadOnly("the table \"" + table_ + "\" is not found");
    if (Text(sqlite3_column_text(stmt, 0)) != "table")
      return ReadOnly("\"" + table_ + "\" is a " + Text(sqlite3_column_text(stmt, 0)) + " table");
    if (sqlite3_column_int(stmt, 1) != 0)
      return ReadOnly("the table \"" + table_ + "\" has no rowid (WITHOUT ROWID)");
  }
  // A column may take one of the rowid's names.
  {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    const char* info = "select name from pragma_table_xinfo(?2, ?1)";
    if (sqlite3_prepare_v2(db, info, -1, &stmt, nullptr) != SQLITE_OK) return ReadOnly(SqliteMessage(db));
    TSqliteStatement columns(stmt);
    sqlite3_bind_text(stmt, 1, schema_.data(), static_cast<int>(schema_.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, table_.data(), static_cast<int>(table_.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) names.push_back(Text(sqlite3_column_text(stmt, 0)));
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
      if (std::none_of(names.begin(), names.end(), [candidate](const std::string& name) {
            return SameNameAscii(name, candidate);
          })) {
        rowIdName_ = candidate;
        break;
      }
    }
    if (rowIdName_.empty())
      return ReadOnly("the columns of \"" + table_ + "\" take every name of its rowid");
  }

  // The same SELECT with the rowid first. With more than one table or a
  // subquery in FROM SQLite has no rowid to give, so the checks below also
  // confirm what the ones above found.
  std::string withRowId(sql.substr(0, static_cast<std::size_t>(text.data() - sql.data()) + 6));
  // The text up to and including "select" is kept and the alias inserted after it, so "SELECT a
  // FROM t" becomes "SELECT rowid, a FROM t".
  withRowId += " " + rowIdName_ + ",";
  withRowId += text.substr(6);
  TCompileFacts again;
  // The rewrite must read the same tables through no view, and have exactly one more column. Its
  // column 0 must originate in the chosen schema and table; the origin name is null when it is not
  // a table column.
  TSqliteStatement rewritten = PrepareWithFacts(db, withRowId, again, rest, error);
  const int count = sqlite3_column_count(original.Get());
  if (!rewritten || again.Selects != 1 || again.Tables != facts.Tables || !again.View.empty() ||
      sqlite3_column_count(rewritten.Get()) != count + 1 ||
      Text(sqlite3_column_database_name(rewritten.Get(), 0)) != schema_ ||
      Text(sqlite3_column_table_name(rewritten.Get(), 0)) != table_ ||
      !sqlite3_column_origin_name(rewritten.Get(), 0))
    return ReadOnly("the rows of the result cannot be told apart by the rowid of \"" + table_ + "\"");
  // Columns are read from 1 to skip the rowid. A column from another origin keeps only its Title,
  // so ColumnEditable refuses it as computed.
  for (int i = 1; i <= count; ++i) {
    TColumn column;
    column.Title = Text(sqlite3_column_name(rewritten.Get(), i));
    if (Text(sqlite3_column_database_name(rewritten.Get(), i)) == schema_ &&
        Text(sqlite3_column_table_name(rewritten.Get(), i)) == table_) {
      column.Name = Text(sqlite3_column_origin_name(rewritten.Get(), i));
      column.DeclType = Text(sqlite3_column_decltype(rewritten.Get(), i));
    }
    columns_.push_back(std::move(column));
  }
  queryText_ = std::move(withRowId);
  editable_ = true;
}

// `column` indexes the original result (0-based), which is columns_ without the rowid.
bool TRowEditor::ColumnEditable(int column) const {
  return editable_ && column >= 0 && column < static_cast<int>(columns_.size()) &&
         !columns_[static_cast<std::size_t>(column)].Name.empty();
}

std::string TRowEditor::ColumnReason(int column) const {
  if (!editable_) return reason_;
  if (ColumnEditable(column)) return {};
  // An out-of-range column index gives an empty title in the message.
  const std::string title =
      column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)].Title : "";
  return "the column \"" + title + "\" is computed, not a column of \"" + table_ + "\"";
}

TRowUpdate TRowEditor::Update(TUniConnection& connection, int column, std::int64_t rowId, std::string_view text,
                              TValueType oldType) const {
  // Any precondition that fails raises the same text ColumnReason gives.
  if (!ColumnEditable(column)) throw Exception(ColumnReason(column));
  sqlite3* db = connection.Handle();
  if (!db) throw Exception("The connection is closed.");
  const TColumn& target = columns_[static_cast<std::size_t>(column)];
  TRowUpdate result;
  // An empty edit of a NULL runs no statement: Found is true, Written stays false, and RowId
  // echoes the input.
  if (text.empty() && oldType == TValueType::vtNull) {
    result.Found = true;
    result.RowId = rowId;
    return result;
  }
  // Names are quoted; rowIdName_ is one of three fixed words. RETURNING gives the rowid after the
  // update, which differs from rowId when the edited column is the rowid itself.
  const std::string name = QuoteSqlIdentifier(target.Name);
  const std::string table = QuoteSqlIdentifier(schema_) + "." + QuoteSqlIdentifier(table_);
  const std::string sql =
      "UPDATE " + table + " SET " + name + " = ?1 WHERE " + rowIdName_ + " = ?2 RETURNING " + rowIdName_;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    throw Exception(SqliteMessage(db));
  TSqliteStatement update(stmt);

  // The value by the column's type.
  const TAffinity affinity = AffinityOf(target.DeclType);
  auto bindText = [&] { sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT); };
  // The bind depends on the affinity of the declared type. Text columns take the text as typed.
  // Numeric columns take an empty text as NULL, and otherwise text that SQLite converts itself.
  switch (affinity) {
    case TAffinity::afText:
      bindText();
      break;
    case TAffinity::afInteger:
    case TAffinity::afReal:
    case TAffinity::afNumeric:
      // SQLite stores a text that reads as a number as that number.
      if (text.empty())
        sqlite3_bind_null(stmt, 1);
      else
        bindText();
      break;
    // For a column without affinity, the value keeps the bound type. With an old integer value:
    // "7" binds int64 7, "7.5" a double, and "abc" text. An empty text binds NULL unless the old
    // value was text, which binds an empty text.
    case TAffinity::afBlob: {
      const bool wasNumber = oldType == TValueType::vtInteger || oldType == TValueType::vtFloat;
      std::int64_t integer = 0;
      double real = 0;
      if (text.empty() && oldType != TValueType::vtText)
        sqlite3_bind_null(stmt, 1);
      else if (wasNumber && WholeInteger(text, integer))
        sqlite3_bind_int64(stmt, 1, integer);
      else if (wasNumber && WholeReal(text, real))
        sqlite3_bind_double(stmt, 1, real);
      else
        bindText();
      break;
    }
  }
  sqlite3_bind_int64(stmt, 2, rowId);

  int rc = sqlite3_step(stmt);
  // No returned row means no row had that rowid: Found stays false and nothing was written.
  if (rc == SQLITE_DONE) return result;
  if (rc != SQLITE_ROW) throw Exception(SqliteMessage(db));
  result.Found = true;
  result.Written = true;
  result.RowId = sqlite3_column_int64(stmt, 0);
  // The statement runs to its end, so its change is complete.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  // Stepping to the end lets an error that surfaces after the first returned row still raise.
  if (rc != SQLITE_DONE) throw Exception(SqliteMessage(db));
  update.Reset();

  // The row as the table holds it now, triggers' changes included, in every
  // column of the result that is a column of the table (the same column may
  // be shown twice).
  std::string select;
  // Only table columns are selected, in result order, and a column shown twice is listed twice.
  // `at` walks these while `i` walks the result.
  for (const TColumn& each : columns_)
    if (!each.Name.empty()) select += (select.empty() ? "" : ", ") + QuoteSqlIdentifier(each.Name);
  // The re-read uses the rowid RETURNING gave, so it finds the row even after its rowid changed.
  const std::string reread = "SELECT " + select + " FROM " + table + " WHERE " + rowIdName_ + " = ?1";
  if (sqlite3_prepare_v2(db, reread.c_str(), static_cast<int>(reread.size()), &stmt, nullptr) != SQLITE_OK)
    throw Exception(SqliteMessage(db));
  TSqliteStatement row(stmt);
  sqlite3_bind_int64(stmt, 1, result.RowId);
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) {
    // A trigger removed the row: the edited value as the update stored it
    // is not known; the cell shows the typed text.
    return result;
  }
  if (rc != SQLITE_ROW) throw Exception(SqliteMessage(db));
  // Row has one slot per result column; computed columns stay empty (nullopt).
  result.Row.resize(columns_.size());
  int at = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].Name.empty()) continue;
    TStoredValue value;
    // SQLite's type code is used directly as a TValueType.
    value.Type = static_cast<TValueType>(sqlite3_column_type(stmt, at));
    switch (value.Type) {
      case TValueType::vtNull:
        break;
      case TValueType::vtInteger:
        value.Integer = sqlite3_column_int64(stmt, at);
        break;
      case TValueType::vtFloat:
        value.Real = sqlite3_column_double(stmt, at);
        break;
      case TValueType::vtText:
      case TValueType::vtBlob: {
        // The pointer is fetched in the form matching the type before sqlite3_column_bytes gives
        // its length. A null pointer, as for a zero-length blob, leaves Bytes empty.
        const void* bytes = value.Type == TValueType::vtText ? static_cast<const void*>(sqlite3_column_text(stmt, at))
                                                             : sqlite3_column_blob(stmt, at);
        const int size = sqlite3_column_bytes(stmt, at);
        if (bytes) value.Bytes.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
        break;
      }
    }
    // `at` advances only for selected columns, keeping it aligned with the re-read statement.
    ++at;
    result.Row[i] = std::move(value);
  }
  // The edited column has a Name, so its slot was filled by the loop above.
  result.Value = *result.Row[static_cast<std::size_t>(column)];
  return result;
}

}  // namespace qb
