/*
 * Implements the SQLite dialect's name quoting and row limit, and registers the class so that it
 * can be created by name.
 */
#include "writer/SqliteDBHelper.h"

namespace qb {

bool TSqliteDBHelper::IsQuotedName(std::string_view name) {
  return IsEnclosed(name, '[', ']', false) || IsEnclosed(name, '"', '"', true) || IsEnclosed(name, '`', '`', true);
}

std::string TSqliteDBHelper::QuoteName(std::string_view name) const {
  if (IsQuotedName(name)) return std::string(name);
  // A ] would end a bracketed name early, so such a name is enclosed in double quotes instead: a]b
  // becomes "a]b".
  if (name.find(']') != std::string_view::npos) return Enclose(name, '"', '"');
  return Enclose(name, '[', ']');
}

std::string TSqliteDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  std::string limited(query);
  limited += " limit ";
  limited += std::to_string(rowCount);
  return limited;
}

void RegisterSqliteDBHelper() { TRttiUtil::RegisterClass<TSqliteDBHelper>(); }

}  // namespace qb
