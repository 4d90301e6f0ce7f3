#include "db/UniMetaData.h"

#include <algorithm>
#include <initializer_list>

#include "db/SqliteApi.h"
#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders names ignoring the case of ASCII letters only, the way "COLLATE NOCASE" orders object
// names, so "abc" sorts before "ABD".
bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

// Copies the text together with its byte count, so an embedded NUL is kept. A NULL column gives
// empty text, so NULL and '' cannot be told apart.
std::string ColumnText(sqlite3_stmt* stmt, int i) {
  const unsigned char* p = sqlite3_column_text(stmt, i);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
           : std::string();
}

// Reads catalogue rows on one connection.
class TCatalogue {
public:
  TCatalogue(sqlite3* db, std::string schema) : db_(db), schema_(std::move(schema)) {}

  const std::string& Schema() const { return schema_; }

  // Runs `sql` with the texts bound to ?1, ?2, ... and hands each row over.
  template <typename F>
  void Rows(const std::string& sql, std::initializer_list<std::string_view> binds, F&& onRow) {
    TPreparedPiece piece = PrepareNext(db_, sql);
    // The text must prepare to exactly one statement. Empty or comment-only text, or any text
    // after the first statement, raises instead of being run.
    if (!piece.Statement || !IsBlankSql(piece.Rest)) throw Exception("Invalid catalogue statement: " + sql);
    sqlite3_stmt* stmt = piece.Statement.Get();
    int position = 1;
    for (std::string_view value : binds) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the caller's text only has
      // to live through this call.
      if (sqlite3_bind_text(stmt, position++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
          SQLITE_OK)
        throw Exception(SqliteMessage(db_));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
    // A step that ends in anything but SQLITE_DONE, such as busy or interrupted, raises with the
    // connection's message.
    if (rc != SQLITE_DONE) throw Exception(SqliteMessage(db_));
  }

  struct TObject {
    std::string Name;
    bool IsView;
  };

  // Tables (and views) of the schema, by name; `name` empty for all.
  std::vector<TObject> Objects(bool tables, bool views, std::string_view name) {
    // The temp schema's table is "sqlite_temp_master" on every engine.
    const std::string table =
        SameTextAscii(schema_, "temp") ? "sqlite_temp_master" : QuoteSqlIdentifier(schema_) + ".sqlite_master";
    // The schema is quoted as an identifier and the type list is fixed text; only the object name
    // is bound as a value.
    std::string sql = "SELECT name, type FROM " + table + " WHERE type IN (";
    sql += tables && views ? "'table','view'" : tables ? "'table'" : "'view'";
    sql += ")";
    // The name is matched ignoring ASCII case, so a TABLE_NAME of "ORDERS" finds the table
    // "orders".
    if (!name.empty()) sql += " AND name = ?1 COLLATE NOCASE";
    sql += " ORDER BY name COLLATE NOCASE";
    std::vector<TObject> result;
    auto onRow = [&](sqlite3_stmt* stmt) {
      result.push_back({ColumnText(stmt, 0), ColumnText(stmt, 1) == "view"});
    };
    // ?1 exists only when a name is given, and binding a parameter the statement lacks would fail,
    // so each case passes its own bind list.
    if (name.empty())
      Rows(sql, {}, onRow);
    else
      Rows(sql, {name}, onRow);
    return result;
  }

  // A PRAGMA on one table or index. `columns` are the leading columns of the
  // PRAGMA's own output, selected in that order.
  template <typename F>
  void Pragma(const char* pragma, std::string_view columns, std::string_view filter, std::string_view arg,
              F&& onRow) {
    std::string sql = "SELECT ";
    sql += columns;
    sql += " FROM pragma_";
    sql += pragma;
    sql += "(?1, ?2)";
    if (!filter.empty()) {
      sql += " WHERE ";
      sql += filter;
    }
    Rows(sql, {arg, schema_}, onRow);
  }

private:
  sqlite3* db_;
  std::string schema_;
};

// "decimal(10, 2)" -> name "decimal", sizes "10" and "2".
struct TDeclaredType {
  std::string Name;
  std::vector<std::string> Sizes;
};

// "decimal(10, 2)" gives the name "decimal" and the sizes "10" and "2". "text" gives no sizes,
// "varchar()" gives one empty size, and a missing ')' takes the rest of the text.
TDeclaredType SplitDeclaredType(std::string_view declared) {
  TDeclaredType result;
  const std::size_t open = declared.find('(');
  result.Name = std::string(Trim(declared.substr(0, open)));
  if (open == std::string_view::npos) return result;
  std::string_view inside = declared.substr(open + 1);
  const std::size_t close = inside.find(')');
  if (close != std::string_view::npos) inside = inside.substr(0, close);
  while (true) {
    const std::size_t comma = inside.find(',');
    result.Sizes.emplace_back(Trim(inside.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  return result;
}

// Each restriction name must appear in `allowed`, ignoring ASCII case; the first that does not
// raises, so a misspelt restriction fails rather than being ignored. Values are not checked here.
void CheckRestrictions(const TSpecificOptions& restrictions, const std::string& kind,
                       std::initializer_list<std::string_view> allowed) {
  for (std::size_t i = 0; i < restrictions.Count(); ++i) {
    const std::string& name = restrictions.Name(i);
    if (std::none_of(allowed.begin(), allowed.end(), [&](std::string_view a) { return SameTextAscii(a, name); }))
      throw Exception("Unknown restriction " + name + " for metadata kind " + kind);
  }
}

}  // namespace

// Read calls this first, so a failed read never leaves the previous result showing.
void TUniMetaData::Close() {
  fields_.clear();
  rows_.clear();
  row_ = 0;
  active_ = false;
}

void TUniMetaData::Read() {
  Close();
  if (!connection_) throw Exception("The metadata has no connection");
  if (!connection_->Connected()) throw Exception("The connection is not open");
  std::string schema = restrictions_.Value("TABLE_SCHEMA");
  // An empty TABLE_SCHEMA reads "main". Every row reports the schema used, and TABLE_CATALOG is
  // always empty.
  if (schema.empty()) schema = "main";
  TCatalogue catalogue(connection_->Handle(), schema);
  const std::string tableName = restrictions_.Value("TABLE_NAME");
  // Rows are gathered locally and moved into rows_ only once the read completes.
  std::vector<TRow> rows;

  if (SameTextAscii(kind_, "Tables")) {
    CheckRestrictions(restrictions_, kind_, {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
    const std::string type = restrictions_.Value("TABLE_TYPE");
    bool tables = true, views = true;
    // TABLE_TYPE is matched ignoring case; an empty value lists both tables and views.
    if (SameTextAscii(type, "TABLE"))
      views = false;
    else if (SameTextAscii(type, "VIEW"))
      tables = false;
    else if (!type.empty())
      throw Exception("Unknown TABLE_TYPE restriction: " + type);
    fields_ = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
    for (auto& object : catalogue.Objects(tables, views, tableName))
      rows.push_back({"", schema, std::move(object.Name), object.IsView ? "VIEW" : "TABLE"});

  } else if (SameTextAscii(kind_, "Columns")) {
    CheckRestrictions(restrictions_, kind_, {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"});
    const std::string columnName = restrictions_.Value("COLUMN_NAME");
    fields_ = {"TABLE_CATALOG", "TABLE_SCHEMA",  "TABLE_NAME", "COLUMN_NAME", "COLUMN_POSITION",
               "DATA_TYPE",     "DATA_LENGTH",   "DATA_PRECISION", "DATA_SCALE", "NULLABLE",
               "DEFAULT_VALUE", "PRIMARY_KEY",   "DECLARED_TYPE"};
    // table_xinfo also lists generated columns; hidden = 1 marks the hidden
    // columns of virtual tables, which "select *" does not return either.
    for (const auto& object : catalogue.Objects(true, true, tableName)) {
      // position counts every non-hidden column, including those the COLUMN_NAME filter skips. A
      // table's third column alone in the result still reports "3".
      int position = 0;
      catalogue.Pragma("table_xinfo", "cid, name, type, \"notnull\", dflt_value, pk", "hidden <> 1", object.Name,
                       [&](sqlite3_stmt* stmt) {
                         ++position;
                         std::string name = ColumnText(stmt, 1);
                         if (!columnName.empty() && !SameTextAscii(name, columnName)) return;
                         std::string declared = ColumnText(stmt, 2);
                         TDeclaredType type = SplitDeclaredType(declared);
                         std::string length, precision, scale;
                         // The first size fills both DATA_LENGTH and DATA_PRECISION, and the
                         // second fills DATA_SCALE, defaulting to "0". So "varchar(30)" gives 30,
                         // 30, 0, and a type without parentheses leaves all three empty.
                         if (!type.Sizes.empty()) {
                           length = precision = type.Sizes[0];
                           scale = type.Sizes.size() > 1 ? type.Sizes[1] : "0";
                         }
                         rows.push_back({"", schema, object.Name, std::move(name), std::to_string(position),
                                         std::move(type.Name), std::move(length), std::move(precision),
                                         std::move(scale), sqlite3_column_int64(stmt, 3) != 0 ? "0" : "1",
                                         ColumnText(stmt, 4), std::to_string(sqlite3_column_int64(stmt, 5)),
                                         std::move(declared)});
                       });
    }

  } else if (SameTextAscii(kind_, "Indexes") || SameTextAscii(kind_, "IndexColumns")) {
    CheckRestrictions(restrictions_, kind_, {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"});
    const bool columns = SameTextAscii(kind_, "IndexColumns");
    const std::string indexName = restrictions_.Value("INDEX_NAME");
    if (columns)
      fields_ = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION"};
    else
      fields_ = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME", "UNIQUE", "ORIGIN"};
    // Views are left out: only tables are asked for their indexes.
    for (const auto& object : catalogue.Objects(true, false, tableName)) {
      struct TIndex {
        std::string Name, Unique, Origin;
      };
      std::vector<TIndex> indexes;
      catalogue.Pragma("index_list", "seq, name, \"unique\", origin", "", object.Name, [&](sqlite3_stmt* stmt) {
        std::string name = ColumnText(stmt, 1);
        if (!indexName.empty() && !SameTextAscii(name, indexName)) return;
        indexes.push_back({std::move(name), sqlite3_column_int64(stmt, 2) != 0 ? "True" : "False",
                           ColumnText(stmt, 3)});
      });
      // Indexes are sorted by name ignoring case, matching the name order of the object list.
      std::sort(indexes.begin(), indexes.end(),
                [](const TIndex& a, const TIndex& b) { return LessNoCase(a.Name, b.Name); });
      for (auto& index : indexes) {
        if (!columns) {
          rows.push_back({"", schema, object.Name, std::move(index.Name), std::move(index.Unique),
                          std::move(index.Origin)});
          continue;
        }
        std::vector<std::pair<std::int64_t, std::string>> parts;
        // Each index's columns are sorted by seqno, and COLUMN_POSITION is seqno + 1, so the first
        // key column reports "1".
        catalogue.Pragma("index_info", "seqno, cid, name", "", index.Name, [&](sqlite3_stmt* stmt) {
          parts.emplace_back(sqlite3_column_int64(stmt, 0), ColumnText(stmt, 2));
        });
        std::sort(parts.begin(), parts.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& part : parts)
          rows.push_back({"", schema, object.Name, index.Name, std::move(part.second), std::to_string(part.first + 1)});
      }
    }

  } else {
    throw Exception("Unknown metadata kind: " + kind_);
  }
  rows_ = std::move(rows);
  row_ = 0;
  active_ = true;
}

void TUniMetaData::Open() {
  try {
    Read();
  } catch (...) {
    // Clears whatever Read had filled in before the exception propagates.
    Close();
    throw;
  }
}

int TUniMetaData::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (SameTextAscii(fields_[i], name)) return static_cast<int>(i);
  // -1 when no field name matches.
  return -1;
}

const std::string& TUniMetaData::FieldByName(std::string_view name) const {
  const int i = FieldIndex(name);
  if (i < 0) throw Exception("Field '" + std::string(name) + "' not found");
  return Value(i);
}

}  // namespace qb
