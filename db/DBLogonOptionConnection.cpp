// Transfer of logon values to and from the database connection and the SSH
// tunnel.
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/SSHConnection.h"
#include "db/SqliteDBLogonOption.h"
#include "db/UniConnection.h"

namespace qb {

// Copies the tunnel's host, port, user name and password into SSHOptions, then lets the
// kind-specific ReadConnection fill the database values. UseSSH reflects whether the tunnel is
// open at the moment of reading, not any stored choice.
void TDBLogonOption::ReadConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel) {
  UseSSH = tunnel.IsOpen();
  SSHOptions.SSHHost = tunnel.Host();
  SSHOptions.SSHPort = tunnel.Port();
  SSHOptions.SSHUserName = tunnel.UserName();
  SSHOptions.SSHPassword = tunnel.Password();
  ReadConnection(connection);
}

// Reverses ReadConnectionAndTunnel by writing SSHOptions onto the tunnel and then calling
// WriteConnection. UseSSH is never written here, so this method does not open or close the tunnel.
void TDBLogonOption::WriteConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel) {
  tunnel.SetHost(SSHOptions.SSHHost);
  tunnel.SetPort(SSHOptions.SSHPort);
  tunnel.SetUserName(SSHOptions.SSHUserName);
  tunnel.SetPassword(SSHOptions.SSHPassword);
  // Without a tunnel password the user's public keys log on.
  tunnel.SetAuthentication(SSHOptions.SSHPassword.empty() ? kSSHPublicKeyAuthentication : kSSHDefaultAuthentication);
  WriteConnection(connection);
}

std::string TDBLogonOption::ConnectionName(TUniConnection& connection) const {
  return ConnectionDisplayName(connection);
}

void TSqliteDBLogonOption::ReadConnection(TUniConnection& connection) {
  Database = connection.Database();
  Password = connection.Password();
  UseUnicode = connection.SpecificOptions().Value("UseUnicode");
}

void TSqliteDBLogonOption::WriteConnection(TUniConnection& connection) {
  connection.SetDatabase(Database);
  connection.SetPassword(Password);
  connection.SpecificOptions().SetValue("UseUnicode", UseUnicode);
  // ReadConnection never reads EncryptionAlgorithm back. Only AfterConnect refreshes that field.
  connection.SpecificOptions().SetValue("EncryptionAlgorithm", EncryptionAlgorithm);
}

// Once connected, stores the scheme name produced by mapping the requested name through
// CipherSchemeOf and back through CipherSchemeName. While not connected, the field keeps its old
// value.
void TSqliteDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  const std::string algorithm = connection.SpecificOptions().Value("EncryptionAlgorithm");
  // No key: a plain file, whatever scheme was asked for.
  const bool plain = connection.SpecificOptions().Value("EncryptionKey").empty();
  EncryptionAlgorithm = plain ? std::string() : CipherSchemeName(CipherSchemeOf(algorithm));
}

// Fixed provider options that do not depend on any logon value.
void TSqliteDBLogonOption::InitConnection(TUniConnection& connection) {
  connection.SpecificOptions().SetValue("Direct", "True");
  connection.SpecificOptions().SetValue("NativeDate", "False");
}

}  // namespace qb
