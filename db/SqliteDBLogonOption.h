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
  // The encryption scheme of the file, named by a session ("EncryptionAlgorithm"
  // of the logon section) or the command line ("sqlite_cipher"): a scheme name
  // or a logon algorithm name (db/UniConnection.h). Empty: the logon tries
  // every scheme. Not kept in the registry.
  std::string EncryptionAlgorithm;

  // Fails with "Please choose Sqlite file." for an empty path and
  // "File " + path + " not exists." for a path that names no file.
  bool Check() override;
  // A saved logon names no scheme: EncryptionAlgorithm becomes empty.
  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  // Writes "EncryptionAlgorithm" after "Database" when it is set (or to clear
  // a value the section holds).
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  // "sqlite_database" (else "database"), "sqlite_password" (else "password"),
  // "sqlite_unicode" lower-cased (else "False"), "sqlite_cipher".
  void LoadFromParams(const std::vector<std::string>& params) override;
  // "sqlite_database", "database", "sqlite_password", "password",
  // "sqlite_unicode", "sqlite_cipher".
  std::vector<std::string> ParamNames() const override;
  // ' sqlite_database="..." sqlite_password="..." sqlite_unicode="..."', then
  // ' sqlite_cipher="..."' when EncryptionAlgorithm is set.
  std::string ToParams() const override;
  // Database, Password, UseUnicode; WriteConnection also sets the
  // connection's "EncryptionAlgorithm" to EncryptionAlgorithm (the logon's
  // named scheme, or none).
  void ReadConnection(TUniConnection& connection) override;
  void WriteConnection(TUniConnection& connection) override;
  // "Direct" = "True", "NativeDate" = "False".
  void InitConnection(TUniConnection& connection) override;
  std::string DBType() const override { return "Sqlite"; }
};

// Makes the SQLite logon option findable under its qualified class name.
void RegisterSqliteDBLogonOption();

}  // namespace qb
