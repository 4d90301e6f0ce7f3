#pragma once

namespace qb {

// Makes the dialects ("DBHelper") and date format parsers
// ("DateFormatParser") of the eight target kinds creatable by their registry
// names: Access, DB2, MsSql, Mysql, Oracle, Postgres, Sqlite, DBF. Called
// once at start-up, before a session is built; calling it again is harmless.
void RegisterSqlDialects();

}  // namespace qb
