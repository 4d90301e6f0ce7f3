/*
 * Holds, checks and carries the logon settings of an SQLite file between the registry, an ini
 * section, command-line parameters and a connection, and finds the password of a command-line run.
 * Each Load and Save method first lets the base class handle the shared settings, then handles
 * Database and, outside the registry, EncryptionAlgorithm. CommandLinePassword tries its sources
 * in a fixed order and calls ReadPasswordFile only when no parameter gives a password.
 */
#include "db/SqliteDBLogonOption.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "db/DBObjectFactory.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "base/SessionFile.h"

namespace qb {

bool TSqliteDBLogonOption::Check() {
  if (Database.empty()) {
    ErrorMessage = "Please choose Sqlite file.";
    return false;
  }
  std::error_code error;
  // The error_code overload never throws: a path that cannot be examined reads as not existing, so
  // it gets the same message as a missing file.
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
  // An empty scheme is written only over a value already in the section, so a section that never
  // named one gets no empty key.
  if (!EncryptionAlgorithm.empty() || !file.ReadString(section, "EncryptionAlgorithm").empty())
    file.WriteString(section, "EncryptionAlgorithm", EncryptionAlgorithm);
}

void TSqliteDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
  Database = ParamValue(params, "sqlite_database");
  if (Database.empty()) Database = ParamValue(params, "database");
  Password = CommandLinePassword(params);
  const std::string useUnicode = ParamValue(params, "sqlite_unicode");
  // A given value is lower-cased, so "TRUE" becomes "true"; only an absent value gives the
  // capitalised "False".
  UseUnicode = useUnicode.empty() ? "False" : AsciiLower(useUnicode);
  EncryptionAlgorithm = ParamValue(params, "sqlite_cipher");
}

std::vector<std::string> TSqliteDBLogonOption::ParamNames() const {
  return {"sqlite_database", "database", "sqlite_password", "password", "sqlite_password_file", "sqlite_unicode", "sqlite_cipher"};
}

void TSqliteDBLogonOption::TakeCommandLinePassword(const std::vector<std::string>& params) {
  if (Trim(Password).empty()) Password = CommandLinePassword(params);
}

std::string TSqliteDBLogonOption::MissingPasswordHint() const {
  // No hint when no scheme is named or a password is present; blanks alone count as no password.
  if (EncryptionAlgorithm.empty() || !Trim(Password).empty()) return {};
  return std::string("The database is encrypted (") + EncryptionAlgorithm +
         ") and no password was given; the session holds one only when \"Save Password\" was ticked at the "
         "logon. Give it in the environment variable " + kSqlitePasswordVariable +
         " or in a file only you can read, with sqlite_password_file=FILE.";
}

std::string TSqliteDBLogonOption::ToParams() const {
  std::string params = " sqlite_database=\"" + Database + "\" sqlite_password=\"" + Password +
                       "\" sqlite_unicode=\"" + UseUnicode + "\"";
  if (!EncryptionAlgorithm.empty()) params += " sqlite_cipher=\"" + EncryptionAlgorithm + "\"";
  return params;
}

std::string ReadPasswordFile(const std::string& fileName) {
  // Only the first line is wanted: a password file is small.
  constexpr std::size_t kMaxBytes = 65536;
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, O_NOCTTY keeps a terminal
  // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs this
  // process starts; the checks below refuse anything but a regular file.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw Exception("Cannot read the password file " + fileName + ": " + std::strerror(errno));
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  // fstat on the open descriptor checks the file actually opened, not whatever the path names
  // later.
  if (::fstat(fd, &st) != 0) throw Exception("Cannot read the password file " + fileName + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw Exception("The password file " + fileName + " is not a regular file.");
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    // Mode 0644 has S_IROTH set and is reported as "0644"; 0600 passes.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw Exception("The password file " + fileName + " can be read by other users (mode " + mode +
                    "): it is not used. Let only its owner read it, for example with chmod 600.");
  }
  std::string content;
  char buf[4096];
  // Reads 4 KiB chunks until a line break has arrived, the file ends, or more than kMaxBytes are
  // held; an interrupted read is retried.
  while (content.size() <= kMaxBytes && content.find('\n') == std::string::npos) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception("Cannot read the password file " + fileName + ": " + std::strerror(errno));
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  const std::size_t eol = content.find('\n');
  // A file without a line break but within the limit counts as one line; past the limit without
  // one, it is refused.
  if (eol == std::string::npos && content.size() > kMaxBytes)
    throw Exception("The password file " + fileName + " holds no line break in its first 64 KiB.");
  std::string line = content.substr(0, eol);
  // Drops the CR of a CR LF ending; an empty file gives an empty password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string CommandLinePassword(const std::vector<std::string>& params) {
  // A password is used exactly as given: blanks around it belong to it. Only
  // one that is blank means "no password".
  for (const char* name : {"sqlite_password", "password"}) {
    std::string password = TLogonOption::ParamValueAsGiven(params, name);
    if (!Trim(password).empty()) return password;
  }
  const std::string file = TLogonOption::ParamValue(params, "sqlite_password_file");
  if (!file.empty()) {
    // Once a file is named, its line decides: a blank line gives no password and the environment
    // variable is not consulted, and a file that cannot be read raises.
    std::string password = ReadPasswordFile(file);
    return Trim(password).empty() ? std::string() : password;
  }
  // getenv gives null when the variable is unset; a blank value counts as none.
  if (const char* variable = std::getenv(kSqlitePasswordVariable); variable && !Trim(variable).empty())
    return variable;
  return {};
}

void RegisterSqliteDBLogonOption() {
  TRttiUtil::RegisterType<TSqliteDBLogonOption>(QualifiedClassName("Sqlite", kRoleDBLogonOption));
}

}  // namespace qb
