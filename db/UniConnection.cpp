#include "db/UniConnection.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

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
bool RunQuiet(const TSqliteApi& api, sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (api.prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    if (stmt) api.finalize(stmt);
    return false;
  }
  int rc = SQLITE_DONE;
  if (stmt) {
    while ((rc = api.step(stmt)) == SQLITE_ROW) {
    }
    api.finalize(stmt);
  }
  return rc == SQLITE_DONE;
}

// Reading the schema table is the first read of the file: a file that is not
// a database, or an encrypted file read with a wrong key, fails here.
// (sqlite_master is the name both engines know.)
constexpr const char* kVerifySql = "SELECT count(*) FROM sqlite_master";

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

TCipherScheme CipherSchemeOf(std::string_view algorithm) {
  if (algorithm.empty() || SameTextAscii(algorithm, "leDefault")) return TCipherScheme::csDefault;
  if (SameTextAscii(algorithm, "leTripleDES")) return TCipherScheme::csDefault;
  if (SameTextAscii(algorithm, "leBlowfish")) return TCipherScheme::csVersion3;
  if (SameTextAscii(algorithm, "leAES128")) return TCipherScheme::csVersion2;
  if (SameTextAscii(algorithm, "leAES192")) return TCipherScheme::csVersion1;
  if (SameTextAscii(algorithm, "leAES256") || SameTextAscii(algorithm, "leCast128") ||
      SameTextAscii(algorithm, "leRC4"))
    return TCipherScheme::csDefault;
  throw Exception("Unknown encryption algorithm: " + std::string(algorithm));
}

std::vector<std::string> CipherSchemePragmas(TCipherScheme scheme, int cipherMajor) {
  if (cipherMajor >= 4) {
    switch (scheme) {
      case TCipherScheme::csDefault: return {};
      case TCipherScheme::csVersion3: return {"PRAGMA cipher_compatibility = 3"};
      case TCipherScheme::csVersion2: return {"PRAGMA cipher_compatibility = 2"};
      case TCipherScheme::csVersion1: return {"PRAGMA cipher_compatibility = 1"};
    }
    return {};
  }
  // SQLCipher 3: its defaults are the version 3 settings.
  switch (scheme) {
    case TCipherScheme::csDefault: return {};
    case TCipherScheme::csVersion3: return {};
    case TCipherScheme::csVersion2: return {"PRAGMA kdf_iter = 4000"};
    case TCipherScheme::csVersion1: return {"PRAGMA kdf_iter = 4000", "PRAGMA cipher_use_hmac = OFF"};
  }
  return {};
}

// --- TUniConnection ----------------------------------------------------------

TUniConnection::TUniConnection() : api_(&SystemSqliteApi()) {}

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

void TUniConnection::Fail(const TSqliteApi& api, sqlite3* db, const std::string& message) {
  std::string text = message.empty() ? SqliteMessage(api, db) : message;
  if (db) api.close_v2(db);
  throw Exception(text);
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
  if (key.empty())
    OpenPlain(flags);
  else
    OpenEncrypted(flags, key);
}

void TUniConnection::OpenPlain(int flags) {
  const TSqliteApi& api = SystemSqliteApi();
  sqlite3* db = nullptr;
  if (api.open_v2(database_.c_str(), &db, flags, nullptr) != SQLITE_OK) Fail(api, db, {});
  api.extended_result_codes(db, 1);
  if (!RunQuiet(api, db, kVerifySql)) Fail(api, db, {});
  db_ = db;
  api_ = &api;
}

void TUniConnection::OpenEncrypted(int flags, const std::string& key) {
  const TSqliteApi& api = SqlCipherApi();
  const TCipherScheme scheme = CipherSchemeOf(options_.Value("EncryptionAlgorithm"));
  sqlite3* db = nullptr;
  if (api.open_v2(database_.c_str(), &db, flags, nullptr) != SQLITE_OK) Fail(api, db, {});
  api.extended_result_codes(db, 1);
  // The key goes in as bytes: no quoting, nothing in it can change a statement.
  if (api.key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) Fail(api, db, {});
  for (const std::string& pragma : CipherSchemePragmas(scheme, api.CipherMajor))
    if (!RunQuiet(api, db, pragma.c_str())) Fail(api, db, {});
  if (!RunQuiet(api, db, kVerifySql)) Fail(api, db, {});
  db_ = db;
  api_ = &api;
}

void TUniConnection::Disconnect() {
  if (!db_) return;
  const std::vector<TUniQuery*> queries = queries_;
  for (TUniQuery* query : queries) query->Close();
  api_->close_v2(db_);
  db_ = nullptr;
  api_ = &SystemSqliteApi();
}

std::string TUniConnection::ServerVersion() const {
  if (!db_) return {};
  std::string text = api_->libversion();
  if (!api_->CipherVersion.empty()) text += " SQLCipher " + api_->CipherVersion;
  return text;
}

void TUniConnection::Interrupt() const {
  if (db_) api_->interrupt(db_);
}

void TUniConnection::ExecSQL(std::string_view sql) {
  if (!db_) throw Exception("The connection is not open");
  std::string_view rest = sql;
  while (true) {
    TPreparedPiece piece = PrepareNext(*api_, db_, rest);
    if (!piece.Statement) break;
    int rc;
    while ((rc = api_->step(piece.Statement.Get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw Exception(SqliteMessage(*api_, db_));
    rest = piece.Rest;
  }
}

// --- the logon's attempts ----------------------------------------------------

std::string ConnectWithPassword(TUniConnection& connection, std::string_view password) {
  connection.Disconnect();
  TSpecificOptions& options = connection.SpecificOptions();
  if (TrimControls(password).empty()) {
    options.SetValue("EncryptionAlgorithm", "leDefault");
    options.SetValue("EncryptionKey", "");
    connection.Connect();
    return "leDefault";
  }
  // Settings already tried cannot succeed a second time.
  int cipherMajor = -1;
  try {
    cipherMajor = SqlCipherApi().CipherMajor;
  } catch (const Exception&) {
    // The attempts report the load failure themselves.
  }
  std::vector<std::vector<std::string>> tried;
  std::string lastError;
  for (const char* algorithm : kLogonAlgorithms) {
    if (cipherMajor >= 0) {
      std::vector<std::string> pragmas = CipherSchemePragmas(CipherSchemeOf(algorithm), cipherMajor);
      if (std::find(tried.begin(), tried.end(), pragmas) != tried.end()) continue;
      tried.push_back(std::move(pragmas));
    }
    options.SetValue("EncryptionAlgorithm", algorithm);
    options.SetValue("EncryptionKey", password);
    try {
      connection.Connect();
      return algorithm;
    } catch (const Exception& e) {
      lastError = e.what();
    }
  }
  throw Exception(lastError);
}

}  // namespace qb
