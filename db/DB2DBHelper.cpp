/*
 * Implements the DB2 dialect of the database helper. Names are quoted with double quotes, upserts
 * are built as MERGE statements, TIMESTAMP_FORMAT converts strings to dates, and a query is
 * limited with a fetch-first clause. Binary literals are wrapped in BLOB(X'...'), and a NUL in a
 * text is written as a CHR call joined by "||".
 */
#include "db/DB2DBHelper.h"

namespace qb {

std::string TDB2DBHelper::QuoteName(std::string_view name) const {
  if (IsEnclosed(name, '"', '"', true)) return std::string(name);
  return Enclose(name, '"', '"');
}

// For columns a, b with key a, this builds `MERGE INTO t AS tab USING (VALUES (e1,e2)) AS merge
// ("a","b") ON tab."a" = merge."a"`. Matched rows get `tab.X=merge.X` for every column, the key
// included. Unmatched rows insert all columns from `merge`. Lines are separated by CRLF, and
// `expressions` must line up one to one with `columns`.
std::string TDB2DBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                          const std::vector<std::string>& expressions,
                                          const std::vector<std::string>& columns, std::string_view keyColumn) const {
  const std::string key = QuoteName(keyColumn);
  std::string s = "MERGE INTO " + QualifiedTableName(schema, table) + " AS tab\r\nUSING (VALUES\r\n\t(" +
                  JoinList(expressions) + ")\r\n) AS merge (" + QuotedList(columns) + ")\r\nON tab." + key +
                  " = merge." + key + "\r\nWHEN MATCHED THEN\r\n\tUPDATE SET ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) s += ',';
    const std::string q = QuoteName(columns[i]);
    s += "tab." + q + "=merge." + q;
  }
  s += "\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (" + QuotedList(columns) + ")\r\n\tVALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) s += ',';
    s += "merge." + QuoteName(columns[i]);
  }
  s += ")";
  return s;
}

std::string TDB2DBHelper::StringToDateFunction(TFieldType) const { return "TIMESTAMP_FORMAT"; }

// For example, "select * from t" with 10 becomes "select * from t fetch first 10 rows only".
std::string TDB2DBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  return std::string(query) + " fetch first " + std::to_string(rowCount) + " rows only";
}

// The digits are appended as given: "0AFF" gives BLOB(X'0AFF').
void TDB2DBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "BLOB(X'";
  out.append(hexDigits);
  out += "')";
}

const TStringLiteralStyle& TDB2DBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle = CharFunctionStyle("||", "CHR", std::string_view("\0", 1));
  return kStyle;
}

void RegisterDB2DBHelper() { TRttiUtil::RegisterClass<TDB2DBHelper>(); }

}  // namespace qb
