/*
 * Holds the single installed source database in a function-local static and gives the base class's
 * defaults: NewReader raises, and FillTableStruct names the columns of a one-row sample.
 */
#include "source/SourceDatabase.h"

#include "platform/Error.h"
#include "source/DataReader.h"
#include "source/TableStruct.h"

namespace qb {

namespace {
TSourceDatabase*& Installed() {
  static TSourceDatabase* database = nullptr;
  return database;
}
}  // namespace

std::unique_ptr<TDataReader> TSourceDatabase::NewReader(const TSourceStatement&) {
  throw Exception("The source database makes no readers.");
}

void TSourceDatabase::FillTableStruct(const TSourceStatement& statement, TTableStruct& structure) {
  // A database that cannot tell the types names the columns only.
  const TSourceSample sample = ReadSample(statement, 1);
  structure.FieldNames().Assign(sample.FieldNames);
  for (const std::string& name : sample.FieldNames) structure.FieldTypes().Set(name, ftUnknown);
}

TSourceDatabase* SourceDatabase() { return Installed(); }

TSourceDatabase* SetSourceDatabase(TSourceDatabase* database) {
  // The caller can restore the returned database later.
  TSourceDatabase* previous = Installed();
  Installed() = database;
  return previous;
}

TSourceDatabase& RequireSourceDatabase() {
  if (!Installed()) throw Exception("No source database is logged on.");
  return *Installed();
}

}  // namespace qb
