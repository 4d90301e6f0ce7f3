/*
 * Builds SQLite's spelling of quoted names, upserts, row limits and literals. QuoteName checks
 * IsQuotedName first, so a name that is already enclosed is never quoted twice.
 */
#include "db/SqliteDBHelper.h"

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

bool TSqliteDBHelper::IsQuotedName(std::string_view name) {
  return IsEnclosed(name, '[', ']', false) || IsEnclosed(name, '"', '"', true) || IsEnclosed(name, '`', '`', true);
}

std::string TSqliteDBHelper::QuoteName(std::string_view name) const {
  // A name already in brackets, double quotes or backticks is returned as it is.
  if (IsQuotedName(name)) return std::string(name);
  // A "]" would end a bracketed name early, so such a name is double-quoted instead: a]b goes
  // through Enclose with '"'.
  if (name.find(']') != std::string_view::npos) return Enclose(name, '"', '"');
  return Enclose(name, '[', ']');
}

std::string TSqliteDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                             const std::vector<std::string>& expressions,
                                             const std::vector<std::string>& columns, std::string_view) const {
  // INSERT OR REPLACE deletes any row that clashes on a unique key and then inserts the new one;
  // the last parameter is not used.
  return "INSERT OR REPLACE INTO " + QualifiedTableName(schema, table) + " (" + QuotedList(columns) + ")\r\nVALUES (" +
         JoinList(expressions) + ")";
}

std::string TSqliteDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  std::string limited(query);
  limited += " limit ";
  // For example, "select * from t" with 10 gives "select * from t limit 10".
  limited += std::to_string(rowCount);
  return limited;
}

const TStringLiteralStyle& TSqliteDBHelper::LiteralStyle() const {
  // The length of 2 keeps the NUL byte as the second character; a plain literal would end the view
  // at it.
  static constexpr TStringLiteralStyle kStyle = CharFunctionStyle("||", "char", std::string_view("\r\0", 2));
  return kStyle;
}

void TSqliteDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  // For example, the digits 0AFF give X'0AFF', SQLite's blob literal.
  out += "X'";
  out.append(hexDigits);
  out += '\'';
}

void RegisterSqliteDBHelper() { TRttiUtil::RegisterClass<TSqliteDBHelper>(); }

}  // namespace qb
