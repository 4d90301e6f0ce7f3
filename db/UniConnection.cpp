#include "db/UniConnection.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "base/Settings.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// Blanks and control characters removed from both ends.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Runs one statement to its end on a connection that is being opened.
bool RunQuiet(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    return false;
  }
  int rc = SQLITE_DONE;
  if (stmt) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
  }
  return rc == SQLITE_DONE;
}

// Reading the schema table is the first read of the file: a file that is not
// a database, or an encrypted file read with a wrong key or scheme, fails here.
constexpr const char* kVerifySql = "SELECT count(*) FROM sqlite_schema";

// Closes a connection that failed to open and raises its message.
[[noreturn]] void FailOpen(sqlite3* db, std::string message = {}) {
  if (message.empty()) message = SqliteMessage(db);
  if (db) sqlite3_close_v2(db);
  throw Exception(message);
}

// How the engine writes a scheme: its cipher, and for SQLCipher the file
// version whose settings it uses (0: the cipher's own defaults).
struct TSchemeSettings {
  const char* Cipher;
  int SqlCipherVersion;
};

TSchemeSettings SettingsOf(TCipherScheme scheme) {
  switch (scheme) {
    case TCipherScheme::csSqlCipher4: return {"sqlcipher", 4};
    case TCipherScheme::csSqlCipher3: return {"sqlcipher", 3};
    case TCipherScheme::csSqlCipher2: return {"sqlcipher", 2};
    case TCipherScheme::csSqlCipher1: return {"sqlcipher", 1};
    case TCipherScheme::csAes128Cbc: return {"aes128cbc", 0};
    case TCipherScheme::csAes256Cbc: return {"aes256cbc", 0};
    case TCipherScheme::csChaCha20: return {"chacha20", 0};
    case TCipherScheme::csRc4: return {"rc4", 0};
    case TCipherScheme::csAscon128: return {"ascon128", 0};
    case TCipherScheme::csAegis: return {"aegis", 0};
  }
  return {"sqlcipher", 4};
}

constexpr TCipherScheme kAllSchemes[] = {
    TCipherScheme::csSqlCipher4, TCipherScheme::csSqlCipher3, TCipherScheme::csSqlCipher2,
    TCipherScheme::csSqlCipher1, TCipherScheme::csAes128Cbc,  TCipherScheme::csAes256Cbc,
    TCipherScheme::csChaCha20,   TCipherScheme::csRc4,        TCipherScheme::csAscon128,
    TCipherScheme::csAegis,
};

// Chooses the scheme for the key of a freshly opened connection; the key
// given next is read (or, for a new file, written) with it.
bool SelectScheme(sqlite3* db, TCipherScheme scheme) {
  const TSchemeSettings settings = SettingsOf(scheme);
  const int cipher = sqlite3mc_cipher_index(settings.Cipher);
  bool selected = cipher > 0 && sqlite3mc_config(db, "cipher", cipher) == cipher;
  // The version sets every setting of that SQLCipher file version (key
  // derivation, page size, HMAC).
  if (selected && settings.SqlCipherVersion > 0)
    selected = sqlite3mc_config_cipher(db, settings.Cipher, "legacy", settings.SqlCipherVersion) ==
               settings.SqlCipherVersion;
  return selected;
}

// The page size of SQLCipher 1, 2 and 3 files.
constexpr int kSqlCipher3PageSize = 1024;

// The page size of the main database, or 0 when it cannot be read.
int PageSize(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA main.page_size", -1, &stmt, nullptr) != SQLITE_OK) return 0;
  const int size = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return size;
}

std::string CannotSelectMessage(TCipherScheme scheme) {
  return std::string("Cannot select the encryption scheme ") + CipherSchemeName(scheme);
}

}  // namespace

// --- TSpecificOptions ---------------------------------------------------------

std::string TSpecificOptions::Value(std::string_view name) const {
  for (const auto& item : items_)
    if (SameTextAscii(item.first, name)) return item.second;
  return {};
}

bool TSpecificOptions::Has(std::string_view name) const {
  for (const auto& item : items_)
    if (SameTextAscii(item.first, name)) return true;
  return false;
}

void TSpecificOptions::SetValue(std::string_view name, std::string_view value) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const auto& item) { return SameTextAscii(item.first, name); });
  if (value.empty()) {
    if (it != items_.end()) items_.erase(it);
  } else if (it != items_.end()) {
    it->second.assign(value);
  } else {
    items_.emplace_back(std::string(name), std::string(value));
  }
}

bool TSpecificOptions::IsTrue(std::string_view name) const {
  const std::string value = Value(name);
  std::string_view text = TrimControls(value);
  if (SameTextAscii(text, "True")) return true;
  long long number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size() && number != 0;
}

// --- encryption schemes --------------------------------------------------------

const char* CipherSchemeName(TCipherScheme scheme) {
  switch (scheme) {
    case TCipherScheme::csSqlCipher4: return "sqlcipher4";
    case TCipherScheme::csSqlCipher3: return "sqlcipher3";
    case TCipherScheme::csSqlCipher2: return "sqlcipher2";
    case TCipherScheme::csSqlCipher1: return "sqlcipher1";
    case TCipherScheme::csAes128Cbc: return "aes128cbc";
    case TCipherScheme::csAes256Cbc: return "aes256cbc";
    case TCipherScheme::csChaCha20: return "chacha20";
    case TCipherScheme::csRc4: return "rc4";
    case TCipherScheme::csAscon128: return "ascon128";
    case TCipherScheme::csAegis: return "aegis";
  }
  return "";
}

bool IsDefaultAlgorithm(std::string_view algorithm) {
  algorithm = TrimControls(algorithm);
  return algorithm.empty() || SameTextAscii(algorithm, "leDefault");
}

TCipherScheme CipherSchemeOf(std::string_view algorithm) {
  const std::string_view name = TrimControls(algorithm);
  if (IsDefaultAlgorithm(name)) return TCipherScheme::csSqlCipher4;
  for (TCipherScheme scheme : kAllSchemes)
    if (SameTextAscii(name, CipherSchemeName(scheme))) return scheme;
  for (const TLogonAttempt& attempt : kLogonAttempts)
    if (SameTextAscii(name, attempt.Algorithm)) return attempt.Scheme;
  std::string known;
  for (TCipherScheme scheme : kAllSchemes) known += std::string(known.empty() ? "" : ", ") + CipherSchemeName(scheme);
  for (const TLogonAttempt& attempt : kLogonAttempts)
    if (std::string_view(attempt.Algorithm) != CipherSchemeName(attempt.Scheme))
      known += std::string(", ") + attempt.Algorithm;
  throw Exception("Unknown encryption algorithm: " + std::string(algorithm) + " (known: " + known + ")");
}

// --- TUniConnection ----------------------------------------------------------

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() {
  Disconnect();
  for (TUniQuery* query : queries_) query->ConnectionGone();
}

void TUniConnection::SetDatabase(std::string fileName) {
  if (fileName != database_) Disconnect();
  database_ = std::move(fileName);
}

void TUniConnection::Attach(TUniQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TUniConnection::Detach(TUniQuery* query) {
  queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

void TUniConnection::Connect() {
  if (db_) return;
  if (database_.empty()) throw Exception("No database file name is given");
  const bool create = options_.IsTrue("ForceCreateDatabase");
  if (!create) {
    std::error_code ec;
    if (!std::filesystem::exists(database_, ec))
      throw Exception("Database file not found: " + database_);
  }
  // One connection is used by one thread at a time: no per-call mutex.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  const std::string key = options_.Value("EncryptionKey");
  // An unknown scheme fails before the file is touched.
  const TCipherScheme scheme = key.empty() ? TCipherScheme::csSqlCipher4
                                           : CipherSchemeOf(options_.Value("EncryptionAlgorithm"));
  Open(flags, key, scheme);
}

void TUniConnection::Open(int flags, const std::string& key, TCipherScheme scheme) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database_.c_str(), &db, flags, nullptr) != SQLITE_OK) FailOpen(db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, ProgramSettings().BusyTimeout);
  if (!key.empty()) {
    if (!SelectScheme(db, scheme)) FailOpen(db, CannotSelectMessage(scheme));
    // The key goes in as bytes: no quoting, nothing in it can change a statement.
    if (sqlite3_key_v2(db, "main", key.data(), static_cast<int>(key.size())) != SQLITE_OK) FailOpen(db);
  }
  if (!RunQuiet(db, kVerifySql)) FailOpen(db);
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    db_ = db;
  }
  encrypted_ = !key.empty();
  scheme_ = scheme;
}

void TUniConnection::KeepSchemeForNewKey() {
  if (!db_) return;
  const TCipherScheme scheme = encrypted_ ? scheme_ : CipherSchemeOf(options_.Value("NewKeyAlgorithm"));
  if (!encrypted_) {
    // SQLCipher 1 to 3 write pages of 1024 bytes, and the engine encrypts a
    // plain file only in its own page size: a file of other pages is
    // rebuilt in that size first.
    const int sqlCipherVersion = SettingsOf(scheme).SqlCipherVersion;
    if (sqlCipherVersion >= 1 && sqlCipherVersion <= 3 && PageSize(db_) != kSqlCipher3PageSize) {
      ExecSQL("PRAGMA main.page_size = " + std::to_string(kSqlCipher3PageSize));
      ExecSQL("VACUUM main");
    }
  }
  if (!SelectScheme(db_, scheme)) throw Exception(CannotSelectMessage(scheme));
}

std::string TUniConnection::NewKeyAlgorithm() const {
  if (encrypted_) return options_.Value("EncryptionAlgorithm");
  const std::string named = options_.Value("NewKeyAlgorithm");
  return IsDefaultAlgorithm(named) ? std::string("leDefault") : named;
}

void TUniConnection::Disconnect() {
  if (!db_) return;
  const std::vector<TUniQuery*> queries = queries_;
  for (TUniQuery* query : queries) query->Close();
  sqlite3* db = nullptr;
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    std::swap(db, db_);
  }
  sqlite3_close_v2(db);
  encrypted_ = false;
}

std::string TUniConnection::ServerVersion() const {
  if (!db_) return {};
  std::string text = sqlite3_libversion();
  if (encrypted_) text += std::string(" ") + sqlite3mc_version();
  return text;
}

void TUniConnection::Interrupt() const {
  std::lock_guard<std::mutex> lock(interruptMutex_);
  if (db_) sqlite3_interrupt(db_);
}

void TUniConnection::ExecSQL(std::string_view sql) {
  if (!db_) throw Exception("The connection is not open");
  std::string_view rest = sql;
  while (true) {
    TPreparedPiece piece = PrepareNext(db_, rest);
    if (!piece.Statement) break;
    int rc;
    while ((rc = sqlite3_step(piece.Statement.Get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw Exception(SqliteMessage(db_));
    rest = piece.Rest;
  }
}

// --- the logon's attempts ----------------------------------------------------

std::string ConnectWithPassword(TUniConnection& connection, std::string_view password,
                                std::string_view algorithm) {
  connection.Disconnect();
  TSpecificOptions& options = connection.SpecificOptions();
  if (TrimControls(password).empty()) {
    options.SetValue("EncryptionAlgorithm", "leDefault");
    options.SetValue("EncryptionKey", "");
    // No scheme to read with; the one named is what a new key writes.
    options.SetValue("NewKeyAlgorithm", IsDefaultAlgorithm(algorithm) ? std::string_view() : TrimControls(algorithm));
    connection.Connect();
    return "leDefault";
  }
  options.SetValue("EncryptionKey", password);
  options.SetValue("NewKeyAlgorithm", "");
  if (!IsDefaultAlgorithm(algorithm)) {
    const std::string named(TrimControls(algorithm));
    options.SetValue("EncryptionAlgorithm", named);
    connection.Connect();
    return named;
  }
  std::string lastError;
  for (const TLogonAttempt& attempt : kLogonAttempts) {
    options.SetValue("EncryptionAlgorithm", attempt.Algorithm);
    try {
      connection.Connect();
      return attempt.Algorithm;
    } catch (const Exception& e) {
      lastError = e.what();
    }
  }
  throw Exception(lastError);
}

}  // namespace qb
