/*
 * Reads and writes logon values in three stores: saved logons in the registry, session file
 * sections and command-line text. TLogonOption handles the password fields, and TDBLogonOption
 * first calls the base and then adds UseUnicode, UseSSH and the SSH values. Every password passes
 * through StoredToPassword or PasswordToStored, and every writer marks it encrypted. Registry
 * access goes through TLogonRegistryKey, which creates its key on open, so loading an unknown name
 * leaves an empty key behind.
 */
#include "db/DBLogonOption.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "db/PasswordCipher.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "base/SessionFile.h"

namespace qb {

namespace {

// Read and write for the owner only.
constexpr mode_t kPrivateFileMode = 0600;
constexpr const char* kMaskedPassword = "******";

// A stored password: deciphered when it was stored enciphered and is not empty.
std::string StoredToPassword(const std::string& stored, bool encrypted) {
  // The flag read next to the value decides. A value stored with the flag false is returned as it
  // is, and an empty value never reaches DecryptPassword.
  return encrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

std::string PasswordToStored(const std::string& password) {
  // An empty password stays empty, so every reader sees it as empty whatever the encrypted flag
  // says.
  return password.empty() ? std::string() : EncryptPassword(password);
}

// A session file that logon values are written to: created private to the
// user, and made private when it receives a secret.
void MakePrivate(TSessionFile& file, bool writesSecret) {
  // The second argument tells whether this write carries a secret.
  file.Ini().SetCreateMode(kPrivateFileMode, writesSecret);
}

}  // namespace

// ------------------------------------------------------------- TLogonOption

void TLogonOption::LoadFromRegistry(const std::string& name) {
  TLogonRegistryKey key(SavedLogonKey(name));
  // The fields are assigned only after decryption returns, so a throwing DecryptPassword leaves
  // all three as they were.
  const bool savePassword = key.ReadBool("Save Password", false);
  const bool encrypted = key.ReadBool("PasswordEncrypted", false);
  Password = StoredToPassword(key.ReadString("Password"), encrypted);
  SavePassword = savePassword;
  PasswordEncrypted = encrypted;
}

void TLogonOption::SaveToRegistry(const std::string& name) {
  // With SavePassword off an empty value is written, overwriting a password saved earlier. The
  // flag is still written true, since an empty value reads back empty either way.
  const std::string stored = SavePassword ? PasswordToStored(Password) : std::string();
  TLogonRegistryKey key(SavedLogonKey(name));
  key.WriteBool("Save Password", SavePassword);
  key.WriteBool("PasswordEncrypted", true);
  key.WriteString("Password", stored);
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  const bool savePassword = file.ReadBool(section, "SavePassword", false);
  const bool encrypted = file.ReadBool(section, "PasswordEncrypted", false);
  Password = StoredToPassword(file.ReadString(section, "Password"), encrypted);
  SavePassword = savePassword;
  PasswordEncrypted = encrypted;
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  // The password is written whatever SavePassword says; only a non-empty cipher makes MakePrivate
  // restrict the file.
  const std::string stored = PasswordToStored(Password);
  TSessionFile file(fileName);
  MakePrivate(file, !stored.empty());
  file.WriteBool(section, "SavePassword", SavePassword);
  file.WriteBool(section, "PasswordEncrypted", true);
  file.WriteString(section, "Password", stored);
}

void TLogonOption::SaveToSessionFile(const std::string& fileName, const std::string& section) {
  // The password is put aside while the logon is written without it, and
  // comes back whatever happens.
  struct TPasswordAside {
    TLogonOption& option;
    std::string password;
    bool aside;
    ~TPasswordAside() {
      if (aside) option.Password = std::move(password);
    }
  } guard{*this, SavePassword ? std::string() : std::move(Password), !SavePassword};
  // Clearing is needed because a moved-from string has an unspecified value.
  if (guard.aside) Password.clear();
  // The chmod that follows also narrows a file that existed before this write.
  SaveToIni(fileName, section);
  // The file now tells how to log on: only its owner reads it.
  if (::chmod(fileName.c_str(), kPrivateFileMode) != 0)
    throw Exception("Cannot make the session file " + fileName + " private: " + std::strerror(errno));
}

std::string TLogonOption::MaskedParams() const {
  const std::string params = ToParams();
  static constexpr std::string_view kEntry = "password=\"";
  const std::string lower = AsciiLower(params);
  std::string out;
  out.reserve(params.size());
  std::size_t pos = 0;
  // Searching a lowercased copy finds "Password=" and "SSHPassword=" alike, and the positions
  // still match params because ASCII lowering keeps the length.
  for (std::size_t hit; (hit = lower.find(kEntry, pos)) != std::string::npos;) {
    const std::size_t valueStart = hit + kEntry.size();
    out.append(params, pos, valueStart - pos);
    // The value is the option's own password when it is that; otherwise it
    // runs to the next quote.
    std::size_t valueEnd;
    // Example: Password `p"q` in `password="p"q"` matches its own value followed by a quote, so
    // three characters are masked. Stopping at the first quote would leave `q` visible. An empty
    // value `""` gets no mask.
    if (!Password.empty() && params.compare(valueStart, Password.size(), Password) == 0 &&
        params.compare(valueStart + Password.size(), 1, "\"") == 0)
      valueEnd = valueStart + Password.size();
    else
      valueEnd = std::min(params.find('"', valueStart), params.size());
    if (valueEnd > valueStart) out += kMaskedPassword;
    pos = valueEnd;
  }
  out.append(params, pos, std::string::npos);
  return out;
}

std::vector<std::string> TLogonOption::SavedLogonNames() const {
  TRegistry registry;
  std::vector<std::string> names;
  for (const std::string& keyName : registry.GetKeyNames(RegistryKey()))
    if (!SameTextAscii(keyName, "LastTime")) names.push_back(DecodeKeyName(keyName));
  return names;
}

std::string TLogonOption::LastLogonName(std::string_view role) const {
  TRegistry registry;
  // Role "Source" reads "LastSourceServer", and an empty role reads "LastServer". An absent value
  // gives an empty string.
  return registry.ReadString(RegistryKey(), "Last" + std::string(role) + "Server").value_or("");
}

void TLogonOption::SetLastLogonName(std::string_view name, std::string_view role) const {
  TRegistry registry;
  registry.WriteString(RegistryKey(), "Last" + std::string(role) + "Server", name);
}

std::string TLogonOption::SavedLogonKey(std::string_view name) const {
  return RegistryKey() + "\\" + EncodeKeyName(name);
}

// A backslash separates registry key levels, so it cannot stay inside a key name.
std::string TLogonOption::EncodeKeyName(std::string_view name) { return ReplaceAll(name, "\\", "//"); }

std::string TLogonOption::DecodeKeyName(std::string_view keyName) {
  return ReplaceAll(ReplaceAll(keyName, "//", "\\"), "_$slash$_", "\\");
}

std::string TLogonOption::ParamValue(const std::vector<std::string>& params, std::string_view name) {
  return std::string(Trim(ParamValueAsGiven(params, name)));
}

std::string TLogonOption::ParamValueAsGiven(const std::vector<std::string>& params, std::string_view name) {
  for (const std::string& param : params) {
    // Only the first "=" splits, so "password=a=b" gives "a=b". The first matching entry wins.
    const std::size_t eq = param.find('=');
    if (eq == std::string::npos) continue;
    if (SameTextAscii(std::string_view(param).substr(0, eq), name)) return param.substr(eq + 1);
  }
  return {};
}

// ----------------------------------------------------------- TDBLogonOption

std::string TDBLogonOption::ListNameOf(std::string_view dbType) {
  if (dbType == "PostgreSQL") return "Postgres";
  if (dbType == "SQL Server") return "SqlServer";
  return std::string(dbType);
}

std::string TDBLogonOption::RegistryKey() const { return "Software\\Larkmoor\\" + ListNameOf(DBType()) + "List"; }

void TDBLogonOption::LoadFromRegistry(const std::string& name) {
  TLogonOption::LoadFromRegistry(name);
  TLogonRegistryKey key(SavedLogonKey(name));
  const std::optional<std::string> useUnicode = key.Read("UseUnicode");
  // An absent value gives "0", while a present one becomes "True" or "False".
  UseUnicode = useUnicode ? (UseUnicodeToBool(*useUnicode) ? "True" : "False") : "0";
  UseSSH = key.ReadBool("UseSSH", false);
  // Without a tunnel the SSH values are not read, and SSHOptions keeps what it held.
  if (!UseSSH) return;
  TSSHConnectionOption ssh;
  ssh.SSHHost = key.ReadString("SSHHost");
  // A missing or non-numeric port gives 22.
  ssh.SSHPort = static_cast<int>(key.ReadInteger("SSHPort", 22));
  ssh.SSHUserName = key.ReadString("SSHUserName");
  ssh.SSHSavePassword = key.ReadBool("SSHSavePassword", false);
  ssh.SSHPasswordEncrypted = key.ReadBool("SSHPasswordEncrypted", false);
  ssh.SSHPassword = StoredToPassword(key.ReadString("SSHPassword"), ssh.SSHPasswordEncrypted);
  // Built in a local and moved in only after every read has succeeded, so a throwing decryption
  // leaves SSHOptions unchanged.
  SSHOptions = std::move(ssh);
}

void TDBLogonOption::SaveToRegistry(const std::string& name) {
  // A tunnel password the user does not want kept is stored empty, so that
  // one saved earlier does not stay behind.
  const std::string sshStored =
      UseSSH && SSHOptions.SSHSavePassword ? PasswordToStored(SSHOptions.SSHPassword) : std::string();
  // The base writes the password fields first, through its own key object.
  TLogonOption::SaveToRegistry(name);
  TLogonRegistryKey key(SavedLogonKey(name));
  key.WriteBool("UseUnicode", UseUnicodeToBool(UseUnicode));
  key.WriteBool("UseSSH", UseSSH);
  // When UseSSH is off, SSH values stored earlier stay in the key.
  if (!UseSSH) return;
  key.WriteString("SSHHost", SSHOptions.SSHHost);
  key.WriteInteger("SSHPort", SSHOptions.SSHPort);
  key.WriteString("SSHUserName", SSHOptions.SSHUserName);
  key.WriteBool("SSHSavePassword", SSHOptions.SSHSavePassword);
  key.WriteBool("SSHPasswordEncrypted", true);
  key.WriteString("SSHPassword", sshStored);
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TLogonOption::LoadFromIni(fileName, section);
  TSessionFile file(fileName);
  // Here an absent value gives "False", not the "0" of the registry path.
  UseUnicode = file.ReadBool(section, "UseUnicode", false) ? "True" : "False";
  UseSSH = file.ReadBool(section, "UseSSH", false);
  if (!UseSSH) return;
  TSSHConnectionOption ssh;
  ssh.SSHHost = file.ReadString(section, "SSHHost");
  ssh.SSHPort = static_cast<int>(file.ReadInteger(section, "SSHPort", 22));
  ssh.SSHUserName = file.ReadString(section, "SSHUserName");
  ssh.SSHSavePassword = file.ReadBool(section, "SSHSavePassword", false);
  ssh.SSHPasswordEncrypted = file.ReadBool(section, "SSHPasswordEncrypted", false);
  ssh.SSHPassword = StoredToPassword(file.ReadString(section, "SSHPassword"), ssh.SSHPasswordEncrypted);
  SSHOptions = std::move(ssh);
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  // The tunnel password is kept only when the user asked for it, as in the
  // saved logons.
  const std::string sshStored =
      UseSSH && SSHOptions.SSHSavePassword ? PasswordToStored(SSHOptions.SSHPassword) : std::string();
  TLogonOption::SaveToIni(fileName, section);
  TSessionFile file(fileName);
  // DBType is written only to session files, not to saved logons.
  MakePrivate(file, !sshStored.empty());
  file.WriteBool(section, "UseUnicode", UseUnicodeToBool(UseUnicode));
  file.WriteBool(section, "UseSSH", UseSSH);
  file.WriteString(section, "DBType", DBType());
  if (!UseSSH) return;
  file.WriteString(section, "SSHHost", SSHOptions.SSHHost);
  file.WriteInteger(section, "SSHPort", SSHOptions.SSHPort);
  file.WriteString(section, "SSHUserName", SSHOptions.SSHUserName);
  file.WriteBool(section, "SSHSavePassword", SSHOptions.SSHSavePassword);
  file.WriteBool(section, "SSHPasswordEncrypted", true);
  file.WriteString(section, "SSHPassword", sshStored);
}

std::string TDBLogonOption::Describe() const {
  return "DBType: " + DBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

// -------------------------------------------------------- TLogonRegistryKey

TLogonRegistryKey::TLogonRegistryKey(std::string keyPath) : keyPath_(std::move(keyPath)) {
  // The key is created even when only reading from it.
  if (!registry_.KeyExists(keyPath_)) registry_.CreateKey(keyPath_);
}

std::optional<std::string> TLogonRegistryKey::Read(std::string_view name) { return registry_.ReadString(keyPath_, name); }

std::string TLogonRegistryKey::ReadString(std::string_view name, std::string_view defaultValue) {
  std::optional<std::string> value = Read(name);
  return value ? std::move(*value) : std::string(defaultValue);
}

bool TLogonRegistryKey::ReadBool(std::string_view name, bool defaultValue) {
  const std::optional<std::string> value = Read(name);
  // A present but unreadable value also falls back to the default.
  return value ? RegistryTextToBool(*value, defaultValue) : defaultValue;
}

long long TLogonRegistryKey::ReadInteger(std::string_view name, long long defaultValue) {
  const std::optional<std::string> value = Read(name);
  if (!value) return defaultValue;
  const std::string_view text = Trim(*value);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole trimmed text must be a number: " 2200 " gives 2200. "22x", an empty text or a value
  // too large for long long gives the default.
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? number : defaultValue;
}

void TLogonRegistryKey::WriteString(std::string_view name, std::string_view value) {
  registry_.WriteString(keyPath_, name, value);
}

// Booleans are stored as the texts "1" and "0".
void TLogonRegistryKey::WriteBool(std::string_view name, bool value) { WriteString(name, value ? "1" : "0"); }

void TLogonRegistryKey::WriteInteger(std::string_view name, long long value) { WriteString(name, std::to_string(value)); }

bool UseUnicodeToBool(std::string_view text) { return RegistryTextToBool(text, false); }

}  // namespace qb
