/*
 * Supplies the PostgreSQL forms of the SQL pieces the base helper assembles. Names get double
 * quotes, and every date type converts through to_timestamp. Row counts become a trailing limit
 * clause, and binary data becomes a hex-decoded literal. The upsert is a data-modifying WITH: its
 * UPDATE returns the rows it changed, and the INSERT runs only when that returned set is empty.
 */
#include "db/PostgresDBHelper.h"

namespace qb {

std::string TPostgresDBHelper::QuoteName(std::string_view name) const {
  // A name that IsEnclosed reports as already quoted comes back as given, so quoting QuoteName's
  // own output adds no second pair of quotes.
  if (IsEnclosed(name, '"', '"', true)) return std::string(name);
  return Enclose(name, '"', '"');
}

std::string TPostgresDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                               const std::vector<std::string>& expressions,
                                               const std::vector<std::string>& columns,
                                               std::string_view keyColumn) const {
  const std::string t = QualifiedTableName(schema, table);
  // expressions and columns run in parallel, so the key's value is the expression at the key
  // column's index; at() raises when that index lies past the expressions.
  const std::string keyAssignment = QuoteName(keyColumn) + "=" + expressions.at(KeyIndex(columns, keyColumn));
  return "WITH upsert AS (UPDATE " + t + " SET " + NonKeyAssignments(expressions, columns, keyColumn) + " WHERE " +
         keyAssignment + " RETURNING *)\r\nINSERT INTO " + t + " (" + QuotedList(columns) + ") SELECT " +
         JoinList(expressions) + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TPostgresDBHelper::StringToDateFunction(TFieldType) const { return "to_timestamp"; }

std::string TPostgresDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  return std::string(query) + " limit " + std::to_string(rowCount);
}

void TPostgresDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "decode('";
  out.append(hexDigits);
  out += "','hex')";
}

const TStringLiteralStyle& TPostgresDBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle = QuoteDoublingStyle("which PostgreSQL text cannot hold");
  return kStyle;
}

void RegisterPostgresDBHelper() { TRttiUtil::RegisterClass<TPostgresDBHelper>(); }

}  // namespace qb
