#pragma once
// An OpenSSH server of the test's own, on 127.0.0.1 and a free port, with a
// generated host key and user key in a temporary folder; sshd runs in the
// foreground as a child process with its own configuration and is stopped
// with the object. Logins are allowed for one user only: the user running the
// tests (public key), or a made-up user with a known password (see
// ukPassword), never anyone else.
//
// Plus a small TCP echo server for the far end of a tunnel and helpers to
// hold local ports.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/TestEnv.h"

namespace qb::test {

class TSshTestServer {
public:
  enum class TUserKind {
    // The user running the tests, by public key (root may not use a password).
    ukCurrent,
    // A user "qbtunnel" with a random password and the public key, known only
    // to this server: sshd runs in a private mount namespace that sees its own
    // /etc/passwd and /etc/shadow. Needs root and unshare; no real account
    // and no real password is touched.
    ukPassword,
  };

  TSshTestServer() = default;
  ~TSshTestServer();
  TSshTestServer(const TSshTestServer&) = delete;
  TSshTestServer& operator=(const TSshTestServer&) = delete;

  // Starts the server; returns empty text, or why it could not start (for
  // GTEST_SKIP). hostKeyType: "ed25519", "ecdsa" (384 bits) or "rsa" (2048).
  std::string Start(TUserKind user = TUserKind::ukCurrent, const std::string& hostKeyType = "ed25519");
  // Stop ends the server and every connection it serves. Stops the server
  // and starts it again on the same port with a newly made
  // host key of the given type.
  std::string RestartWithNewHostKey(const std::string& hostKeyType);
  void Stop();

  std::string Host() const { return "127.0.0.1"; }
  int Port() const { return port_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }
  // The public host key file (for ssh-keygen -l).
  std::string HostKeyPublicFile() const { return dir_.File("host_key.pub"); }
  // Copies the user's private key to <home>/.ssh/id_ed25519.
  void InstallUserKey(const std::string& home) const;
  // What sshd wrote so far.
  std::string Log() const;

  // The MD5 fingerprint of the host key as ssh-keygen prints it, without the
  // "MD5:" prefix; empty when ssh-keygen fails.
  std::string HostKeyMd5() const;

private:
  std::string Launch();
  std::string CheckLogon();
  std::string MakeHostKey(const std::string& type);

  TTempDir dir_;
  TUserKind user_ = TUserKind::ukCurrent;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string userName_;
  std::string password_;
};

// Echoes every byte of every connection back and ends its side when the
// client ends its own. Serves on threads of its own until destroyed.
class TEchoServer {
public:
  TEchoServer();
  ~TEchoServer();
  TEchoServer(const TEchoServer&) = delete;
  TEchoServer& operator=(const TEchoServer&) = delete;
  int Port() const { return port_; }
  int Connections() const { return connections_; }

private:
  void Serve();
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
};

// A socket listening on 127.0.0.1: the port is taken while it lives.
class TPortHolder {
public:
  // port 0: any free port.
  explicit TPortHolder(int port = 0);
  ~TPortHolder();
  TPortHolder(const TPortHolder&) = delete;
  TPortHolder& operator=(const TPortHolder&) = delete;
  bool Ok() const { return fd_ >= 0; }
  int Port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

// The first port p of `count` consecutive free ports (p .. p+count-1) that
// this process could bind on 127.0.0.1 a moment ago; 0 when none was found.
int FindFreePortRun(int count);

// A socket connected to 127.0.0.1:port, or -1.
int ConnectTo(int port);

// Connects to 127.0.0.1:port, sends `data`, ends its sending side and reads
// until the other side ends. Fails the running test (and returns what came)
// on a socket error.
std::string RoundTrip(int port, const std::string& data);

}  // namespace qb::test
