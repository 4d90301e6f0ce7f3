#pragma once

namespace qb {

// Registers the classes of the SQLite kind in the class registry; run at
// start-up before any database object factory exists. Registering twice is
// harmless.
void RegisterSqliteDBClasses();

}  // namespace qb
