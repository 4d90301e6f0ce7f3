#pragma once
#include "writer/DBHelper.h"

namespace qb {

// The SQLite dialect.
//
// Names are enclosed in "[" and "]". SQLite's brackets cannot hold a "]" (the
// first "]" ends the name), so a name holding one is enclosed in double quotes
// instead, with every double quote inside doubled. A name that already is one
// complete quoted identifier of SQLite ([...], "..." or `...`) is returned as
// it is.
class TSqliteDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  // The query + " limit " + rowCount.
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;

  // True when `name` is one complete quoted identifier of SQLite.
  static bool IsQuotedName(std::string_view name);
};

// Makes TSqliteDBHelper creatable under "USqliteDBHelper.TSqliteDBHelper".
void RegisterSqliteDBHelper();

}  // namespace qb
