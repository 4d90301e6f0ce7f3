/*
 * Supplies the SQLite types, large-object types, dialect and default clause that the generic table
 * creation builds its statements from.
 */
#include "db/SqliteTableCreator.h"

#include "db/DBObjectFactory.h"
#include "writer/SqliteDBHelper.h"

namespace qb {

// Initialize runs here, in this class's own constructor, so its virtual calls reach the SQLite
// overrides.
TSqliteTableCreator::TSqliteTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDialect() const { return std::make_unique<TSqliteDBHelper>(); }

std::string TSqliteTableCreator::DefaultClause() const {
  return " DEFAULT '" + Dialect().EscapeString(CurrentField().DefaultValue) + "' ";
}

void TSqliteTableCreator::FillTypes() {
  columnTypes_ = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME", "NUMERIC",
                  "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
  // Initialize may still replace this with the configured default field type.
  defaultColumnType_ = "NVARCHAR(255)";
}

void TSqliteTableCreator::FillLobTypes() { lobTypes_ = {"BLOB", "CLOB", "TEXT", "NTEXT"}; }

void RegisterSqliteTableCreator() {
  TRttiUtil::RegisterType<TSqliteTableCreator>(QualifiedClassName("Sqlite", kRoleTableCreator));
}

}  // namespace qb
