// The SSH tunnel against an OpenSSH server of the test's own (see
// tests/common/SshTestServer.h), forwarding to an echo server.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "db/DBLogon.h"
#include "db/SSHConnection.h"
#include "db/SqliteDBLogonOption.h"
#include "db/UniConnection.h"
#include "platform/Error.h"
#include "tests/common/SshTestServer.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Bytes of every value, in an order that repeats only after a long stretch.
std::string TestBytes(size_t size) {
  std::string data(size, '\0');
  uint32_t state = 12345;
  for (char& c : data) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return data;
}

// Installs a host-key question for its lifetime and restores the one before.
class TQuestionGuard {
public:
  explicit TQuestionGuard(THostKeyQuestion question)
      : previous_(TSSHConnection::SetHostKeyQuestion(std::move(question))) {}
  ~TQuestionGuard() { TSSHConnection::SetHostKeyQuestion(std::move(previous_)); }

private:
  THostKeyQuestion previous_;
};

#define START_SSHD(...)                                                          \
  do {                                                                           \
    const std::string why = server_.Start(__VA_ARGS__);                          \
    if (!why.empty()) GTEST_SKIP() << "no test SSH server could start: " << why; \
  } while (0)

class SSHTunnel : public ::testing::Test {
protected:
  void SetUp() override {
    // Only the test's own keys: never an agent of the real user.
    env_.Unset("SSH_AUTH_SOCK");
  }

  // The tunnel to the test server, by public key, towards the echo server.
  void Configure(TSSHConnection& tunnel) {
    tunnel.SetHost(server_.Host());
    tunnel.SetPort(server_.Port());
    tunnel.SetUserName(server_.UserName());
    tunnel.SetAuthentication(kSSHPublicKeyAuthentication);
    tunnel.SetDestPort(echo_.Port());
  }

  std::string KnownHosts() const {
    const std::string file = TSSHConnection::KnownHostsFile();
    return test::FileExists(file) ? test::ReadFile(file) : std::string();
  }
  std::string HostEntry() const { return "[127.0.0.1]:" + std::to_string(server_.Port()) + " "; }
  std::string ServerName() const { return "127.0.0.1:" + std::to_string(server_.Port()); }

  // Every question answered with `answer`, counted and kept.
  THostKeyQuestion Answer(bool answer) {
    return [this, answer](const std::string& text) {
      ++questions_;
      lastQuestion_ = text;
      return answer;
    };
  }

  test::TFakeUser user_;
  test::TScopedEnv env_;
  test::TSshTestServer server_;
  test::TEchoServer echo_;
  int questions_ = 0;
  std::string lastQuestion_;
};

TEST_F(SSHTunnel, PublicKeyTunnelCarriesDataBothWaysUntilClosed) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(true));
  TSSHConnection tunnel;
  Configure(tunnel);
  // A port of its own: the default may be in use by a tunnel of another test.
  tunnel.SetLocalPort(test::FindFreePortRun(kSSHLocalPortsTried));
  tunnel.Open();
  ASSERT_TRUE(tunnel.IsOpen());

  // Larger than the SSH channel window, so flow control takes part; two
  // connections at once share the one SSH connection.
  const std::string first = TestBytes(3 * 1024 * 1024);
  const std::string second = TestBytes(200 * 1000).substr(7);
  std::string backFirst, backSecond;
  std::thread other([&] { backSecond = test::RoundTrip(tunnel.LocalPort(), second); });
  backFirst = test::RoundTrip(tunnel.LocalPort(), first);
  other.join();
  EXPECT_TRUE(backFirst == first) << "first connection: " << backFirst.size() << " of " << first.size() << " bytes";
  EXPECT_TRUE(backSecond == second) << "second connection: " << backSecond.size() << " of " << second.size();
  EXPECT_EQ(echo_.Connections(), 2);
  // An empty connection ends cleanly too.
  EXPECT_EQ(test::RoundTrip(tunnel.LocalPort(), ""), "");
  EXPECT_EQ(tunnel.ForwardingError(), "");

  const int port = tunnel.LocalPort();
  tunnel.Close();
  EXPECT_FALSE(tunnel.IsOpen());
  // Nothing listens on the local port any more.
  const int fd = test::ConnectTo(port);
  EXPECT_LT(fd, 0);
  if (fd >= 0) ::close(fd);
}

TEST_F(SSHTunnel, CloseEndsConnectionsStillOpen) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(true));
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.Open();
  // A client that keeps its side open: Close must not wait for it.
  const int fd = test::ConnectTo(tunnel.LocalPort());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "ping", 4, MSG_NOSIGNAL), 4);
  char back[4];
  ASSERT_EQ(::recv(fd, back, 4, MSG_WAITALL), 4);
  EXPECT_EQ(std::string(back, 4), "ping");
  tunnel.Close();
  EXPECT_FALSE(tunnel.IsOpen());
  EXPECT_LE(::recv(fd, back, 1, 0), 0);  // the end, or a reset
  ::close(fd);
}

TEST_F(SSHTunnel, ALostServerConnectionClosesTheTunnel) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(true));
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.SetLocalPort(test::FindFreePortRun(kSSHLocalPortsTried));
  tunnel.Open();
  const int fd = test::ConnectTo(tunnel.LocalPort());
  ASSERT_GE(fd, 0);
  server_.Stop();
  // The forwarding notices at its next look at the connection.
  char byte;
  EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
  ::close(fd);
  while (tunnel.IsOpen()) std::this_thread::yield();
  EXPECT_EQ(tunnel.ForwardingError(), "The connection to SSH server " + ServerName() + " was lost.");
  // New connections are refused, not left waiting.
  const int late = test::ConnectTo(tunnel.LocalPort());
  EXPECT_LT(late, 0);
  if (late >= 0) ::close(late);
  tunnel.Close();
}

TEST_F(SSHTunnel, FirstConnectionAsksOnceWithFingerprintAndKeyLength) {
  struct TCase {
    const char* keyType;
    int bits;
  };
  for (const TCase c : {TCase{"ed25519", 256}, TCase{"ecdsa", 384}, TCase{"rsa", 2048}}) {
    SCOPED_TRACE(c.keyType);
    test::TFakeUser user;  // a store of known keys of its own
    START_SSHD(test::TSshTestServer::TUserKind::ukCurrent, c.keyType);
    server_.InstallUserKey(user.Home());
    questions_ = 0;
    TQuestionGuard question(Answer(true));
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.Open();
    ASSERT_EQ(questions_, 1);
    const std::string md5 = server_.HostKeyMd5();
    ASSERT_FALSE(md5.empty());
    EXPECT_EQ(lastQuestion_,
              "The authenticity of server can not be verified.\r\n"
              "Fingerprint for the key received from server: " +
                  md5 + ".\r\nKey length: " + std::to_string(c.bits) +
                  " bits.\r\nAre you sure you want to continue connecting?");
    EXPECT_EQ(test::RoundTrip(tunnel.LocalPort(), "through"), "through");
    EXPECT_NE(KnownHosts().find(HostEntry()), std::string::npos) << KnownHosts();

    // The key is known now: a second connection asks nothing.
    tunnel.Close();
    tunnel.Open();
    EXPECT_EQ(questions_, 1);
    EXPECT_TRUE(tunnel.IsOpen());
  }
}

TEST_F(SSHTunnel, UnknownKeyRefusedWhereNobodyCanAnswer) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard noQuestion(nullptr);  // the command line
  TSSHConnection tunnel;
  Configure(tunnel);
  const std::string error = ErrorOf([&] { tunnel.Open(); });
  EXPECT_EQ(error,
            "The authenticity of SSH server " + ServerName() +
                " can not be verified: its key is not among the accepted keys in " + TSSHConnection::KnownHostsFile() +
                ", and there is nobody to ask whether to trust it. Fingerprint for the key received from server: " +
                server_.HostKeyMd5() +
                ". Add the server's key to that file (OpenSSH known_hosts format) after checking its fingerprint.");
  EXPECT_FALSE(tunnel.IsOpen());
  EXPECT_EQ(KnownHosts().find(HostEntry()), std::string::npos);
}

TEST_F(SSHTunnel, DeclinedKeyIsRefusedAndNotStored) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(false));
  TSSHConnection tunnel;
  Configure(tunnel);
  EXPECT_EQ(ErrorOf([&] { tunnel.Open(); }), "The key of SSH server " + ServerName() + " was not accepted.");
  EXPECT_EQ(questions_, 1);
  EXPECT_FALSE(tunnel.IsOpen());
  EXPECT_EQ(KnownHosts().find(HostEntry()), std::string::npos);
  // Asked again next time.
  EXPECT_NE(ErrorOf([&] { tunnel.Open(); }), "<no error>");
  EXPECT_EQ(questions_, 2);
}

TEST_F(SSHTunnel, ChangedKeyIsAlwaysRefused) {
  for (const char* newType : {"ed25519", "rsa"}) {
    SCOPED_TRACE(newType);
    test::TFakeUser user;
    START_SSHD();
    server_.InstallUserKey(user.Home());
    {
      TQuestionGuard question(Answer(true));
      TSSHConnection tunnel;
      Configure(tunnel);
      tunnel.Open();
    }
    const std::string accepted = KnownHosts();
    ASSERT_NE(accepted.find(HostEntry()), std::string::npos);

    ASSERT_EQ(server_.RestartWithNewHostKey(newType), "");
    questions_ = 0;
    TQuestionGuard question(Answer(true));  // would accept, but is not asked
    TSSHConnection tunnel;
    Configure(tunnel);
    EXPECT_EQ(ErrorOf([&] { tunnel.Open(); }),
              "The key of SSH server " + ServerName() + " differs from the key accepted for it before (kept in " +
                  TSSHConnection::KnownHostsFile() +
                  "). Someone may be listening in on the connection, or the server's key was replaced. The "
                  "connection is refused; if the new key is right, remove the server's line from that file and "
                  "connect again.");
    EXPECT_EQ(questions_, 0);
    EXPECT_FALSE(tunnel.IsOpen());
    EXPECT_EQ(KnownHosts(), accepted);
  }
}

TEST_F(SSHTunnel, WrongPasswordIsRefused) {
  START_SSHD();
  TQuestionGuard question(Answer(true));
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.SetAuthentication(kSSHDefaultAuthentication);
  tunnel.SetPassword("not-the-password");
  EXPECT_EQ(ErrorOf([&] { tunnel.Open(); }),
            "SSH server " + ServerName() + " refused the password of user " + server_.UserName() + ".");
  EXPECT_FALSE(tunnel.IsOpen());
}

TEST_F(SSHTunnel, PublicKeysRefusedWhenTheServerKnowsNone) {
  START_SSHD();
  // The user has a key, but not the one the server accepts.
  std::string output;
  ASSERT_EQ(test::RunCommand("mkdir -p '" + user_.Home() + "/.ssh' && ssh-keygen -q -t ed25519 -N '' -f '" +
                                 user_.Home() + "/.ssh/id_ed25519'",
                             &output),
            0)
      << output;
  TQuestionGuard question(Answer(true));
  TSSHConnection tunnel;
  Configure(tunnel);
  EXPECT_EQ(ErrorOf([&] { tunnel.Open(); }),
            "SSH server " + ServerName() + " refused the public keys of user " + server_.UserName() +
                " (those of the SSH agent and the keys without passphrase in " + user_.Home() + "/.ssh).");
}

// Password authentication for real needs a user whose password the test
// knows; TSshTestServer makes one that only its sshd can see (root only).
TEST_F(SSHTunnel, PasswordTunnelCarriesDataAndAWrongPasswordFails) {
  START_SSHD(test::TSshTestServer::TUserKind::ukPassword);
  TQuestionGuard question(Answer(true));
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.SetAuthentication(kSSHDefaultAuthentication);
  tunnel.SetPassword(server_.Password() + "x");
  EXPECT_EQ(ErrorOf([&] { tunnel.Open(); }), "SSH server " + ServerName() + " refused the password of user qbtunnel.");
  tunnel.SetPassword(server_.Password());
  ASSERT_EQ(ErrorOf([&] { tunnel.Open(); }), "<no error>") << server_.Log();
  const std::string data = TestBytes(100000);
  EXPECT_TRUE(test::RoundTrip(tunnel.LocalPort(), data) == data);
}

TEST_F(SSHTunnel, LocalPortSearchSkipsPortsInUseAndResumesWhereItStopped) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(true));
  const int first = test::FindFreePortRun(kSSHLocalPortsTried);
  ASSERT_GT(first, 0);
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.SetLocalPort(first);
  {
    test::TPortHolder busy(first);
    ASSERT_TRUE(busy.Ok());
    tunnel.Open();
    EXPECT_EQ(tunnel.LocalPort(), first + 1);
    EXPECT_EQ(test::RoundTrip(first + 1, "next port"), "next port");
    tunnel.Close();
  }
  // The first port is free again, but the search starts at the port used last.
  tunnel.Open();
  EXPECT_EQ(tunnel.LocalPort(), first + 1);
  tunnel.Close();

  // The last of the twenty is still tried; past it the search gives up.
  struct TCase {
    int busy;
    int expectedPort;  // 0: no port found
  };
  for (const TCase c :
       {TCase{kSSHLocalPortsTried - 1, first + kSSHLocalPortsTried - 1}, TCase{kSSHLocalPortsTried, 0}}) {
    SCOPED_TRACE(c.busy);
    std::vector<std::unique_ptr<test::TPortHolder>> held;
    for (int i = 0; i < c.busy; ++i) {
      held.push_back(std::make_unique<test::TPortHolder>(first + i));
      ASSERT_TRUE(held.back()->Ok()) << "port " << first + i << " was taken meanwhile";
    }
    TSSHConnection t;
    Configure(t);
    t.SetLocalPort(first);
    if (c.expectedPort) {
      t.Open();
      EXPECT_EQ(t.LocalPort(), c.expectedPort);
    } else {
      EXPECT_EQ(ErrorOf([&] { t.Open(); }), "Can not use SSH tunneling: bing listen port error.");
      EXPECT_FALSE(t.IsOpen());
      EXPECT_EQ(t.LocalPort(), first);
    }
  }
}

TEST_F(SSHTunnel, RefusedDestinationClosesThatConnectionOnly) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(true));
  int closedPort;
  {
    test::TPortHolder nobody;
    closedPort = nobody.Port();
  }
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.SetDestPort(closedPort);
  tunnel.Open();
  // The connection is accepted and closed again at once.
  EXPECT_EQ(test::RoundTrip(tunnel.LocalPort(), ""), "");
  EXPECT_NE(tunnel.ForwardingError().find(
                "The SSH server did not forward a connection to 127.0.0.1:" + std::to_string(closedPort) + ": "),
            std::string::npos)
      << tunnel.ForwardingError();
  // The tunnel itself goes on: the next connection is tried again.
  EXPECT_TRUE(tunnel.IsOpen());
  EXPECT_EQ(test::RoundTrip(tunnel.LocalPort(), ""), "");
  EXPECT_TRUE(tunnel.IsOpen());
}

TEST_F(SSHTunnel, SettingsThatCanNotWorkFailBeforeConnecting) {
  int closedPort;
  {
    test::TPortHolder nobody;
    closedPort = nobody.Port();
  }
  struct TCase {
    const char* name;
    std::function<void(TSSHConnection&)> change;
    std::string message;
  };
  const TCase cases[] = {
      {"no host", [](TSSHConnection& t) { t.SetHost(""); }, "No SSH host is given."},
      {"bad port", [](TSSHConnection& t) { t.SetPort(0); }, "The SSH port 0 is not valid."},
      {"no destination", [](TSSHConnection& t) { t.SetDestPort(0); },
       "The SSH tunnel has no destination port to forward to."},
      {"nobody listens", [closedPort](TSSHConnection& t) { t.SetPort(closedPort); },
       "Can not connect to SSH server 127.0.0.1:" + std::to_string(closedPort) + ": "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSSHConnection tunnel;
    tunnel.SetHost("127.0.0.1");
    tunnel.SetPort(22);
    tunnel.SetDestPort(5432);
    c.change(tunnel);
    const std::string error = ErrorOf([&] { tunnel.Open(); });
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
    EXPECT_FALSE(tunnel.IsOpen());
  }
}

TEST(SSHTunnelDefaults, AsCreated) {
  TSSHConnection tunnel;
  EXPECT_EQ(tunnel.LocalPort(), 4217);
  EXPECT_EQ(tunnel.Port(), 22);
  EXPECT_EQ(tunnel.Authentication(), "Password");
  EXPECT_FALSE(tunnel.IsOpen());
}

// ------------------------------------------------------------ with a logon

TEST_F(SSHTunnel, LogonPointsAServerConnectionAtTheTunnel) {
  START_SSHD();
  server_.InstallUserKey(user_.Home());
  TQuestionGuard question(Answer(true));
  TSqliteDBLogonOption option;
  option.UseSSH = true;
  option.SSHOptions.SSHHost = server_.Host();
  option.SSHOptions.SSHPort = server_.Port();
  option.SSHOptions.SSHUserName = server_.UserName();
  TUniConnection connection;
  TSSHConnection tunnel;
  option.WriteConnectionAndTunnel(connection, tunnel);
  // No tunnel password: the user's keys.
  EXPECT_EQ(tunnel.Authentication(), kSSHPublicKeyAuthentication);
  // A database server's port, as a server kind's connection holds it.
  connection.SetServer("db.internal");
  connection.SetPort(echo_.Port());
  OpenTunnelFor(connection, tunnel);
  EXPECT_EQ(connection.Server(), "127.0.0.1");
  EXPECT_EQ(connection.Port(), tunnel.LocalPort());
  EXPECT_EQ(tunnel.DestPort(), echo_.Port());
  EXPECT_EQ(test::RoundTrip(connection.Port(), "query"), "query");

  TSqliteDBLogonOption back;
  back.ReadConnectionAndTunnel(connection, tunnel);
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOptions.SSHPort, server_.Port());
  tunnel.Close();
  back.ReadConnectionAndTunnel(connection, tunnel);
  EXPECT_FALSE(back.UseSSH);
}

}  // namespace
}  // namespace qb
