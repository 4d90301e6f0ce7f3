#pragma once
// The logon of one database connection: owns the connection, the SSH tunnel,
// the logon option and (once used) the logon dialog, and logs on from a
// session file section, from command-line parameters or through the dialog.
//
//   TDBLogon logon("Sqlite");
//   logon.LogonFromParams({"sqlite_database=/data/shop.db", "sqlite_password=secret"});
//   ... logon.Connection() ...
//   logon.Logoff();

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/SSHConnection.h"
#include "db/UniConnection.h"

namespace qb {

class TDBLogonOption;
class TDBLogonForm;

// "user@server:port:database" with the empty parts (and a port of 0) left out
// and no ":" at the end; the file path for SQLite.
std::string ConnectionDisplayName(const TUniConnection& connection);

class TDBLogon {
public:
  // Creates the connection (provider name of the kind), the tunnel and the
  // kind's logon option, and applies the option's InitConnection.
  explicit TDBLogon(std::string kind);
  ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& Kind() const { return kind_; }
  TDBLogonOption& LogonOption() const { return *option_; }
  TUniConnection& Connection() { return connection_; }
  const TUniConnection& Connection() const { return connection_; }
  TSSHConnection& Tunnel() { return tunnel_; }

  // Logs on with the values of a section of a session file ("SourceDB").
  // Returns whether the connection is open; a failure raises
  // "Can not via ini login database " + database + ". " + message (with
  // "At SSH connect: " before the message when the tunnel failed).
  bool LogonFromIni(const std::string& fileName, const std::string& section);
  // The same for a command-line run: a section without a password takes the
  // one the run was given (the logon option's TakeCommandLinePassword).
  bool LogonFromIni(const std::string& fileName, const std::string& section, const std::vector<std::string>& params);
  // Logs on with command-line "name=value" parameters; a failure raises
  // "Can not via cmd login database " + database + ". " + message.
  bool LogonFromParams(const std::vector<std::string>& params);
  // Shows the kind's logon dialog; returns whether the connection is open.
  // Without the windows it raises "Can not find class type: " + name.
  bool LogonByDialog();
  // Closes the connection, then the tunnel.
  void Logoff();
  // Whether the connection is usable, reopening it when it is not; an error
  // of the reopening goes to the message handler and gives false.
  bool CheckConnection();
  // The logon option's name of the connection (the file path for SQLite).
  std::string ConnectionName();

  // Where CheckConnection shows a failed reopening (a message box in the
  // windows). Without a handler the message is logged at error level.
  void SetMessageHandler(std::function<void(const std::string&)> handler) { messageHandler_ = std::move(handler); }

  // The logon dialog, once created.
  TDBLogonForm* LogonForm() const { return form_.get(); }

private:
  // Opens the connection the way the kind's dialog does (SQLite: the
  // encryption attempts with the connection's password, or only the scheme
  // a session or the command line names).
  void ConnectDatabase();
  bool LogonFromIni(const std::string& fileName, const std::string& section, const std::vector<std::string>* params);
  void ShowMessage(const std::string& message);

  std::string kind_;
  TUniConnection connection_;
  TSSHConnection tunnel_;
  std::unique_ptr<TDBLogonOption> option_;
  std::unique_ptr<TDBLogonForm> form_;
  std::function<void(const std::string&)> messageHandler_;
};

// Refusal of a tunnel for a connection without a port (an SQLite file).
inline constexpr const char* kTunnelNeedsServerMessage =
    "An SSH tunnel forwards the port of a database server, and an SQLite database has none: it is a file, "
    "opened directly on this computer, so nothing of it can pass through the tunnel. Turn off UseSSH "
    "(\"Use SSH Tunnel\" in the logon dialog) to open the file.";

// Opens `tunnel` towards the connection's port and points the connection at
// its local end ("127.0.0.1" and the tunnel's local port). A connection
// without a port (a database file) raises kTunnelNeedsServerMessage before
// anything is sent to the SSH server.
void OpenTunnelFor(TUniConnection& connection, TSSHConnection& tunnel);

}  // namespace qb
