#pragma once
// The SQL dialect of a database kind: how identifiers are quoted, how a row
// limit is added to a query, how a connection is tested. A dialect object has
// no state; its operations are functions of their arguments. One subclass per
// kind, found through the class registry under the role "DBHelper".
//
// The statement-building operations of the SQL writer (string escaping,
// upserts, parameter expressions, date functions, large-object type names)
// join this class in its operation order between QuoteName and LimitQuery.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/RttiUtil.h"

namespace qb {

class TUniConnection;

class TDBHelper : public TObject {
public:
  // The name as a quoted identifier of the dialect. The base returns it
  // unchanged.
  virtual std::string QuoteName(std::string_view name) const;

  // The query reduced to its first `rowCount` rows. The base returns it
  // unchanged.
  virtual std::string LimitQuery(std::string_view query, std::int64_t rowCount) const;

  // Whether the rows of `sql` may be counted by the query itself (the
  // connection layer's own count statement). The base says yes.
  virtual bool CanCountByQuery(TUniConnection* connection, std::string_view sql) const;

  // A cheap statement that fails when the connection is no longer usable;
  // empty when the kind has none (the connection's own state tells then).
  virtual std::string ConnectionTestSql() const { return {}; }

  // QuoteName of the trimmed table, preceded by QuoteName of the trimmed
  // schema and "." when the trimmed schema is not empty.
  std::string QualifiedTableName(std::string_view schema, std::string_view table) const;

protected:
  // True when `name` is exactly one identifier enclosed in `open` ... `close`.
  // With closeDoubled, a `close` inside stands for itself when it is doubled
  // ("a""b" between double quotes); otherwise no `close` may occur inside.
  static bool IsEnclosed(std::string_view name, char open, char close, bool closeDoubled);
  // `name` between `open` and `close`, every `close` inside doubled.
  static std::string Enclose(std::string_view name, char open, char close);
};

}  // namespace qb
