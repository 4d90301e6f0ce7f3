#pragma once
#include "db/DBHelper.h"

namespace qb {

// The SQLite dialect.
//
// Names are enclosed in "[" and "]". SQLite's brackets cannot hold a "]" (the
// first "]" ends the name), so a name holding one is enclosed in double quotes
// instead, with every double quote inside doubled. A name that already is one
// complete quoted identifier of SQLite ([...], "..." or `...`) is returned as
// it is. Binary data is written X'...'.
class TSqliteDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  // INSERT OR REPLACE of every column; the key is not used.
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  // The query + " limit " + rowCount.
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  void BinaryLiteral(std::string_view hexDigits, std::string& out) const override;
  // 1e999 (SQLite reads it as infinity).
  std::string InfinityLiteral(bool negative) const override { return negative ? "-1e999" : "1e999"; }

  // True when `name` is one complete quoted identifier of SQLite.
  static bool IsQuotedName(std::string_view name);

protected:
  // A carriage return is written as char(13) outside the quotes: the sqlite3
  // shell reads a CR LF inside a quoted text as LF alone. A NUL is written as
  // char(0), which SQLite joins into the text with the NUL kept, in the
  // database's own encoding.
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TSqliteDBHelper creatable under "USqliteDBHelper.TSqliteDBHelper".
void RegisterSqliteDBHelper();

}  // namespace qb
