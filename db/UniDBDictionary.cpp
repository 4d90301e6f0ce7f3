/*
 * Lists the tables or views of a schema. It fills the restrictions of a "Tables" metadata read on
 * the connection that RequireConnection returns, then collects TABLE_NAME from each row in the
 * order the catalogue returns them.
 */
#include "db/UniDBDictionary.h"

#include "db/DBLogon.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"

namespace qb {

std::string TUniDBDictionary::DescribeConnection() { return ConnectionDisplayName(RequireConnection()); }

std::vector<std::string> TUniDBDictionary::GetObjects(const std::string& schema, const char* type) {
  TUniConnection& connection = RequireConnection();
  TUniMetaData meta(&connection);
  meta.SetMetaDataKind("Tables");
  // The "Tables" restriction check accepts TABLE_CATALOG, but the catalogue read never filters on
  // its value.
  meta.Restrictions().SetValue("TABLE_CATALOG", connection.Database());
  meta.Restrictions().SetValue("TABLE_SCHEMA", MetaName(schema));
  meta.Restrictions().SetValue("TABLE_TYPE", type);
  meta.Open();
  std::vector<std::string> names;
  names.reserve(meta.RecordCount());
  for (; !meta.Eof(); meta.Next()) names.push_back(meta.FieldByName("TABLE_NAME"));
  return names;
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) { return GetObjects(schema, "TABLE"); }

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) { return GetObjects(schema, "VIEW"); }

}  // namespace qb
