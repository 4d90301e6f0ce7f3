#pragma once

namespace qb {

// Makes the writers and export option models of the file formats creatable
// by their qualified names ("UTxtWriter.TTxtWriter",
// "UTxtExportOptions.TTxtExportOptions"). Called once at start-up, before a
// session is built; calling it again is harmless.
void RegisterWriterClasses();

}  // namespace qb
