#pragma once
// The database connection of the SQLite kind: one database file, plain or
// encrypted, opened through the engine table of db/SqliteApi.h.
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
//   "EncryptionKey"                       empty: a plain file, opened with the
//                                          system SQLite; otherwise the file is
//                                          opened with SQLCipher and keyed with
//                                          these bytes (never pasted into SQL);
//   "EncryptionAlgorithm"                 the key's scheme, see below.
//
// Encryption schemes. SQLCipher always encrypts with AES-256; what differs
// between the files it can open are the key-derivation and page settings of
// its file versions. The algorithm names of the logon's attempt order map onto
// them as follows (the order of the attempts is leTripleDES, leBlowfish,
// leAES128, leAES192, leAES256, leCast128, leRC4):
//
//   "leTripleDES"              SQLCipher's default settings (the settings of
//                              the installed SQLCipher's own file version)
//   "leBlowfish"               settings of SQLCipher 3 files
//   "leAES128"                 settings of SQLCipher 2 files
//   "leAES192"                 settings of SQLCipher 1 files
//   "leAES256", "leCast128",   SQLCipher's default settings
//   "leRC4", "leDefault", ""
//
// With SQLCipher 4 or later the older settings are chosen by
// "PRAGMA cipher_compatibility = 3 / 2 / 1". SQLCipher 3 (the version of this
// platform) lacks that pragma: there the SQLCipher 3 settings are its default,
// SQLCipher 2 files are read with "PRAGMA kdf_iter = 4000" and SQLCipher 1
// files with "PRAGMA kdf_iter = 4000" and "PRAGMA cipher_use_hmac = OFF".
// ConnectWithPassword skips an attempt whose settings an earlier attempt has
// already tried, so every distinct scheme is tried exactly once.
//
// An unknown algorithm name fails the connect with a message naming it.

#include <cstdint>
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

// The key settings an algorithm name stands for.
enum class TCipherScheme { csDefault, csVersion3, csVersion2, csVersion1 };

// The scheme of an algorithm name; raises qb::Exception for an unknown name.
TCipherScheme CipherSchemeOf(std::string_view algorithm);

// The statements that select a scheme on a keyed SQLCipher connection of the
// given SQLCipher major version (empty for the default settings).
std::vector<std::string> CipherSchemePragmas(TCipherScheme scheme, int cipherMajor);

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

  // Opens the file as the options say; does nothing when already open.
  // Failures raise qb::Exception with the reason (SQLite's own message, such
  // as "file is not a database", where SQLite gives one).
  void Connect();
  // Closes the connection and every query opened on it.
  void Disconnect();
  bool Connected() const { return db_ != nullptr; }

  // SQLite's version, and SQLCipher's on an encrypted connection
  // ("3.15.2 SQLCipher 3.4.1"); empty when closed.
  std::string ServerVersion() const;

  // Runs every statement of the text, discarding rows.
  void ExecSQL(std::string_view sql);

  // Asks the statement running on the connection to stop: it ends with the
  // error "interrupted". The one call that may come from another thread than
  // the one using the connection; the caller makes sure the connection is not
  // closed meanwhile. Does nothing when closed.
  void Interrupt() const;

  // The open connection, for the query, script and metadata classes.
  sqlite3* Handle() const { return db_; }
  const TSqliteApi& Api() const { return *api_; }

private:
  friend class TUniQuery;
  void Attach(TUniQuery* query);
  void Detach(TUniQuery* query);
  void OpenPlain(int flags);
  void OpenEncrypted(int flags, const std::string& key);
  void Fail(const TSqliteApi& api, sqlite3* db, const std::string& message);

  std::string providerName_ = "SQLite";
  std::string database_;
  std::string server_;
  int port_ = 0;
  std::string username_;
  std::string password_;
  TSpecificOptions options_;
  const TSqliteApi* api_;
  sqlite3* db_ = nullptr;
  std::vector<TUniQuery*> queries_;
};

// The logon's encryption attempts. A password that is empty after trimming
// opens a plain file ("EncryptionAlgorithm" := "leDefault", "EncryptionKey"
// := empty). Otherwise the algorithms of kLogonAlgorithms are tried in order
// with the password as given as the key; the first successful connect wins and
// its algorithm name is returned; when every attempt fails, the message of the
// last failure is raised. An open connection is closed first.
std::string ConnectWithPassword(TUniConnection& connection, std::string_view password);

inline constexpr const char* kLogonAlgorithms[] = {
    "leTripleDES", "leBlowfish", "leAES128", "leAES192", "leAES256", "leCast128", "leRC4"};

}  // namespace qb
