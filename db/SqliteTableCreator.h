#pragma once
#include "db/TableCreator.h"

namespace qb {

// Table creation for SQLite: its column types (default "NVARCHAR(255)"),
// defaults as string literals, "PRIMARY KEY AUTOINCREMENT" for an
// auto-increment column, and index names made unique per database by the
// table name.
class TSqliteTableCreator : public TTableCreator {
public:
  TSqliteTableCreator();
  std::unique_ptr<TDBHelper> CreateDialect() const override;
  // " DEFAULT '" + the current column's default, its quotes doubled, + "' ".
  std::string DefaultClause() const override;
  std::string AutoIncrementClause() const override { return " PRIMARY KEY AUTOINCREMENT"; }
  bool IndexNamesPerTable() const override { return false; }
  void FillTypes() override;
  void FillLobTypes() override;
  bool SupportsAutoIncrement() const override { return true; }
};

// Makes TSqliteTableCreator creatable under
// "USqliteTableCreator.TSqliteTableCreator".
void RegisterSqliteTableCreator();

}  // namespace qb
