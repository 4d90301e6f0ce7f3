#pragma once
// The SSH tunnel of a database logon: an SSH client connection (libssh) and a
// local TCP port that forwards every connection made to it through the SSH
// server to the destination port on the SSH server's host.
//
//   TSSHConnection tunnel;
//   tunnel.SetHost("gate.example");  tunnel.SetUserName("alice");
//   tunnel.SetPassword("...");       tunnel.SetDestPort(5432);
//   tunnel.Open();                   // connects, checks the server's key, logs on
//   ... connect to 127.0.0.1:tunnel.LocalPort() ...
//   tunnel.Close();
//
// Authentication: "Password" uses the password; any other text uses the
// user's public keys (the SSH agent, then ~/.ssh/id_ed25519, id_ecdsa and
// id_rsa without a passphrase).
//
// The server's key is checked against the known-hosts file "known_hosts" in
// the per-user folder "Quillbarrow" (OpenSSH's format: one line per host
// name, "[host]:port" for a port other than 22). A key that differs from the
// stored one is always refused. An unknown key goes to the host-key question
// (see SetHostKeyQuestion): OK stores it and connects, Cancel refuses; with no
// question installed (the command line, where nobody can answer) the key is
// refused with kUnknownHostKeyMessage.
//
// The local port: from LocalPort on, the first of 20 ports that can be bound
// on 127.0.0.1; LocalPort then holds it, so a later opening starts there.
// Only this computer can connect to it. Forwarding runs on a thread of its
// own until Close; the destination host is the SSH host as the server names
// it. A destination that refuses a connection closes that connection only.

#include <functional>
#include <memory>
#include <string>

namespace qb {

inline constexpr const char* kSSHPortSearchMessage = "Can not use SSH tunneling: bing listen port error.";
inline constexpr const char* kSSHDefaultAuthentication = "Password";
inline constexpr const char* kSSHPublicKeyAuthentication = "PublicKey";
inline constexpr int kSSHFirstLocalPort = 4217;
inline constexpr int kSSHLocalPortsTried = 20;
// Seconds allowed for connecting and for each answer of the server.
inline constexpr int kSSHTimeout = 15;

// Answers the question about an unknown server key: `text` is the question,
// true (OK) accepts the key.
using THostKeyQuestion = std::function<bool(const std::string& text)>;

class TSSHConnection {
public:
  TSSHConnection();
  // Closes first.
  ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  const std::string& Host() const { return host_; }
  void SetHost(std::string host) { host_ = std::move(host); }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  const std::string& UserName() const { return userName_; }
  void SetUserName(std::string name) { userName_ = std::move(name); }
  const std::string& Authentication() const { return authentication_; }
  void SetAuthentication(std::string authentication) { authentication_ = std::move(authentication); }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  int LocalPort() const { return localPort_; }
  void SetLocalPort(int port) { localPort_ = port; }
  int DestPort() const { return destPort_; }
  void SetDestPort(int port) { destPort_ = port; }

  // Connects and authenticates (closing an open tunnel first), then listens
  // on the local port and forwards. Raises qb::Exception with a message that
  // names the server and what failed; nothing stays open after a failure.
  void Open();
  // Stops forwarding, closes the local port, then disconnects. Safe to call
  // when closed.
  void Close();
  // Whether the tunnel forwards: opened and its SSH connection not lost.
  bool IsOpen() const;
  // The last problem of the forwarding since Open (a connection the server
  // would not forward, the SSH connection lost); empty when there was none.
  std::string ForwardingError() const;

  // The known-hosts file of the current user (the per-user folder is created
  // when missing).
  static std::string KnownHostsFile();

  // The process-wide host-key question: the windowed program installs one
  // that asks the user; without one an unknown key is refused. Returns the
  // previous question. The question may be asked from any thread.
  static THostKeyQuestion SetHostKeyQuestion(THostKeyQuestion question);

  // "The authenticity of server can not be verified." and the fingerprint
  // lines, as the question shows them (lines joined by CR LF).
  static std::string HostKeyQuestionText(const std::string& md5Fingerprint, int keyBits);

  // The forwarding machinery, defined in SSHConnection.cpp.
  class TForwarder;

private:
  std::string host_;
  int port_ = 22;
  std::string userName_;
  std::string authentication_ = kSSHDefaultAuthentication;
  std::string password_;
  int localPort_ = kSSHFirstLocalPort;
  int destPort_ = 0;

  // The SSH client, the local port and the forwarding thread while open.
  std::unique_ptr<TForwarder> forwarder_;
};

}  // namespace qb
