/*
 * Produces MySQL flavoured SQL text for the TDBHelper interface, covering back-quoted names, ON
 * DUPLICATE KEY upserts, LIMIT clauses, X'..' binary literals and backslash escapes in string
 * literals. The registration function lets factories create the class by its registry name.
 */
#include "db/MysqlDBHelper.h"

#include <utility>

namespace qb {

std::string TMysqlDBHelper::QuoteName(std::string_view name) const {
  if (IsEnclosed(name, '`', '`', true)) return std::string(name);
  return Enclose(name, '`', '`');
}

const TStringLiteralStyle& TMysqlDBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle = [] {
    TStringLiteralStyle style;
    const std::pair<char, char> escapes[] = {{'\\', '\\'}, {'\'', '\''}, {'\r', 'r'},
                                             {'\n', 'n'},   {'\0', '0'},   {'\x1a', 'Z'}};
    for (const auto& [byte, letter] : escapes) {
      // Both tables are indexed by the unsigned byte value, so the NUL and Ctrl-Z bytes land on
      // slots 0 and 26 rather than on negative indices.
      style.Bytes[static_cast<unsigned char>(byte)] = TLiteralByte::Escaped;
      style.Escapes[static_cast<unsigned char>(byte)] = letter;
    }
    return style;
  }();
  return kStyle;
}

std::string TMysqlDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                            const std::vector<std::string>& expressions,
                                            const std::vector<std::string>& columns,
                                            std::string_view keyColumn) const {
  // Example: columns id,name with key id give "INSERT INTO t (`id`,`name`) VALUES (...) ON
  // DUPLICATE KEY UPDATE" followed by the non-key assignments.
  return "INSERT INTO " + QualifiedTableName(schema, table) + " (" + QuotedList(columns) + ")\r\nVALUES (" +
         JoinList(expressions) + ")\r\nON DUPLICATE KEY UPDATE " + NonKeyAssignments(expressions, columns, keyColumn);
}

std::string TMysqlDBHelper::StringToDateFunction(TFieldType) const { return "str_to_date"; }

std::string TMysqlDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  // Appends the limit to the end, so "select * from t" with 10 gives "select * from t limit 10".
  return std::string(query) + " limit " + std::to_string(rowCount);
}

void TMysqlDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "X'";
  out.append(hexDigits);
  out += '\'';
}

void RegisterMysqlDBHelper() { TRttiUtil::RegisterClass<TMysqlDBHelper>(); }

}  // namespace qb
