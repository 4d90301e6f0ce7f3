#pragma once

namespace qb {

// Makes the writers and export option models of the file formats creatable
// by their registry names ("UTxtWriter.TTxtWriter",
// "UTxtExportOptions.TTxtExportOptions", "USqlWriter.TSqlWriter",
// "USqlExportOptions.TSqlExportOptions"), with the SQL dialects and date
// format parsers of every target kind (RegisterSqlDialects, db/SqlDialects.h).
// Called once at start-up, before a session is built; calling it again is
// harmless.
void RegisterWriterClasses();

}  // namespace qb
