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
  // every scheme. After a logon, the scheme that opened the file (see
  // AfterConnect). Not kept in the registry.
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
  // "sqlite_database" (else "database"), the password of CommandLinePassword,
  // "sqlite_unicode" lower-cased (else "False"), "sqlite_cipher".
  void LoadFromParams(const std::vector<std::string>& params) override;
  // A blank password becomes the one of CommandLinePassword.
  void TakeCommandLinePassword(const std::vector<std::string>& params) override;
  // A section that names the scheme of an encrypted file but gave no
  // password (nor did the run): how the run can be given one.
  std::string MissingPasswordHint() const override;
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
  // An open connection tells the scheme that opened the file:
  // EncryptionAlgorithm becomes its name ("sqlcipher4", ...), or empty for a
  // plain file, so that a session saved from this logon names it.
  void AfterConnect(TUniConnection& connection) override;
  std::string DBType() const override { return "Sqlite"; }
};

// Name of the environment variable that may hold the password of a
// command-line run.
inline constexpr const char* kSqlitePasswordVariable = "QUILLBARROW_SQLITE_PASSWORD";

// The password of a command-line run, the first of these that is not blank,
// each taken exactly as given: "sqlite_password", "password", the first line
// of the file named by "sqlite_password_file" (without its line ending), the
// environment variable QUILLBARROW_SQLITE_PASSWORD. Empty when all are blank.
// A password file that cannot be read, is not a regular file or can be read
// by other users than its owner raises a message saying so.
std::string CommandLinePassword(const std::vector<std::string>& params);

// The first line of a password file, refused (with a message) when the file
// is not a regular file or when its group or other users may read it.
std::string ReadPasswordFile(const std::string& fileName);

// Makes the SQLite logon option findable under its qualified class name.
void RegisterSqliteDBLogonOption();

}  // namespace qb
