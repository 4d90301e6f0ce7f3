/*
 * Holds one process-wide source database pointer in a function-local static; SetSourceDatabase
 * swaps it and returns the previous one, and RequireSourceDatabase throws when none is set.
 */
#include "session/SourceDatabase.h"

#include "platform/Error.h"

namespace qb {

namespace {
TSourceDatabase*& Installed() {
  static TSourceDatabase* database = nullptr;
  return database;
}
}  // namespace

TSourceDatabase* SourceDatabase() { return Installed(); }

TSourceDatabase* SetSourceDatabase(TSourceDatabase* database) {
  TSourceDatabase* previous = Installed();
  Installed() = database;
  return previous;
}

TSourceDatabase& RequireSourceDatabase() {
  if (!Installed()) throw Exception("No source database is logged on.");
  return *Installed();
}

}  // namespace qb
