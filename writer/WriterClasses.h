#pragma once

namespace qb {

// Makes the writers and export option models of the file formats creatable
// by their qualified names ("UTxtWriter.TTxtWriter",
// "UTxtExportOptions.TTxtExportOptions", "USqlWriter.TSqlWriter",
// "USqlExportOptions.TSqlExportOptions"), with the SQL dialects and date
// format parsers of every target kind (RegisterSqlDialects). Called once at
// start-up, before a session is built; calling it again is harmless.
void RegisterWriterClasses();

// The dialects ("DBHelper") and date format parsers ("DateFormatParser") of
// the eight target kinds: Access, DB2, MsSql, Mysql, Oracle, Postgres, Sqlite,
// DBF.
void RegisterSqlDialects();

}  // namespace qb
