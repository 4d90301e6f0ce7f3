#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/UniScript.h"

namespace qb {

class TUniConnection;

// Runs scripts of statements that change the database.
class TSqlExecutor {
public:
  virtual ~TSqlExecutor() = default;
  virtual bool Execute(std::string_view script) = 0;
};

// Runs a script statement by statement on one connection. The first failing
// statement stops the script and raises its error; the statements before it
// stay applied. After a complete run the connection is closed and opened
// again, so the next catalogue read sees what the script changed. A script
// that gave the main database a new key ("PRAGMA rekey") has the connection
// opened again with that key, which it keeps from then on; the key encrypts
// in the file's own scheme, or a plain file in the one its logon named
// (SQLCipher 4 when none). The script goes to
// the debug log with the values of its keys hidden.
class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return connection_; }
  bool Execute(std::string_view script) override;

private:
  // Closes and opens the connection; with a new key, with that key first.
  void Reconnect(const std::optional<std::string>& newKey, const std::string& newKeyAlgorithm);

  std::unique_ptr<TUniScript> script_;
  TUniConnection* connection_ = nullptr;
  bool success_ = true;
};

}  // namespace qb
