/*
 * Produces SQL Server flavoured SQL text for the shared TDBHelper interface, covering name
 * quoting, an exists-check upsert, typed parameter conversion, row limits and binary and string
 * literals. RegisterMsSqlDBHelper adds the class to the TRttiUtil registry so factories can create
 * it by name.
 */
#include "db/MsSqlDBHelper.h"

namespace qb {

std::string TMsSqlDBHelper::QuoteName(std::string_view name) const {
  // Names already in brackets or double quotes are kept as they are. Anything else is bracketed,
  // so Order Details becomes [Order Details].
  if (IsEnclosed(name, '[', ']', true) || IsEnclosed(name, '"', '"', true)) return std::string(name);
  return Enclose(name, '[', ']');
}

std::string TMsSqlDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                            const std::vector<std::string>& expressions,
                                            const std::vector<std::string>& columns,
                                            std::string_view keyColumn) const {
  const std::string t = QualifiedTableName(schema, table);
  // expressions.at throws std::out_of_range when the key's index lies past the end of expressions.
  const std::string keyAssignment = QuoteName(keyColumn) + "=" + expressions.at(KeyIndex(columns, keyColumn));
  // Example: columns id,name, expressions :id,:name and key id give "if not exists (select 1 from
  // t where [id]=:id) insert ... else update t set [id]=:id,[name]=:name where [id]=:id".
  std::string s = "if not exists (select 1 from " + t + " where " + keyAssignment + ")\r\n\tinsert into " + t + " (" +
                  QuotedList(columns) + ") values (" + JoinList(expressions) + ")\r\nelse\r\n\tupdate " + t + " set ";
  // The update pairs columns with expressions up to the shorter list. Unlike the other dialects,
  // the key column is also assigned.
  for (std::size_t i = 0; i < columns.size() && i < expressions.size(); ++i) {
    if (i > 0) s += ',';
    s += QuoteName(columns[i]) + "=" + expressions[i];
  }
  s += " where " + keyAssignment;
  return s;
}

std::string TMsSqlDBHelper::ParamExpr(std::string_view paramName, std::string_view columnType) const {
  // With no column type the base expression is used, and convert is skipped.
  if (columnType.empty()) return TDBHelper::ParamExpr(paramName, columnType);
  return "convert(" + std::string(columnType) + ",:" + std::string(paramName) + ")";
}

std::string TMsSqlDBHelper::LobParamExpr(std::string_view paramName, std::string_view columnType) const {
  return ParamExpr(paramName, columnType);
}

std::string TMsSqlDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  return SelectTop(query, rowCount);
}

void TMsSqlDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "0x";
  out.append(hexDigits);
}

const TStringLiteralStyle& TMsSqlDBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle = [] {
    TStringLiteralStyle style = CharFunctionStyle("+", "CHAR", std::string_view("\0", 1));
    style.LongText = 8000;
    style.LongPrefix = "CAST('' AS VARCHAR(MAX))+";
    return style;
  }();
  return kStyle;
}

void RegisterMsSqlDBHelper() { TRttiUtil::RegisterClass<TMsSqlDBHelper>(); }

}  // namespace qb
