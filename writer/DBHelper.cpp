/*
 * Base dialect behaviour: names pass through unquoted, queries get no row limit, and counting by
 * query is always allowed. Two static helpers test and build identifiers wrapped in a pair of
 * quote characters, with closers inside doubled. QualifiedTableName goes through the virtual
 * QuoteName, so a subclass that overrides only QuoteName also changes qualified names.
 */
#include "writer/DBHelper.h"

#include "platform/Utf8.h"

namespace qb {

std::string TDBHelper::QuoteName(std::string_view name) const { return std::string(name); }

std::string TDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  (void)rowCount;
  return std::string(query);
}

bool TDBHelper::CanCountByQuery(TUniConnection* connection, std::string_view sql) const {
  (void)connection;
  (void)sql;
  return true;
}

std::string TDBHelper::QualifiedTableName(std::string_view schema, std::string_view table) const {
  const std::string_view trimmedSchema = Trim(schema);
  std::string name;
  // Only the trimmed schema is tested, so a blank schema yields the quoted table alone, with no
  // leading dot.
  if (!trimmedSchema.empty()) {
    name = QuoteName(trimmedSchema);
    name += '.';
  }
  name += QuoteName(Trim(table));
  return name;
}

bool TDBHelper::IsEnclosed(std::string_view name, char open, char close, bool closeDoubled) {
  if (name.size() < 2 || name.front() != open || name.back() != close) return false;
  const std::string_view inside = name.substr(1, name.size() - 2);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] != close) continue;
    if (!closeDoubled) return false;
    // A closer inside must be followed by a second one, and the pair is skipped by the extra
    // increment. With '"': "a""b" passes, while "a"b" fails because its lone quote is followed by
    // b.
    if (i + 1 >= inside.size() || inside[i + 1] != close) return false;
    ++i;
  }
  return true;
}

std::string TDBHelper::Enclose(std::string_view name, char open, char close) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += open;
  for (char c : name) {
    quoted += c;
    if (c == close) quoted += c;
  }
  quoted += close;
  return quoted;
}

}  // namespace qb
