#include "db/MysqlDBHelper.h"

namespace qb {

std::string TMysqlDBHelper::QuoteName(std::string_view name) const {
  if (IsEnclosed(name, '`', '`', true)) return std::string(name);
  return Enclose(name, '`', '`');
}

void TMysqlDBHelper::EscapeString(std::string_view text, std::string& out) const {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\':
      case '\'':
        break;
      case '\r':
        c = 'r';
        break;
      case '\n':
        c = 'n';
        break;
      case '\0':
        c = '0';
        break;
      case '\x1a':
        c = 'Z';
        break;
      default:
        continue;
    }
    out.append(text.data() + run, i - run);
    out += '\\';
    out += c;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string TMysqlDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                            const std::vector<std::string>& expressions,
                                            const std::vector<std::string>& columns,
                                            std::string_view keyColumn) const {
  return "INSERT INTO " + QualifiedTableName(schema, table) + " (" + QuotedList(columns) + ")\r\nVALUES (" +
         JoinList(expressions) + ")\r\nON DUPLICATE KEY UPDATE " + NonKeyAssignments(expressions, columns, keyColumn);
}

std::string TMysqlDBHelper::StringToDateFunction(TFieldType) const { return "str_to_date"; }

std::string TMysqlDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  return std::string(query) + " limit " + std::to_string(rowCount);
}

void TMysqlDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "X'";
  out.append(hexDigits);
  out += '\'';
}

void RegisterMysqlDBHelper() { TRttiUtil::RegisterClass<TMysqlDBHelper>(); }

}  // namespace qb
