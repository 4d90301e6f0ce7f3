/*
 * Fills a table or query structure from a connection's result columns. FillStruct takes the
 * table's type texts from the dictionary and then opens a select that returns no row.
 * FillFromQuery first checks that the statement only reads. Both pass through
 * FetchFieldNamesAndTypes, which collects each column's name, field type and declared type and
 * hands them to FillFromColumns. A factory must be set first.
 */
#include "source/DBTableStruct.h"

#include "app/Log.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "source/UniDBReader.h"

namespace qb {

void TDBTableStruct::SetDBObjectFactory(TDBObjectFactory* factory) {
  factory_ = factory;
  if (factory_) SetDBType(factory_->DBType());
}

void TDBTableStruct::FillStruct() {
  if (!factory_) throw Exception("TDBTableStruct.FillStruct: no database object factory.");
  TLogger& log = TLog::GetGlobalLogger();
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType());
  // Dictionary types go in first because FillFromColumns adds a declared type only for names
  // DBTypes lacks, so the dictionary's text wins.
  DBTypes() = factory_->Dictionary().GetDBFieldTypes(Schema(), Table());
  log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema() + "." + Table());
  // Appending " where 1=0" to the dictionary's select-all text gives a result with every column
  // but no row.
  const std::string statement = factory_->Dictionary().SelectAllSql(Schema(), Table()) + " where 1=0";
  FetchFieldNamesAndTypes(statement);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + statement);
}

void TDBTableStruct::FillFromQuery(const std::string& statement) {
  if (!factory_ || !factory_->Connection())
    throw Exception("TDBTableStruct.FillFromQuery: no database object factory.");
  CheckReadOnlyQuery(*factory_->Connection(), statement);
  FetchFieldNamesAndTypes(statement);
}

void TDBTableStruct::FillFromColumns(const std::vector<std::string>& names, const std::vector<TFieldType>& types,
                                     const std::vector<std::string>& declaredTypes) {
  FieldNames().Clear();
  SelectedNames().Clear();
  FieldTypes().Clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    FieldNames().Add(name);
    SelectedNames().Add(name);
    // Types and declared types are matched by position; if a list is shorter than names, the later
    // columns get ftUnknown or an empty declared type.
    FieldTypes().Set(name, i < types.size() ? types[i] : ftUnknown);
    // A query's columns have no dictionary entry: their declared types stand in.
    if (!DBTypes().Contains(name)) DBTypes().Set(name, i < declaredTypes.size() ? declaredTypes[i] : std::string());
  }
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& statement) {
  if (!factory_) throw Exception("TDBTableStruct.FetchFieldNamesAndTypes: no database object factory.");
  FieldNames().Clear();
  SelectedNames().Clear();
  FieldTypes().Clear();
  TUniQuery query(factory_->Connection());
  // Forward-only, with no record count and one row per fetch, because only the column metadata is
  // wanted.
  query.SetQueryRecCount(false);
  query.SetUniDirectional(true);
  query.SetFetchRows(1);
  query.SetSQL(statement);
  query.Open();
  std::vector<std::string> names, declaredTypes;
  std::vector<TFieldType> types;
  for (int i = 0; i < query.FieldCount(); ++i) {
    names.emplace_back(query.FieldName(i));
    types.push_back(UniFieldType(query, i));
    declaredTypes.emplace_back(query.FieldDeclType(i));
  }
  query.Close();
  FillFromColumns(names, types, declaredTypes);
}

}  // namespace qb
