/*
 * Implements the dBase dialect: names stay as they are when already bracketed or backtick-quoted,
 * upserts raise, and a NUL in a text is refused with a DBF reason.
 */
#include "db/DBFDBHelper.h"

namespace qb {

std::string TDBFDBHelper::QuoteName(std::string_view name) const {
  if (IsEnclosed(name, '[', ']', false) || IsEnclosed(name, '`', '`', true)) return std::string(name);
  // A name holding ']' cannot sit inside brackets, so it goes between backticks instead: a]b
  // becomes `a]b`.
  if (name.find(']') != std::string_view::npos) return Enclose(name, '`', '`');
  return Enclose(name, '[', ']');
}

std::string TDBFDBHelper::UpsertStatement(std::string_view, std::string_view, const std::vector<std::string>&,
                                          const std::vector<std::string>&, std::string_view) const {
  NoUpsert();
}

const TStringLiteralStyle& TDBFDBHelper::LiteralStyle() const {
  static constexpr TStringLiteralStyle kStyle =
      QuoteDoublingStyle("which an SQL statement for DBF tables cannot carry in a text");
  return kStyle;
}

void RegisterDBFDBHelper() { TRttiUtil::RegisterClass<TDBFDBHelper>(); }

}  // namespace qb
