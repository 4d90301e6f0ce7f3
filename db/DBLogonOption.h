#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "platform/Registry.h"

namespace qb {

class TUniConnection;
class TSSHConnection;

// Base of all logon options: the values needed to open a connection, kept in
// the per-user registry store (saved logons), in a section of a session file
// and on the command line. Passwords are stored enciphered in both files.
class TLogonOption : public TObject {
public:
  std::string Password;
  bool SavePassword = false;
  // As last read; writers always store true.
  bool PasswordEncrypted = false;
  // Set by Check when it fails.
  std::string ErrorMessage;

  // The registry key of the saved logons of the kind.
  virtual std::string RegistryKey() const = 0;
  // Whether the values can be used to log on; ErrorMessage says why not.
  virtual bool Check() = 0;
  // The values of the saved logon `name`. A name not stored yet
  // creates its empty key and gives the defaults.
  virtual void LoadFromRegistry(const std::string& name);
  // Stores the values as saved logon `name`. The password is kept only
  // when SavePassword is set.
  virtual void SaveToRegistry(const std::string& name);
  // The values of a section of a session file.
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  // Writes the values into a section of a session file; the password
  // is written enciphered whatever SavePassword says (the SSH password only
  // when SSHSavePassword is set). The file is made
  // private to the user (0600) when it is created or receives a password.
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string DisplayName() const = 0;
  // The values of command-line "name=value" parameters.
  virtual void LoadFromParams(const std::vector<std::string>& params) = 0;
  // A command-line run that logs on from a session file section: when the
  // section gives no password, the kind may take one that the run was given
  // (a parameter, a password file, the environment). Nothing by default.
  virtual void TakeCommandLinePassword(const std::vector<std::string>& /*params*/) {}
  // Added to the message of a failed command-line logon from a session file
  // section: what to do when the logon lacked a password it needs. Empty by
  // default.
  virtual std::string MissingPasswordHint() const { return {}; }
  // The command-line fragment of the values. It holds the password in
  // plain text: show MaskedParams instead.
  virtual std::string ToParams() const = 0;
  // A description for logs and windows; never holds a password.
  virtual std::string Describe() const { return {}; }
  // The names of the command-line parameters LoadFromParams reads.
  virtual std::vector<std::string> ParamNames() const { return {}; }

  // ToParams with every password value shown as "******".
  std::string MaskedParams() const;

  // Stores the logon in a section of a saved session so that a run of the
  // session logs on by itself: SaveToIni, with the password only when
  // SavePassword is set (an empty one otherwise, replacing one stored
  // earlier). The session file is then made private to the user (0600).
  void SaveToSessionFile(const std::string& fileName, const std::string& section);
  // Whether SaveToSessionFile stores a password.
  bool KeepsPassword() const { return SavePassword && !Password.empty(); }

  // The names of the saved logons, decoded, in store order ("LastTime" left out).
  std::vector<std::string> SavedLogonNames() const;
  // The saved logon that last connected in the role ("Source", "Dest" or
  // empty); empty when none.
  std::string LastLogonName(std::string_view role) const;
  void SetLastLogonName(std::string_view name, std::string_view role) const;
  // The registry key of saved logon `name`.
  std::string SavedLogonKey(std::string_view name) const;

  // Saved logon names as registry key names: "\" <-> "//" (and the older
  // "_$slash$_" read as "\").
  static std::string EncodeKeyName(std::string_view name);
  static std::string DecodeKeyName(std::string_view keyName);

  // The value of the first "name=value" entry whose name matches ignoring
  // case, trimmed; empty when there is none. Entries without "=" never match.
  static std::string ParamValue(const std::vector<std::string>& params, std::string_view name);
  // The same value exactly as given, blanks included (passwords).
  static std::string ParamValueAsGiven(const std::vector<std::string>& params, std::string_view name);
};

// The SSH tunnel values of a database logon.
class TSSHConnectionOption {
public:
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;
  // As last read; writers always store true.
  bool SSHPasswordEncrypted = false;
};

// Logon option of a database kind.
class TDBLogonOption : public TLogonOption {
public:
  // A boolean as text: "True"/"False" as a rule, "true"/"false" from the
  // command line, "0" from a saved logon that lacks it.
  std::string UseUnicode;
  bool UseSSH = false;
  TSSHConnectionOption SSHOptions;

  std::string RegistryKey() const override;
  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  std::string DisplayName() const override { return DBType(); }
  // "DBType: ..., UseSSH: -1|0, UseUnicode: ...".
  std::string Describe() const override;

  // The values held by the connection.
  virtual void ReadConnection(TUniConnection& connection) = 0;
  // The values into the connection.
  virtual void WriteConnection(TUniConnection& connection) = 0;
  // The kind name.
  virtual std::string DBType() const = 0;
  // UseSSH from the tunnel's state, the SSH values from the tunnel,
  // then ReadConnection.
  virtual void ReadConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel);
  // The SSH values into the tunnel (an empty SSH password chooses
  // public-key authentication), then WriteConnection.
  virtual void WriteConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel);
  // Connection options set once when the logon is created.
  virtual void InitConnection(TUniConnection& /*connection*/) {}
  virtual void AfterConnect(TUniConnection& /*connection*/) {}
  // Gives "user@server:port:database" with the empty parts left out.
  virtual std::string ConnectionName(TUniConnection& connection) const;

  // The list name of the registry key of a kind: the kind, with "PostgreSQL"
  // as "Postgres" and "SQL Server" as "SqlServer".
  static std::string ListNameOf(std::string_view dbType);
};

// One key of the per-user registry store as logon options use it: opened with
// creation allowed; booleans stored as integers 1/0 (any non-zero integer or
// "true" reads as true), integers in decimal, texts as they are.
class TLogonRegistryKey {
public:
  explicit TLogonRegistryKey(std::string keyPath);

  std::optional<std::string> Read(std::string_view name);
  std::string ReadString(std::string_view name, std::string_view defaultValue = "");
  bool ReadBool(std::string_view name, bool defaultValue);
  long long ReadInteger(std::string_view name, long long defaultValue);

  void WriteString(std::string_view name, std::string_view value);
  void WriteBool(std::string_view name, bool value);
  void WriteInteger(std::string_view name, long long value);

private:
  TRegistry registry_;
  std::string keyPath_;
};

// A UseUnicode text as a boolean ("True"/"true"/non-zero integer; anything
// unreadable is false).
bool UseUnicodeToBool(std::string_view text);

}  // namespace qb
