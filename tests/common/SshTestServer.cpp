/*
 * Provides test helpers for network code. TSshTestServer runs a private sshd on a loopback port,
 * with freshly made host and user keys. TEchoServer echoes each loopback connection back,
 * TPortHolder keeps a port bound, and FindFreePortRun looks for a run of free ports. Start makes
 * the keys and picks a port with a short-lived TPortHolder; Launch then writes a config, checks it
 * with sshd -t, forks the server into its own process group and waits for its banner. Server
 * helpers return an empty string on success and a reason otherwise.
 */
#include "tests/common/SshTestServer.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qb::test {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kPasswordUser = "qbtunnel";

// Wraps text in single quotes for sh and turns each quote into '\'' (close, escaped quote,
// reopen), so a'b becomes 'a'\''b'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int BoundSocket(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Returns 0 when the address cannot be read, the same value callers use for no port.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

int ConnectLocal(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string RandomPassword() {
  // Each of 20 random bytes picks a character by remainder; the minus one leaves out the
  // terminating null of the array.
  static constexpr char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string password;
  for (int i = 0; i < 20; ++i) password += kChars[static_cast<unsigned char>(random.get()) % (sizeof kChars - 1)];
  return password;
}

std::string CurrentUserName() {
  const passwd* entry = ::getpwuid(::getuid());
  // Empty when the uid has no passwd entry; Start turns that into an error.
  return entry ? entry->pw_name : std::string();
}

}  // namespace

// -------------------------------------------------------------- the server

TSshTestServer::~TSshTestServer() { Stop(); }

// Replaces host_key and host_key.pub in the folder. The old files are removed first so that
// ssh-keygen does not stop to ask about overwriting. Returns a message for an unknown type or a
// failing ssh-keygen.
std::string TSshTestServer::MakeHostKey(const std::string& type) {
  std::string args;
  if (type == "ed25519")
    args = "-t ed25519";
  else if (type == "ecdsa")
    args = "-t ecdsa -b 384";
  else if (type == "rsa")
    args = "-t rsa -b 2048";
  else
    return "unknown host key type " + type;
  ::unlink(dir_.File("host_key").c_str());
  ::unlink(dir_.File("host_key.pub").c_str());
  std::string output;
  if (RunCommand("ssh-keygen -q " + args + " -N '' -C test-host -f " + Quote(dir_.File("host_key")), &output) != 0)
    return "ssh-keygen could not make a host key: " + output;
  return {};
}

std::string TSshTestServer::Start(TUserKind user, const std::string& hostKeyType) {
  // Stops any server still running from an earlier Start, so the same object can be started again.
  Stop();
  user_ = user;
  if (::access(kSshd, X_OK) != 0) return "sshd is not installed (openssh-server; scripts/deps.sh installs it)";
  std::string output;
  if (RunCommand("command -v ssh-keygen", &output) != 0) return "ssh-keygen is not installed";
  if (std::string error = MakeHostKey(hostKeyType); !error.empty()) return error;
  ::unlink(dir_.File("user_key").c_str());
  ::unlink(dir_.File("user_key.pub").c_str());
  if (RunCommand("ssh-keygen -q -t ed25519 -N '' -C test-user -f " + Quote(dir_.File("user_key")), &output) != 0)
    return "ssh-keygen could not make a user key: " + output;
  // The user's public key is the only authorized key.
  WriteFile(dir_.File("authorized_keys"), ReadFile(dir_.File("user_key.pub")));
  ::chmod(dir_.File("authorized_keys").c_str(), 0600);

  const bool root = ::geteuid() == 0;
  if (root) {
    // sshd started by root insists on its privilege-separation folder, which
    // the system's service would have made.
    struct stat info {};
    if (::stat("/run/sshd", &info) != 0 && ::mkdir("/run/sshd", 0755) != 0)
      return std::string("sshd needs /run/sshd, which can not be made: ") + std::strerror(errno);
  }
  if (user == TUserKind::ukPassword) {
    if (!root) return "a user with a known password needs root (a private mount namespace for sshd)";
    // A dry run of unshare checks that a private mount namespace can be made before any account
    // files are written.
    if (RunCommand("unshare --mount --propagation private true", &output) != 0)
      return "a user with a known password needs a private mount namespace, and unshare failed: " + output;
    userName_ = kPasswordUser;
    password_ = RandomPassword();
    // The user of the namespace: the uid of nobody under a name of its own.
    const std::string salt = "$6$" + RandomPassword().substr(0, 16) + "$";
    crypt_data data{};
    const char* hash = ::crypt_r(password_.c_str(), salt.c_str(), &data);
    if (!hash || *hash == '*') return "crypt could not hash the test password";
    // The copied passwd adds the account with uid and gid 65534 and the temp folder as its home;
    // it replaces /etc/passwd only inside sshd's namespace.
    WriteFile(dir_.File("passwd"), ReadFile("/etc/passwd") + kPasswordUser +
                                       ":x:65534:65534:tunnel test:" + dir_.Path() + ":/usr/sbin/nologin\n");
    WriteFile(dir_.File("shadow"), std::string(kPasswordUser) + ":" + hash + ":19000:0:99999:7:::\n");
    ::chmod(dir_.File("shadow").c_str(), 0600);
    // The made-up user reads nothing of the folder but its keys.
    ::chmod(dir_.Path().c_str(), 0755);
    ::chmod(dir_.File("authorized_keys").c_str(), 0644);
  } else {
    userName_ = CurrentUserName();
    password_.clear();
    if (userName_.empty()) return "the current user has no name";
  }

  {
    // The probe's socket closes at the end of this block, freeing the port for sshd; another
    // process could take it meanwhile, which Launch's banner check allows for.
    TPortHolder probe;
    if (!probe.Ok()) return "no free local port";
    port_ = probe.Port();
  }
  return Launch();
}

std::string TSshTestServer::Launch() {
  std::ostringstream config;
  // Listens on loopback only, admits only userName_ and allows only local TCP forwarding; PidFile
  // none and -D keep it in the foreground without a pid file.
  config << "ListenAddress 127.0.0.1:" << port_ << "\n"
         << "HostKey " << dir_.File("host_key") << "\n"
         << "PidFile none\n"
         << "AuthorizedKeysFile " << dir_.File("authorized_keys") << "\n"
         << "AllowUsers " << userName_ << "\n"
         << "StrictModes no\n"
         << "UsePAM no\n"
         << "PubkeyAuthentication yes\n"
         << "PasswordAuthentication yes\n"
         << "KbdInteractiveAuthentication no\n"
         << "PermitRootLogin prohibit-password\n"
         << "AllowTcpForwarding local\n"
         << "AllowAgentForwarding no\n"
         << "AllowStreamLocalForwarding no\n"
         << "X11Forwarding no\n"
         << "PermitTTY no\n"
         << "UseDNS no\n"
         << "MaxStartups 50\n"
         << "LogLevel VERBOSE\n";
  WriteFile(dir_.File("sshd_config"), config.str());
  std::string output;
  // sshd -t only checks the configuration, so a bad one is reported with sshd's own message
  // instead of as a server that never answers.
  if (RunCommand(std::string(kSshd) + " -t -f " + Quote(dir_.File("sshd_config")), &output) != 0)
    return "sshd refuses its test configuration: " + output;

  std::vector<std::string> args;
  if (user_ == TUserKind::ukPassword) {
    // The bind mounts happen inside the new namespace, so the system's files stay untouched
    // outside it; exec replaces the shell with sshd, so the forked pid remains the server's.
    const std::string script = "mount --bind " + Quote(dir_.File("passwd")) + " /etc/passwd && mount --bind " +
                               Quote(dir_.File("shadow")) + " /etc/shadow && exec " + kSshd + " -D -e -f " +
                               Quote(dir_.File("sshd_config"));
    args = {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script};
  } else {
    // -D keeps sshd in the foreground and -e sends its log to stderr, which the child points at
    // sshd.log.
    args = {kSshd, "-D", "-e", "-f", dir_.File("sshd_config")};
  }
  const std::string logFile = dir_.File("sshd.log");
  const pid_t pid = ::fork();
  if (pid < 0) return std::string("fork failed: ") + std::strerror(errno);
  if (pid == 0) {
    // A process group of its own: stopping it ends the connections' processes too.
    ::setpgid(0, 0);
    // Both stdout and stderr of sshd go to sshd.log; if the file cannot be opened, the output
    // stays on the test's streams.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    std::vector<char*> argv;
    // argv points into the strings of args, which stay alive in the child until execvp replaces
    // it.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // Keeps the pid for Stop; the loop then tries up to 200 times, 50 ms apart, about 10 seconds
  // plus up to 2 s for each connection that gets no answer.
  pid_ = pid;
  // Ready once it answers with its version line; a server that exits says why
  // in its log.
  for (int attempt = 0; attempt < 200; ++attempt) {
    int status = 0;
    // WNOHANG returns at once; getting pid_ back means the server has already exited.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "sshd stopped at once: " + Log();
    }
    const int fd = ConnectLocal(port_);
    if (fd >= 0) {
      // Something else may have taken the port meanwhile and never answer.
      timeval wait{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char banner[8] = {};
      const ssize_t got = ::recv(fd, banner, 4, 0);
      ::close(fd);
      // Only a reply that starts with "SSH-" counts as sshd's banner; a port taken by another
      // listener fails this and is tried again.
      if (got == 4 && std::string(banner, 4) == "SSH-") return CheckLogon();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return "sshd did not answer: " + Log();
}

std::string TSshTestServer::CheckLogon() {
  // sshd refuses every way in to an account it takes for locked (without
  // PAM, one whose password entry it can not read, as for a user other than
  // root): nothing of the tests could log on then.
  if (user_ != TUserKind::ukCurrent || ::geteuid() == 0) return {};
  std::string output;
  // Without an ssh client nothing can be checked, and the server is taken as usable.
  if (RunCommand("command -v ssh", &output) != 0) return {};
  RunCommand(
      "ssh -F /dev/null -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
      "-o IdentitiesOnly=yes -o IdentityAgent=none -o ConnectTimeout=10 -i " +
          Quote(dir_.File("user_key")) + " -p " + std::to_string(port_) + " " + Quote(userName_) + "@127.0.0.1 true",
      &output);
  // Any outcome but a refusal, other errors included, counts as success here.
  if (output.find("Permission denied") == std::string::npos) return {};
  Stop();
  // "User x not allowed because account is locked", or the whole log.
  std::string reason = Log();
  // Cuts the log down to the single line holding "not allowed", from the newline before it to the
  // one after.
  if (const size_t at = reason.find("not allowed"); at != std::string::npos) {
    const size_t newline = reason.rfind('\n', at);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    const size_t end = reason.find('\n', at);
    reason = reason.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
  return "sshd does not let user " + userName_ + " log on by key: " + reason;
}

// port_ is kept, so clients reconnect to the same address and meet the changed host key.
std::string TSshTestServer::RestartWithNewHostKey(const std::string& hostKeyType) {
  Stop();
  if (std::string error = MakeHostKey(hostKeyType); !error.empty()) return error;
  return Launch();
}

void TSshTestServer::Stop() {
  if (pid_ <= 0) return;
  // Each connection is served by a child in a session of its own: it ends
  // with the server only when told so.
  std::error_code error;
  // Scans every numeric /proc entry and sends SIGTERM to those whose parent is the server.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    // After the closing parenthesis come the state and then the parent pid.
    if (rest >> state >> parent && parent == pid_) ::kill(static_cast<pid_t>(std::stol(name)), SIGTERM);
  }
  ::kill(-pid_, SIGTERM);
  // The negative-pid kill above signals the whole group made by setpgid in the child; waitpid then
  // reaps the server.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Installs the user key as id_ed25519 under home/.ssh with the private key at mode 0600; a failing
// mkdir is ignored, so an existing .ssh folder is reused.
void TSshTestServer::InstallUserKey(const std::string& home) const {
  const std::string folder = home + "/.ssh";
  ::mkdir(folder.c_str(), 0700);
  WriteFile(folder + "/id_ed25519", ReadFile(dir_.File("user_key")));
  ::chmod((folder + "/id_ed25519").c_str(), 0600);
  WriteFile(folder + "/id_ed25519.pub", ReadFile(dir_.File("user_key.pub")));
}

std::string TSshTestServer::Log() const {
  // Empty when the server never wrote a log.
  return FileExists(dir_.File("sshd.log")) ? ReadFile(dir_.File("sshd.log")) : std::string();
}

std::string TSshTestServer::HostKeyMd5() const {
  std::string output;
  if (RunCommand("ssh-keygen -l -E md5 -f " + Quote(HostKeyPublicFile()), &output, false) != 0) return {};
  // "256 MD5:aa:bb:... test-host (ED25519)"
  const size_t start = output.find("MD5:");
  if (start == std::string::npos) return {};
  const size_t end = output.find(' ', start);
  // Returns the colon-separated fingerprint after "MD5:", up to the next blank.
  return output.substr(start + 4, end - start - 4);
}

// -------------------------------------------------------------------- echo

TEchoServer::TEchoServer() {
  // Port 0 lets the system choose a port; port_ is 0 if binding failed.
  listener_ = BoundSocket(0);
  port_ = listener_ >= 0 ? PortOf(listener_) : 0;
  // The pipe lets the destructor wake Serve out of its blocking poll.
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { Serve(); });
}

TEchoServer::~TEchoServer() {
  // One byte written into the pipe makes Serve return, so the join below does not wait forever.
  if (wake_[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  }
  thread_.join();
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Workers end when their clients close; Serve has already returned, so no worker can be added
    // while these are joined.
    for (std::thread& worker : workers_) worker.join();
  }
  if (listener_ >= 0) ::close(listener_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void TEchoServer::Serve() {
  if (listener_ < 0) return;
  for (;;) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // EINTR goes round the loop again, while any other poll error ends serving.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // Any event on the wake pipe ends the loop, even with connections waiting.
    if (fds[0].revents) return;
    if (!(fds[1].revents & POLLIN)) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counts every accepted connection.
    ++connections_;
    std::lock_guard<std::mutex> guard(lock_);
    // One thread per connection; the fd is captured by value, and the thread owns and closes the
    // socket.
    workers_.emplace_back([fd] {
      char buffer[16384];
      // Echoes until the client ends its sending or an error occurs, then half-closes so that the
      // client sees end of stream.
      for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        // send may write less than asked, so the rest is sent until all of got is out; a failed
        // send closes the socket and ends the worker.
        for (ssize_t sent = 0; sent < got;) {
          const ssize_t n = ::send(fd, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
          if (n <= 0) {
            ::close(fd);
            return;
          }
          sent += n;
        }
      }
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
    });
  }
}

// ------------------------------------------------------------------- ports

TPortHolder::TPortHolder(int port) {
  // Port 0 binds any free port; the socket stays bound, keeping the port from others, until the
  // holder is destroyed.
  fd_ = BoundSocket(port);
  port_ = fd_ >= 0 ? PortOf(fd_) : 0;
}

TPortHolder::~TPortHolder() {
  if (fd_ >= 0) ::close(fd_);
}

// The first start is 20000 plus (pid % 97) * 100, so pid 1000 gives 20000 + 30 * 100 = 23000; each
// step adds 211 while start + count stays below 32000. Returns the first start at which every port
// binds, or 0 when none does.
int FindFreePortRun(int count) {
  // Ports below the usual range the system hands out for outgoing
  // connections, in steps so that parallel test runs rarely meet.
  for (int start = 20000 + static_cast<int>(::getpid() % 97) * 100; start + count < 32000; start += 211) {
    bool free = true;
    for (int port = start; port < start + count && free; ++port) {
      // Each port is bound and closed at once, so the run is free only at the moment of checking.
      const int fd = BoundSocket(port);
      if (fd < 0)
        free = false;
      else
        ::close(fd);
    }
    if (free) return start;
  }
  return 0;
}

int ConnectTo(int port) { return ConnectLocal(port); }

// Sends data to the port and returns every byte received until the other side closes; a failure to
// connect or receive adds a test failure and returns what has arrived.
std::string RoundTrip(int port, const std::string& data) {
  const int fd = ConnectLocal(port);
  if (fd < 0) {
    ADD_FAILURE() << "can not connect to 127.0.0.1:" << port << ": " << std::strerror(errno);
    return {};
  }
  // Sending and receiving at once: the echo answers while data still goes
  // out, and neither side may wait for the other to finish.
  std::thread sender([fd, &data] {
    // Runs on its own thread, reading data by reference until the join below, and half-closes
    // after the last byte so the echo sees end of stream and the receive loop can end.
    for (size_t sent = 0; sent < data.size();) {
      const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
  });
  std::string received;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0) {
      ADD_FAILURE() << "receiving through 127.0.0.1:" << port << ": " << std::strerror(errno);
      break;
    }
    if (got == 0) break;
    received.append(buffer, static_cast<size_t>(got));
  }
  // The sender is joined before the socket is closed, so it never uses a closed descriptor.
  sender.join();
  ::close(fd);
  return received;
}

}  // namespace qb::test
