#include "source/DBTableStruct.h"

#include "base/Log.h"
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
  DBTypes() = factory_->Dictionary().GetDBFieldTypes(Schema(), Table());
  log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema() + "." + Table());
  const std::string statement = factory_->Dictionary().SelectAllSql(Schema(), Table()) + " where 1=0";
  FetchFieldNamesAndTypes(statement);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + statement);
}

void TDBTableStruct::FillFromQuery(const std::string& statement) { FetchFieldNamesAndTypes(statement); }

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& statement) {
  if (!factory_) throw Exception("TDBTableStruct.FetchFieldNamesAndTypes: no database object factory.");
  FieldNames().Clear();
  SelectedNames().Clear();
  FieldTypes().Clear();
  TUniQuery query(factory_->Connection());
  query.SetQueryRecCount(false);
  query.SetUniDirectional(true);
  query.SetFetchRows(1);
  query.SetSQL(statement);
  query.Open();
  for (int i = 0; i < query.FieldCount(); ++i) {
    const std::string name(query.FieldName(i));
    FieldNames().Add(name);
    SelectedNames().Add(name);
    FieldTypes().Set(name, UniFieldType(query, i));
    // A query's columns have no dictionary entry: their declared types stand in.
    if (!DBTypes().Contains(name)) DBTypes().Set(name, std::string(query.FieldDeclType(i)));
  }
  query.Close();
}

}  // namespace qb
