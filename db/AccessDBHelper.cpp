/*
 * Implements the Access dialect of the database helper: enclosing names in brackets or back
 * quotes, limiting a query with a top clause, refusing upserts, and a string-literal style that
 * refuses a text it cannot carry. RegisterAccessDBHelper makes the class creatable by name.
 */
#include "db/AccessDBHelper.h"

namespace qb {

// An already enclosed name is returned as given. Otherwise brackets are used, and back quotes only
// when the name holds "]": `a]b` becomes `` `a]b` ``.
std::string TAccessDBHelper::QuoteName(std::string_view name) const {
  if (IsEnclosed(name, '[', ']', false) || IsEnclosed(name, '`', '`', true)) return std::string(name);
  if (name.find(']') != std::string_view::npos) return Enclose(name, '`', '`');
  return Enclose(name, '[', ']');
}

std::string TAccessDBHelper::UpsertStatement(std::string_view, std::string_view, const std::vector<std::string>&,
                                             const std::vector<std::string>&, std::string_view) const {
  NoUpsert();
}

std::string TAccessDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  return SelectTop(query, rowCount);
}

// The style is built once, as a constant. Its text is the reason given when a literal cannot be
// written for Access.
const TStringLiteralStyle& TAccessDBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle =
      QuoteDoublingStyle("which an SQL statement for Access cannot carry in a text");
  return kStyle;
}

void RegisterAccessDBHelper() { TRttiUtil::RegisterClass<TAccessDBHelper>(); }

}  // namespace qb
