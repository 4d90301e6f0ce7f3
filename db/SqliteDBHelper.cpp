#include "db/SqliteDBHelper.h"

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

bool TSqliteDBHelper::IsQuotedName(std::string_view name) {
  return IsEnclosed(name, '[', ']', false) || IsEnclosed(name, '"', '"', true) || IsEnclosed(name, '`', '`', true);
}

std::string TSqliteDBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedName(name)) return std::string(name);
  if (name.find(']') != std::string_view::npos) return Enclose(name, '"', '"');
  return Enclose(name, '[', ']');
}

std::string TSqliteDBHelper::UpsertStatement(std::string_view schema, std::string_view table,
                                             const std::vector<std::string>& expressions,
                                             const std::vector<std::string>& columns, std::string_view) const {
  return "INSERT OR REPLACE INTO " + QualifiedTableName(schema, table) + " (" + QuotedList(columns) + ")\r\nVALUES (" +
         JoinList(expressions) + ")";
}

std::string TSqliteDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  std::string limited(query);
  limited += " limit ";
  limited += std::to_string(rowCount);
  return limited;
}

void TSqliteDBHelper::StringLiteral(std::string_view text, std::string& out) const {
  std::size_t cr = text.find('\r');
  if (cr == std::string_view::npos) {
    TDBHelper::StringLiteral(text, out);
    return;
  }
  std::size_t from = 0;
  while (true) {
    TDBHelper::StringLiteral(text.substr(from, cr - from), out);
    if (cr == std::string_view::npos) break;
    out += "||char(13)||";
    from = cr + 1;
    cr = text.find('\r', from);
  }
}

void TSqliteDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  out += "X'";
  out.append(hexDigits);
  out += '\'';
}

void RegisterSqliteDBHelper() { TRttiUtil::RegisterClass<TSqliteDBHelper>(); }

}  // namespace qb
