/*
 * Opens an SSH tunnel with libssh. It sets up the session from explicit options only, connects,
 * and checks the server key against a known-hosts file. An unknown key goes to a process-wide
 * question callback and is stored when accepted. It then authenticates by password or by automatic
 * public keys and binds a loopback port. The connected session and listener pass to a TForwarder,
 * whose single thread accepts local connections and copies each through its own direct-tcpip
 * channel. Close destroys the forwarder, waking and joining its thread. Errors from that thread
 * are kept under a mutex for ForwardingError.
 */
#include "db/SSHConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "app/Log.h"
#include "platform/Error.h"
#include "platform/Paths.h"

namespace qb {

namespace {

// ----------------------------------------------------------------- messages

std::string ServerName(const std::string& host, int port) { return host + ":" + std::to_string(port); }

std::string NoHostMessage() { return "No SSH host is given."; }
std::string BadPortMessage(int port) { return "The SSH port " + std::to_string(port) + " is not valid."; }
std::string NoDestPortMessage() { return "The SSH tunnel has no destination port to forward to."; }
std::string ConnectMessage(const std::string& server, const std::string& error) {
  return "Can not connect to SSH server " + server + ": " + error;
}
std::string KeyCheckMessage(const std::string& server, const std::string& file, const std::string& error) {
  return "Can not check the key of SSH server " + server + " against " + file + ": " + error;
}
std::string ChangedKeyMessage(const std::string& server, const std::string& file) {
  return "The key of SSH server " + server + " differs from the key accepted for it before (kept in " + file +
         "). Someone may be listening in on the connection, or the server's key was replaced. The connection is "
         "refused; if the new key is right, remove the server's line from that file and connect again.";
}
std::string UnknownKeyMessage(const std::string& server, const std::string& file, const std::string& fingerprint) {
  return "The authenticity of SSH server " + server +
         " can not be verified: its key is not among the accepted keys in " + file +
         ", and there is nobody to ask whether to trust it. Fingerprint for the key received from server: " +
         fingerprint +
         ". Add the server's key to that file (OpenSSH known_hosts format) after checking its fingerprint.";
}
std::string DeclinedKeyMessage(const std::string& server) {
  return "The key of SSH server " + server + " was not accepted.";
}
std::string StoreKeyMessage(const std::string& server, const std::string& file, const std::string& error) {
  return "Can not store the key of SSH server " + server + " in " + file + ": " + error;
}
std::string PasswordRefusedMessage(const std::string& server, const std::string& user) {
  return "SSH server " + server + " refused the password of user " + user + ".";
}
std::string KeysRefusedMessage(const std::string& server, const std::string& user, const std::string& sshDir) {
  return "SSH server " + server + " refused the public keys of user " + user +
         " (those of the SSH agent and the keys without passphrase in " + sshDir + ").";
}
std::string PartialAuthMessage(const std::string& server, const std::string& user) {
  return "SSH server " + server + " asks user " + user +
         " for a further authentication step, which this program does not offer.";
}
std::string AuthErrorMessage(const std::string& server, const std::string& error) {
  return "SSH authentication at " + server + " failed: " + error;
}
std::string ForwardRefusedMessage(const std::string& destination, const std::string& error) {
  return "The SSH server did not forward a connection to " + destination + ": " + error;
}
std::string StartMessage() { return "Can not start the SSH tunnel."; }
std::string ConnectionLostMessage(const std::string& server) {
  return "The connection to SSH server " + server + " was lost.";
}

// ------------------------------------------------------------ the question

std::mutex& QuestionLock() {
  static std::mutex lock;
  return lock;
}

// Shared by the whole process; QuestionLock guards swapping and copying it. VerifyHostKey copies
// it under the lock and calls it without, so a slow answer does not block SetHostKeyQuestion.
THostKeyQuestion& InstalledQuestion() {
  static THostKeyQuestion question;
  return question;
}

// ------------------------------------------------------------- libssh glue

struct TSessionFree {
  // Disconnects first only when the session is still connected, then frees it in either case.
  void operator()(ssh_session session) const {
    if (ssh_is_connected(session)) ssh_disconnect(session);
    ssh_free(session);
  }
};
using TSessionPtr = std::unique_ptr<ssh_session_struct, TSessionFree>;

struct TKeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using TKeyPtr = std::unique_ptr<ssh_key_struct, TKeyFree>;

std::string ErrorOf(ssh_session session) {
  const char* error = ssh_get_error(session);
  // A null or empty libssh error text becomes "unknown error", so messages never end in a bare
  // colon.
  return error && *error ? error : "unknown error";
}

// The MD5 digest of the key as lower-case hexadecimal pairs joined by ":".
std::string Md5Fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  // When libssh cannot hash the key, the fingerprint reads "(unknown)".
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_MD5, &hash, &length) != SSH_OK) return "(unknown)";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i) text += ':';
    // Each byte becomes two digits, high nibble first: byte 0x0a gives "0a".
    text += kDigits[hash[i] >> 4];
    text += kDigits[hash[i] & 15];
  }
  // The hash buffer belongs to libssh and is released through it.
  ssh_clean_pubkey_hash(&hash);
  return text;
}

// The bits of the first multiple-precision integer after the key type in an
// SSH public key blob (RSA: the exponent is skipped to reach the modulus).
int BlobIntegerBits(const std::vector<unsigned char>& blob, int integersToSkip) {
  // The blob is a sequence of fields, each a 4-byte big-endian length followed by that many bytes.
  // readLength refuses any length running past the blob's end, and every failure yields 0.
  size_t pos = 0;
  auto readLength = [&](uint32_t& length) {
    if (pos + 4 > blob.size()) return false;
    length =
        (uint32_t(blob[pos]) << 24) | (uint32_t(blob[pos + 1]) << 16) | (uint32_t(blob[pos + 2]) << 8) | blob[pos + 3];
    pos += 4;
    return pos + length <= blob.size();
  };
  uint32_t length = 0;
  // Runs integersToSkip + 1 times: once for the type name, then once per skipped integer.
  for (int i = 0; i <= integersToSkip; ++i) {  // the type name, then the skipped integers
    if (!readLength(length)) return 0;
    pos += length;
  }
  if (!readLength(length)) return 0;
  size_t first = pos, end = pos + length;
  while (first < end && blob[first] == 0) ++first;
  if (first == end) return 0;
  // Full bytes after the first count 8 bits each, plus the bit length of the first byte. Example:
  // 0x00 followed by 256 bytes starting 0x80 gives 255 * 8 + 8 = 2048.
  int bits = static_cast<int>(end - first - 1) * 8;
  for (unsigned char top = blob[first]; top; top >>= 1) ++bits;
  return bits;
}

std::vector<unsigned char> KeyBlob(ssh_key key) {
  char* base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK || !base64) return {};
  const std::string text(base64);
  ssh_string_free_char(base64);
  // text.size() / 4 * 3 bytes cover the decoded output; the extra 3 leave room.
  std::vector<unsigned char> blob(text.size() / 4 * 3 + 3);
  const int decoded =
      EVP_DecodeBlock(blob.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (decoded < 0) return {};
  size_t size = static_cast<size_t>(decoded);
  // EVP_DecodeBlock counts a zero byte for each '=' of padding, so one byte per trailing '=' is
  // dropped.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  blob.resize(size);
  return blob;
}

// Curve keys have fixed sizes; RSA and DSA sizes are read from the key blob. Any other type, or a
// blob that cannot be read, gives 0.
int KeyBits(ssh_key key) {
  switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
    case SSH_KEYTYPE_ED25519_CERT01:
    case SSH_KEYTYPE_SK_ED25519:
    case SSH_KEYTYPE_SK_ED25519_CERT01:
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_ECDSA_P256_CERT01:
    case SSH_KEYTYPE_SK_ECDSA:
    case SSH_KEYTYPE_SK_ECDSA_CERT01:
      return 256;
    case SSH_KEYTYPE_ECDSA_P384:
    case SSH_KEYTYPE_ECDSA_P384_CERT01:
      return 384;
    case SSH_KEYTYPE_ECDSA_P521:
    case SSH_KEYTYPE_ECDSA_P521_CERT01:
      return 521;
    case SSH_KEYTYPE_RSA:
      return BlobIntegerBits(KeyBlob(key), 1);  // "ssh-rsa", e, n
    case SSH_KEYTYPE_DSS:
      return BlobIntegerBits(KeyBlob(key), 0);  // "ssh-dss", p, q, g, y
    default:
      return 0;
  }
}

// A file descriptor closed with its owner.
class TFd {
public:
  // -1 means no descriptor. A move leaves the source at -1, so each descriptor is closed exactly
  // once.
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  TFd(TFd&& other) noexcept : fd_(other.Release()) {}
  TFd& operator=(TFd&& other) noexcept {
    // A self-move is skipped; otherwise Reset would close the descriptor it is about to keep.
    if (this != &other) Reset(other.Release());
    return *this;
  }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_;
};

// Listens on the first port from `start` on (at most kSSHLocalPortsTried) that
// can be bound on 127.0.0.1; `start` becomes that port.
TFd ListenOnFreePort(int& start) {
  // A start outside 1..65535 falls back to kSSHFirstLocalPort. At most kSSHLocalPortsTried ports
  // are tried, never past 65535. Example: start 0 tries kSSHFirstLocalPort onwards.
  const int first = start > 0 && start <= 65535 ? start : kSSHFirstLocalPort;
  for (int port = first; port < first + kSSHLocalPortsTried && port <= 65535; ++port) {
    // The listener is non-blocking, so Accept's loop returns once no connection is waiting.
    TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) throw Exception(kSSHPortSearchMessage);
    // Lets a port of a tunnel closed a moment ago be taken again; a port
    // another socket listens on stays refused.
    const int yes = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port that cannot be bound or listened on is skipped; `fd` closes it at the end of the
    // iteration.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) continue;
    if (::listen(fd.Get(), SOMAXCONN) != 0) continue;
    // `start` is the caller's localPort_, so the tunnel reports the port actually bound.
    start = port;
    return fd;
  }
  throw Exception(kSSHPortSearchMessage);
}

}  // namespace

// ---------------------------------------------------------------- forwarder

// Owns the connected SSH session, the listening socket and the thread that
// accepts local connections and copies their bytes to and from a
// direct-tcpip channel each. Only the thread touches the session.
class TSSHConnection::TForwarder {
public:
  // Throwing here before the thread starts lets the members free the session and the listener. The
  // thread is started last, so Run sees the pipe and event in place.
  TForwarder(TSessionPtr session, TFd listener, std::string server, std::string destHost, int destPort)
      : session_(std::move(session)),
        listener_(std::move(listener)),
        server_(std::move(server)),
        destHost_(std::move(destHost)),
        destPort_(destPort) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw Exception(StartMessage());
    wakeRead_.Reset(pipeFds[0]);
    wakeWrite_.Reset(pipeFds[1]);
    event_ = ssh_event_new();
    if (!event_ || ssh_event_add_session(event_, session_.get()) != SSH_OK) {
      if (event_) ssh_event_free(event_);
      throw Exception(StartMessage());
    }
    thread_ = std::thread([this] { Run(); });
  }

  // stop_ plus a byte on the wake pipe ends Run's poll at once. The join comes before links and
  // the event are torn down, since until then only the thread touches them. The write's result is
  // ignored: if the pipe is full, a wake byte already waits.
  ~TForwarder() {
    stop_ = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.Get(), &byte, 1);
    if (thread_.joinable()) thread_.join();
    for (auto& link : links_) CloseLink(*link);
    links_.clear();
    ssh_event_remove_session(event_, session_.get());
    ssh_event_free(event_);
  }

  // Turns false when Run ends, including when the SSH connection is lost without a Close.
  bool Running() const { return running_; }

  std::string Error() const {
    std::lock_guard<std::mutex> guard(errorLock_);
    return error_;
  }

private:
  // One forwarded connection.
  struct TLink {
    TFd Socket;
    ssh_channel Channel = nullptr;
    bool ClientEof = false;   // the local side sent everything
    bool ChannelEof = false;  // the far side sent everything
    bool WriteShut = false;   // the local side was told so
    bool Dead = false;
    std::string Pending;  // from the channel, not yet taken by the local side
  };

  static constexpr size_t kBufferSize = 32768;

  void SetError(std::string message) {
    std::lock_guard<std::mutex> guard(errorLock_);
    error_ = std::move(message);
  }

  // Closes the channel unless the far side already did, frees it, then closes the local socket.
  void CloseLink(TLink& link) {
    if (link.Channel) {
      if (!ssh_channel_is_closed(link.Channel)) ssh_channel_close(link.Channel);
      ssh_channel_free(link.Channel);
      link.Channel = nullptr;
    }
    link.Socket.Reset();
  }

  // Accepts until accept4 fails, which on the non-blocking listener includes an empty queue. If no
  // channel can be made, the accepted socket is closed when `socket` leaves scope.
  void Accept() {
    for (;;) {
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      TFd socket(
          ::accept4(listener_.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (socket.Get() < 0) return;
      ssh_channel channel = ssh_channel_new(session_.get());
      if (!channel) return;
      if (ssh_channel_open_forward(channel, destHost_.c_str(), destPort_, "127.0.0.1", ntohs(peer.sin_port)) !=
          SSH_OK) {
        // A refused forward records the error but keeps accepting; the socket closes at the end of
        // this iteration.
        SetError(ForwardRefusedMessage(ServerName(destHost_, destPort_), ErrorOf(session_.get())));
        ssh_channel_free(channel);
        continue;  // closing the socket tells the local side
      }
      auto link = std::make_unique<TLink>();
      link->Socket = std::move(socket);
      link->Channel = channel;
      links_.push_back(std::move(link));
    }
  }

  // Hands pending bytes to the local side as far as it takes them; after the
  // far side's end, passes the end on.
  void Flush(TLink& link) {
    while (!link.Pending.empty()) {
      // MSG_NOSIGNAL turns a vanished reader into EPIPE instead of SIGPIPE. A partial send keeps
      // the unsent rest for the next POLLOUT.
      const ssize_t sent = ::send(link.Socket.Get(), link.Pending.data(), link.Pending.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        link.Dead = true;
        return;
      }
      link.Pending.erase(0, static_cast<size_t>(sent));
    }
    // The write side is shut once, only after the far side ended and every pending byte was
    // delivered.
    if (link.ChannelEof && !link.WriteShut) {
      ::shutdown(link.Socket.Get(), SHUT_WR);
      link.WriteShut = true;
    }
  }

  void FromClient(TLink& link, char* buffer) {
    for (;;) {
      // Reads until the socket would block. Each chunk must go to the channel whole, or the link
      // is dead.
      const ssize_t got = ::recv(link.Socket.Get(), buffer, kBufferSize, 0);
      if (got > 0) {
        if (ssh_channel_write(link.Channel, buffer, static_cast<uint32_t>(got)) != got) {
          link.Dead = true;
          return;
        }
        continue;
      }
      if (got == 0) {
        // End of the local side is passed on as channel EOF; the channel still reads in the other
        // direction.
        link.ClientEof = true;
        ssh_channel_send_eof(link.Channel);
        return;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) link.Dead = true;
      return;
    }
  }

  // Takes what the channel holds while the local side keeps up.
  void FromChannel(TLink& link, char* buffer) {
    // Reads only while nothing is pending, so at most one buffer is held per link. With a slow
    // local reader, further data waits inside libssh.
    while (link.Pending.empty() && !link.ChannelEof && !link.Dead) {
      const int got = ssh_channel_read_nonblocking(link.Channel, buffer, kBufferSize, 0);
      if (got == SSH_EOF) {
        link.ChannelEof = true;
      } else if (got < 0) {
        // A read error on a channel already closed counts as its end, not as a failure.
        if (ssh_channel_is_closed(link.Channel))
          link.ChannelEof = true;
        else
          link.Dead = true;
      } else if (got == 0) {
        if (ssh_channel_is_eof(link.Channel) || ssh_channel_is_closed(link.Channel)) link.ChannelEof = true;
        break;
      } else {
        link.Pending.assign(buffer, static_cast<size_t>(got));
        Flush(link);
      }
    }
    // The final Flush also passes on the end when the channel ended with nothing pending.
    Flush(link);
  }

  void Run() {
    std::vector<char> buffer(kBufferSize);
    std::vector<pollfd> fds;
    bool again = false;  // the session holds data a channel has not taken yet
    while (!stop_) {
      fds.clear();
      // Slot 0 is the wake pipe, 1 the listener, 2 the session, and 3 + i link i. Links are erased
      // and accepted only after the revents loop, so the indices stay aligned.
      fds.push_back({wakeRead_.Get(), POLLIN, 0});
      fds.push_back({listener_.Get(), POLLIN, 0});
      fds.push_back({ssh_get_fd(session_.get()), POLLIN, 0});
      for (auto& link : links_) {
        short events = 0;
        if (!link->ClientEof) events |= POLLIN;
        if (!link->Pending.empty()) events |= POLLOUT;
        fds.push_back({link->Socket.Get(), events, 0});
      }
      // The timeout only guards against data libssh took in while serving
      // another channel; it is not needed for correctness otherwise.
      const int ready = ::poll(fds.data(), fds.size(), again ? 0 : 200);
      if (ready < 0 && errno != EINTR) {
        SetError(ConnectionLostMessage(server_));
        break;
      }
      // Any event on the wake pipe means the destructor asked the thread to stop.
      if (fds[0].revents) break;
      // Incoming session data is processed into the channels' buffers before the links read them.
      if (fds[2].revents) ssh_event_dopoll(event_, 0);
      if (!ssh_is_connected(session_.get())) {
        SetError(ConnectionLostMessage(server_));
        break;
      }
      for (size_t i = 0; i < links_.size(); ++i) {
        TLink& link = *links_[i];
        const short revents = fds[3 + i].revents;
        if (revents & POLLOUT) Flush(link);
        if (!link.ClientEof) {
          // POLLHUP or POLLERR while still reading lets recv report the end (0) or the error.
          if (revents & (POLLIN | POLLHUP | POLLERR)) FromClient(link, buffer.data());
        } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
          // Both directions of a local socket that ended are gone: nothing
          // more can be delivered.
          link.Dead = true;
        }
      }
      again = false;
      for (auto& link : links_) {
        if (!link->Dead) FromChannel(*link, buffer.data());
        // A link that could take more while its channel still holds data makes the next poll
        // return at once.
        if (!link->Dead && link->Pending.empty() && ssh_channel_poll(link->Channel, 0) > 0) again = true;
      }
      // Links that broke, or whose far side ended with everything delivered
      // and whose local side ended too (or can no longer be heard), go.
      for (auto it = links_.begin(); it != links_.end();) {
        TLink& link = **it;
        // A link is finished when its far side ended and everything was delivered. The local side
        // must also have ended, or the channel must be closed so nothing more can be sent.
        const bool finished =
            link.ChannelEof && link.Pending.empty() && (link.ClientEof || ssh_channel_is_closed(link.Channel));
        if (link.Dead || finished) {
          CloseLink(link);
          it = links_.erase(it);
        } else {
          ++it;
        }
      }
      // New links are accepted last and join the poll set on the next iteration.
      if (fds[1].revents & POLLIN) Accept();
    }
    // stop_ still false means the loop ended on a lost connection or a poll failure.
    if (!stop_) {
      // The SSH connection is gone: local connections end, and new ones are
      // refused rather than left waiting.
      for (auto& link : links_) CloseLink(*link);
      links_.clear();
      // Closing the listener makes new local connections fail at once instead of waiting
      // unanswered.
      listener_.Reset();
    }
    running_ = false;
  }

  TSessionPtr session_;
  TFd listener_;
  std::string server_;
  std::string destHost_;
  int destPort_;
  TFd wakeRead_, wakeWrite_;
  ssh_event event_ = nullptr;
  std::vector<std::unique_ptr<TLink>> links_;
  // Written by the destructor's thread and read by Run, hence atomic; running_ is atomic the other
  // way round.
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  mutable std::mutex errorLock_;
  std::string error_;
  std::thread thread_;
};

// ------------------------------------------------------------------ tunnel

TSSHConnection::TSSHConnection() = default;

// Closing joins the forwarding thread before the object goes away.
TSSHConnection::~TSSHConnection() { Close(); }

// False before Open, after Close, and once the forwarding thread has ended.
bool TSSHConnection::IsOpen() const { return forwarder_ && forwarder_->Running(); }

std::string TSSHConnection::ForwardingError() const { return forwarder_ ? forwarder_->Error() : std::string(); }

// Destroying the forwarder stops and joins its thread, closes every link, and frees the session.
void TSSHConnection::Close() { forwarder_.reset(); }

// The known_hosts file in the folder GetUserFolder gives.
std::string TSSHConnection::KnownHostsFile() { return GetUserFolder("Quillbarrow") + "known_hosts"; }

// Returns the previous question so a caller can restore it. An empty question makes unknown keys
// fail with UnknownKeyMessage.
THostKeyQuestion TSSHConnection::SetHostKeyQuestion(THostKeyQuestion question) {
  std::lock_guard<std::mutex> guard(QuestionLock());
  THostKeyQuestion previous = std::move(InstalledQuestion());
  InstalledQuestion() = std::move(question);
  return previous;
}

std::string TSSHConnection::HostKeyQuestionText(const std::string& md5Fingerprint, int keyBits) {
  return "The authenticity of server can not be verified.\r\n"
         "Fingerprint for the key received from server: " +
         md5Fingerprint + ".\r\nKey length: " + std::to_string(keyBits) +
         " bits.\r\nAre you sure you want to continue connecting?";
}

namespace {

// A known key passes. A changed key, or a key of another type, is refused outright. A key not
// found is put to the question, and an accepted key is appended to the known-hosts file. An error
// in the check raises.
void VerifyHostKey(ssh_session session, const std::string& server, const std::string& knownHosts) {
  ssh_key received = nullptr;
  if (ssh_get_server_publickey(session, &received) != SSH_OK)
    throw Exception(KeyCheckMessage(server, knownHosts, ErrorOf(session)));
  TKeyPtr key(received);
  switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
      return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      throw Exception(ChangedKeyMessage(server, knownHosts));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
      break;
    case SSH_KNOWN_HOSTS_ERROR:
      throw Exception(KeyCheckMessage(server, knownHosts, ErrorOf(session)));
  }
  const std::string fingerprint = Md5Fingerprint(key.get());
  THostKeyQuestion question;
  {
    std::lock_guard<std::mutex> guard(QuestionLock());
    // Copied under the lock and called after it is released.
    question = InstalledQuestion();
  }
  if (!question) throw Exception(UnknownKeyMessage(server, knownHosts, fingerprint));
  if (!question(TSSHConnection::HostKeyQuestionText(fingerprint, KeyBits(key.get()))))
    throw Exception(DeclinedKeyMessage(server));
  if (ssh_session_update_known_hosts(session) != SSH_OK)
    throw Exception(StoreKeyMessage(server, knownHosts, ErrorOf(session)));
}

void Authenticate(ssh_session session, const std::string& server, const std::string& authentication,
                  const std::string& password, const std::string& sshDir) {
  char* resolvedUser = nullptr;
  std::string user = "(unknown)";
  // The user name serves only for messages; "(unknown)" stays when the session cannot report one.
  if (ssh_options_get(session, SSH_OPTIONS_USER, &resolvedUser) == SSH_OK && resolvedUser) {
    user = resolvedUser;
    ssh_string_free_char(resolvedUser);
  }
  // kSSHDefaultAuthentication selects password login; any other value tries public keys
  // automatically without a passphrase.
  const bool byPassword = authentication == kSSHDefaultAuthentication;
  const int result = byPassword ? ssh_userauth_password(session, nullptr, password.c_str())
                                : ssh_userauth_publickey_auto(session, nullptr, nullptr);
  switch (result) {
    case SSH_AUTH_SUCCESS:
      return;
    case SSH_AUTH_DENIED:
      throw Exception(byPassword ? PasswordRefusedMessage(server, user) : KeysRefusedMessage(server, user, sshDir));
    case SSH_AUTH_PARTIAL:
      throw Exception(PartialAuthMessage(server, user));
    default:
      throw Exception(AuthErrorMessage(server, ErrorOf(session)));
  }
}

}  // namespace

void TSSHConnection::Open() {
  // Closing first means a second Open never leaves an earlier forwarder running beside the new
  // one.
  Close();
  if (host_.empty()) throw Exception(NoHostMessage());
  if (port_ <= 0 || port_ > 65535) throw Exception(BadPortMessage(port_));
  if (destPort_ <= 0 || destPort_ > 65535) throw Exception(NoDestPortMessage());
  const std::string server = ServerName(host_, port_);
  const std::string knownHosts = KnownHostsFile();
  const std::string sshDir = HomeFolder() + "/.ssh";

  TSessionPtr session(ssh_new());
  if (!session) throw Exception(ConnectMessage(server, "out of memory"));
  ssh_session s = session.get();
  // Only what the tunnel says counts: no OpenSSH configuration files.
  const bool processConfig = false;
  // ssh_options_set reads the port as unsigned int and the timeout as long through these pointers,
  // hence the typed locals.
  const unsigned int port = static_cast<unsigned int>(port_);
  const long timeout = kSSHTimeout;
  if (ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_HOST, host_.c_str()) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str()) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_SSH_DIR, sshDir.c_str()) != SSH_OK ||
      (!userName_.empty() && ssh_options_set(s, SSH_OPTIONS_USER, userName_.c_str()) != SSH_OK))
    throw Exception(ConnectMessage(server, ErrorOf(s)));
  // Connect, key check and authentication must run in this order; a throw at any step frees the
  // session through TSessionPtr.
  if (ssh_connect(s) != SSH_OK) throw Exception(ConnectMessage(server, ErrorOf(s)));
  VerifyHostKey(s, server, knownHosts);
  Authenticate(s, server, authentication_, password_, sshDir);
  // localPort_ is updated to the port actually bound.
  TFd listener = ListenOnFreePort(localPort_);
  // The forwarder takes over the session and the listener; from here on, only its thread uses the
  // session.
  forwarder_ = std::make_unique<TForwarder>(std::move(session), std::move(listener), server, host_, destPort_);
}

}  // namespace qb
