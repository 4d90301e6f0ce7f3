#pragma once
#include <string>

#include "source/TableStruct.h"

namespace qb {

class TDBObjectFactory;

// The structure of a table or query of a database: field names and types
// from the statement's result columns, database type texts from the
// dictionary.
class TDBTableStruct : public TTableStruct {
public:
  // Keeps the factory (not owned) and takes its kind.
  void SetDBObjectFactory(TDBObjectFactory* factory);
  TDBObjectFactory* DBObjectFactory() const { return factory_; }

  // The table's database types and its columns; schema and table must be set.
  void FillStruct();
  // The columns of a query's result.
  void FillFromQuery(const std::string& statement);
  // Opens the statement for no row and takes the result columns: field
  // names, selected names and field types.
  void FetchFieldNamesAndTypes(const std::string& statement);

private:
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace qb
