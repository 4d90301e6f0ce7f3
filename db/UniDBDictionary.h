#pragma once
#include "db/DBDictionary.h"

namespace qb {

// The dictionary of a connection of the connection layer: tables and views
// from its catalogue.
class TUniDBDictionary : public TDBDictionary {
public:
  // The connection's name as the logon shows it ("user@server:port:database"
  // without the empty parts; the file path for SQLite).
  std::string DescribeConnection() override;
  // Catalogue "Tables" of type "TABLE", restricted to the database and the
  // schema; names in catalogue order.
  std::vector<std::string> GetTables(const std::string& schema) override;
  // The same for type "VIEW".
  std::vector<std::string> GetViews(const std::string& schema) override;

protected:
  std::vector<std::string> GetObjects(const std::string& schema, const char* type);
};

}  // namespace qb
