#pragma once
#include <memory>
#include <string>

namespace qb {

class TUniConnection;
class TDBReader;

// Creates the readers of a connection.
class TDBConvertObjectFactory {
public:
  virtual ~TDBConvertObjectFactory() = default;
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  TUniConnection* Connection() const { return connection_; }
  // NormalizeDBKind of the connection's provider name (empty without one).
  std::string DBType() const;

  // A query reader bound to the connection: TUniDBReader for every kind but
  // "DB2", whose reader is the registered class of role "Reader".
  std::unique_ptr<TDBReader> NewDBReader() const;
  // NewDBReader with the read buffer as its fetch size.
  std::unique_ptr<TDBReader> NewReader() const;

private:
  TUniConnection* connection_ = nullptr;
};

}  // namespace qb
