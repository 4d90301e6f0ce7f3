#pragma once
#include <string>
#include <vector>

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
  // The columns of a query's result, read from its first row; the query must
  // only read (CheckReadOnlyQuery).
  void FillFromQuery(const std::string& statement);
  // The result columns as given: names, field types and declared types, one
  // per column.
  void FillFromColumns(const std::vector<std::string>& names, const std::vector<TFieldType>& types,
                       const std::vector<std::string>& declaredTypes);
  // Opens the statement for no row and takes the result columns: field
  // names, selected names and field types.
  void FetchFieldNamesAndTypes(const std::string& statement);

private:
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace qb
