#include "db/SqliteDBLogonOption.h"

#include <filesystem>

#include "db/DBObjectFactory.h"
#include "platform/Utf8.h"
#include "session/SessionFile.h"

namespace qb {

bool TSqliteDBLogonOption::Check() {
  if (Database.empty()) {
    ErrorMessage = "Please choose Sqlite file.";
    return false;
  }
  std::error_code error;
  const auto status = std::filesystem::status(Database, error);
  if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
    ErrorMessage = "File " + Database + " not exists.";
    return false;
  }
  ErrorMessage.clear();
  return true;
}

void TSqliteDBLogonOption::LoadFromRegistry(const std::string& name) {
  TDBLogonOption::LoadFromRegistry(name);
  Database = TLogonRegistryKey(SavedLogonKey(name)).ReadString("Database");
  EncryptionAlgorithm.clear();
}

void TSqliteDBLogonOption::SaveToRegistry(const std::string& name) {
  TDBLogonOption::SaveToRegistry(name);
  TLogonRegistryKey(SavedLogonKey(name)).WriteString("Database", Database);
}

void TSqliteDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  TSessionFile file(fileName);
  Database = file.ReadString(section, "Database");
  EncryptionAlgorithm = file.ReadString(section, "EncryptionAlgorithm");
}

void TSqliteDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TSessionFile file(fileName);
  file.WriteString(section, "Database", Database);
  if (!EncryptionAlgorithm.empty() || !file.ReadString(section, "EncryptionAlgorithm").empty())
    file.WriteString(section, "EncryptionAlgorithm", EncryptionAlgorithm);
}

void TSqliteDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
  Database = ParamValue(params, "sqlite_database");
  if (Database.empty()) Database = ParamValue(params, "database");
  Password = ParamValue(params, "sqlite_password");
  if (Password.empty()) Password = ParamValue(params, "password");
  const std::string useUnicode = ParamValue(params, "sqlite_unicode");
  UseUnicode = useUnicode.empty() ? "False" : AsciiLower(useUnicode);
  EncryptionAlgorithm = ParamValue(params, "sqlite_cipher");
}

std::vector<std::string> TSqliteDBLogonOption::ParamNames() const {
  return {"sqlite_database", "database", "sqlite_password", "password", "sqlite_unicode", "sqlite_cipher"};
}

std::string TSqliteDBLogonOption::ToParams() const {
  std::string params = " sqlite_database=\"" + Database + "\" sqlite_password=\"" + Password +
                       "\" sqlite_unicode=\"" + UseUnicode + "\"";
  if (!EncryptionAlgorithm.empty()) params += " sqlite_cipher=\"" + EncryptionAlgorithm + "\"";
  return params;
}

void RegisterSqliteDBLogonOption() {
  TRttiUtil::RegisterType<TSqliteDBLogonOption>(QualifiedClassName("Sqlite", kRoleDBLogonOption));
}

}  // namespace qb
