#pragma once
#include <string>

namespace qb {

// The SSH tunnel of a database logon: the settings the logon option copies in
// and out (host, port, user name, password of the SSH server; the database
// port as destination; the local port last used).
//
// Forwarding itself is not part of this program yet: Open raises
// "SSH tunnels are not available in this program.", and a tunnel is never
// open. SQLite logons never use one.
class TSSHConnection {
public:
  TSSHConnection() = default;
  ~TSSHConnection() { Close(); }
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  const std::string& Host() const { return host_; }
  void SetHost(std::string host) { host_ = std::move(host); }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  const std::string& UserName() const { return userName_; }
  void SetUserName(std::string name) { userName_ = std::move(name); }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  int LocalPort() const { return localPort_; }
  void SetLocalPort(int port) { localPort_ = port; }
  int DestPort() const { return destPort_; }
  void SetDestPort(int port) { destPort_ = port; }

  void Open();
  void Close() {}
  bool IsOpen() const { return false; }

private:
  std::string host_;
  int port_ = 22;
  std::string userName_;
  std::string password_;
  int localPort_ = 4217;
  int destPort_ = 0;
};

}  // namespace qb
