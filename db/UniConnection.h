#pragma once
// The database connection of the SQLite kind: one database file, plain or
// encrypted, opened with the program's SQLite engine, SQLite3 Multiple
// Ciphers (one engine for both).
//
// Connection-specific options ("SpecificOptions") are kept as name=value
// pairs, names matched ignoring ASCII case:
//   "Direct", "NativeDate", "UseUnicode"  kept for the callers; SQLite is
//                                          always reached directly, values
//                                          keep their storage class and text
//                                          is always UTF-8;
//   "ForceCreateDatabase"                 "True" creates a missing file; any
//                                          other value opens an existing file
//                                          only (read-write, never created);
//   "EncryptionKey"                       empty: a plain file; otherwise the
//                                          file is opened with these bytes as
//                                          its key (never pasted into SQL);
//   "EncryptionAlgorithm"                 the key's scheme: a scheme name or
//                                          a logon algorithm name (below),
//                                          ignoring case; empty or
//                                          "leDefault" is SQLCipher 4;
//   "NewKeyAlgorithm"                     the scheme a plain file is written
//                                          in when it is given a key ("PRAGMA
//                                          rekey"): named as
//                                          "EncryptionAlgorithm"; empty or
//                                          "leDefault" is SQLCipher 4.
//
// Encryption schemes: a cipher of the engine with the settings files of that
// kind are written with. Each has a name; each of the logon's seven algorithm
// names stands for one of them. The logon tries every scheme once, in this
// order:
//
//   logon algorithm  scheme       files written by
//   "leTripleDES"    sqlcipher4   SQLCipher 4 (AES-256, PBKDF2-SHA512 256,000
//                                 iterations, page size 4096)
//   "leBlowfish"     sqlcipher3   SQLCipher 3 (PBKDF2-SHA1 64,000, page 1024)
//   "leAES128"       aes128cbc    AES-128 CBC (wxSQLite3's AES-128 cipher)
//   "leAES192"       sqlcipher2   SQLCipher 2 (PBKDF2-SHA1 4,000, page 1024)
//   "leAES256"       aes256cbc    AES-256 CBC (wxSQLite3's AES-256 cipher)
//   "leCast128"      chacha20     ChaCha20-Poly1305 (sqleet's cipher, the
//                                 default of SQLite3 Multiple Ciphers)
//   "leRC4"          rc4          RC4 (System.Data.SQLite's cipher)
//   -                sqlcipher1   SQLCipher 1 (as 2, without page HMAC)
//   -                ascon128     Ascon-128
//   -                aegis        AEGIS-256
//
// An unknown name fails the connect with a message naming it and the known
// names.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/SqliteApi.h"

namespace qb {

class TUniQuery;

// Ordered name=value list with case-insensitive (ASCII) names, the shape of
// connection options and metadata restrictions.
class TSpecificOptions {
public:
  // The value of `name`, or empty text when absent.
  std::string Value(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Sets the value; an empty value removes the entry.
  void SetValue(std::string_view name, std::string_view value);
  void Clear() { items_.clear(); }
  std::size_t Count() const { return items_.size(); }
  const std::string& Name(std::size_t i) const { return items_[i].first; }
  const std::string& ValueAt(std::size_t i) const { return items_[i].second; }
  // A boolean option: "True" (any case) or a non-zero integer.
  bool IsTrue(std::string_view name) const;

private:
  std::vector<std::pair<std::string, std::string>> items_;
};

enum class TCipherScheme {
  csSqlCipher4,
  csSqlCipher3,
  csSqlCipher2,
  csSqlCipher1,
  csAes128Cbc,
  csAes256Cbc,
  csChaCha20,
  csRc4,
  csAscon128,
  csAegis,
};

// "sqlcipher4", "aes128cbc", ... (see the table above).
const char* CipherSchemeName(TCipherScheme scheme);

// True when the algorithm name asks for no particular scheme: empty text or
// "leDefault" (ignoring case).
bool IsDefaultAlgorithm(std::string_view algorithm);

// The scheme of a scheme name or logon algorithm name (ignoring case and
// surrounding blanks); empty text and "leDefault" give SQLCipher 4. An unknown
// name raises qb::Exception "Unknown encryption algorithm: " + name + the
// known names.
TCipherScheme CipherSchemeOf(std::string_view algorithm);

// One attempt of the logon: the name it sets as "EncryptionAlgorithm" (the
// logon algorithm name, or the scheme name for the schemes without one) and
// the scheme.
struct TLogonAttempt {
  const char* Algorithm;
  TCipherScheme Scheme;
};

// Every scheme once, in the order the logon tries them.
inline constexpr TLogonAttempt kLogonAttempts[] = {
    {"leTripleDES", TCipherScheme::csSqlCipher4}, {"leBlowfish", TCipherScheme::csSqlCipher3},
    {"leAES128", TCipherScheme::csAes128Cbc},     {"leAES192", TCipherScheme::csSqlCipher2},
    {"leAES256", TCipherScheme::csAes256Cbc},     {"leCast128", TCipherScheme::csChaCha20},
    {"leRC4", TCipherScheme::csRc4},              {"sqlcipher1", TCipherScheme::csSqlCipher1},
    {"ascon128", TCipherScheme::csAscon128},      {"aegis", TCipherScheme::csAegis},
};

// A connection is used by one thread at a time (it is opened without SQLite's
// per-connection mutex, which costs time on every value read).
class TUniConnection {
public:
  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // "SQLite" for this program's connections.
  const std::string& ProviderName() const { return providerName_; }
  void SetProviderName(std::string name) { providerName_ = std::move(name); }

  // The database file. Changing it closes an open connection.
  const std::string& Database() const { return database_; }
  void SetDatabase(std::string fileName);

  // Server, port, user name and password of a logon. A file database uses
  // none of them to open; they are kept for the logon's own use. The password
  // is NOT the encryption key: an encrypted file is opened through
  // "EncryptionKey" (see ConnectWithPassword).
  const std::string& Server() const { return server_; }
  void SetServer(std::string server) { server_ = std::move(server); }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  const std::string& Username() const { return username_; }
  void SetUsername(std::string name) { username_ = std::move(name); }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }

  // Connection-specific options, read at Connect.
  TSpecificOptions& SpecificOptions() { return options_; }
  const TSpecificOptions& SpecificOptions() const { return options_; }

  // Opens the file as the options say; does nothing when already open. The
  // connection waits for a lock another process holds up to the
  // milliseconds of "config.ini" [DBRead] BusyTimeout (5 seconds by default)
  // before a statement reports "database is locked".
  // Failures raise qb::Exception with the reason (SQLite's own message, such
  // as "file is not a database", where SQLite gives one).
  void Connect();
  // Closes the connection and every query opened on it.
  void Disconnect();
  bool Connected() const { return db_ != nullptr; }

  // SQLite's version ("3.53.4"), followed by the encryption engine's on an
  // encrypted connection ("3.53.4 SQLite3 Multiple Ciphers 2.4.0"); empty
  // when closed.
  std::string ServerVersion() const;

  // Runs every statement of the text, discarding rows.
  void ExecSQL(std::string_view sql);

  // Asks the statement running on the connection to stop: it ends with the
  // error "interrupted". The one call that may come from another thread than
  // the one using the connection, at any time: the connection is not closed
  // while it runs. Does nothing when closed.
  void Interrupt() const;

  // Makes a new key given to the open file ("PRAGMA rekey") encrypt it in
  // the scheme it was opened with, or, for a plain file, in the scheme of
  // "NewKeyAlgorithm" (SQLCipher 4 when none is named); otherwise the engine
  // would write its own default scheme, which neither the program that made
  // the file nor this program's logon reads. Does nothing on a closed
  // connection. An unknown "NewKeyAlgorithm" raises the message of
  // CipherSchemeOf.
  void KeepSchemeForNewKey();
  // The name of the scheme KeepSchemeForNewKey selects, as
  // "EncryptionAlgorithm" takes it.
  std::string NewKeyAlgorithm() const;
  // True when the open file was opened with a key.
  bool Encrypted() const { return encrypted_; }
  // The scheme the open file was opened with (meaningful when Encrypted).
  TCipherScheme Scheme() const { return scheme_; }

  // The open connection, for the query, script and metadata classes.
  sqlite3* Handle() const { return db_; }

private:
  friend class TUniQuery;
  void Attach(TUniQuery* query);
  void Detach(TUniQuery* query);
  void Open(int flags, const std::string& key, TCipherScheme scheme);

  std::string providerName_ = "SQLite";
  std::string database_;
  std::string server_;
  int port_ = 0;
  std::string username_;
  std::string password_;
  TSpecificOptions options_;
  sqlite3* db_ = nullptr;
  // Guards db_ against being closed under Interrupt from another thread.
  mutable std::mutex interruptMutex_;
  bool encrypted_ = false;
  TCipherScheme scheme_ = TCipherScheme::csSqlCipher4;
  std::vector<TUniQuery*> queries_;
};

// The logon's encryption attempts. A password that is empty after trimming
// opens a plain file ("EncryptionAlgorithm" := "leDefault", "EncryptionKey"
// := empty, "NewKeyAlgorithm" := `algorithm`, the scheme a later rekey
// writes). Otherwise, when `algorithm` names a scheme, that scheme alone is
// tried; when it is empty or "leDefault", the attempts of kLogonAttempts are
// tried in order, each scheme once. The password as given is the key. The
// first successful connect wins and the name it set as "EncryptionAlgorithm"
// is returned; when every attempt fails, the message of the last failure is
// raised. An open connection is closed first.
std::string ConnectWithPassword(TUniConnection& connection, std::string_view password,
                                std::string_view algorithm = {});

}  // namespace qb
