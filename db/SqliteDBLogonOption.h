#pragma once
#include <string>
#include <vector>

#include "db/DBLogonOption.h"

namespace qb {

// Logon option of an SQLite database file.
class TSqliteDBLogonOption : public TDBLogonOption {
public:
  // Path of the database file.
  std::string Database;

  // Fails with "Please choose Sqlite file." for an empty path and
  // "File " + path + " not exists." for a path that names no file.
  bool Check() override;
  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  // "sqlite_database" (else "database"), "sqlite_password" (else "password"),
  // "sqlite_unicode" lower-cased (else "False").
  void LoadFromParams(const std::vector<std::string>& params) override;
  // "sqlite_database", "database", "sqlite_password", "password",
  // "sqlite_unicode".
  std::vector<std::string> ParamNames() const override;
  // ' sqlite_database="..." sqlite_password="..." sqlite_unicode="..."'.
  std::string ToParams() const override;
  void ReadConnection(TUniConnection& connection) override;
  void WriteConnection(TUniConnection& connection) override;
  // "Direct" = "True", "NativeDate" = "False".
  void InitConnection(TUniConnection& connection) override;
  std::string DBType() const override { return "Sqlite"; }
};

// Makes the SQLite logon option findable under its qualified class name.
void RegisterSqliteDBLogonOption();

}  // namespace qb
