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
}

void TSqliteDBLogonOption::SaveToRegistry(const std::string& name) {
  TDBLogonOption::SaveToRegistry(name);
  TLogonRegistryKey(SavedLogonKey(name)).WriteString("Database", Database);
}

void TSqliteDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  Database = TSessionFile(fileName).ReadString(section, "Database");
}

void TSqliteDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TSessionFile(fileName).WriteString(section, "Database", Database);
}

void TSqliteDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
  Database = ParamValue(params, "sqlite_database");
  if (Database.empty()) Database = ParamValue(params, "database");
  Password = ParamValue(params, "sqlite_password");
  if (Password.empty()) Password = ParamValue(params, "password");
  const std::string useUnicode = ParamValue(params, "sqlite_unicode");
  UseUnicode = useUnicode.empty() ? "False" : AsciiLower(useUnicode);
}

std::vector<std::string> TSqliteDBLogonOption::ParamNames() const {
  return {"sqlite_database", "database", "sqlite_password", "password", "sqlite_unicode"};
}

std::string TSqliteDBLogonOption::ToParams() const {
  return " sqlite_database=\"" + Database + "\" sqlite_password=\"" + Password + "\" sqlite_unicode=\"" + UseUnicode +
         "\"";
}

void RegisterSqliteDBLogonOption() {
  TRttiUtil::RegisterType<TSqliteDBLogonOption>(QualifiedClassName("Sqlite", kRoleDBLogonOption));
}

}  // namespace qb
