#pragma once
#include "db/UniDBDictionary.h"

namespace qb {

class TUniQuery;

// The dictionary of an SQLite database. SQLite has no schemas to choose; the
// primary key comes from the table's column list, the auto-increment column
// from the "sqlite_sequence" table. Table names reach SQLite as bound values
// (or as correctly quoted literals on engines without PRAGMA functions), never
// pasted into statements as they are.
class TSqliteDBDictionary : public TUniDBDictionary {
public:
  // Primary key positions, and "-1" in the auto-increment list for the last
  // key column when the table has a row in "sqlite_sequence". A failure of
  // that test (a database without "sqlite_sequence") is logged and ignored.
  void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
  // An empty list.
  std::vector<std::string> GetSchemas() override { return {}; }
  // Empty text.
  std::string GetDefaultSchema() override { return {}; }
  // Every table but "sqlite_sequence".
  std::vector<std::string> GetTables(const std::string& schema) override;
  // The primary key columns in table order.
  std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table) override;

private:
  // Opens the column list of `table` (cid, name, type, notnull, dflt_value,
  // pk) in `query`.
  void OpenTableInfo(TUniQuery& query, const std::string& table);
};

// Makes TSqliteDBDictionary creatable under
// "USqliteDBDictionary.TSqliteDBDictionary".
void RegisterSqliteDBDictionary();

}  // namespace qb
