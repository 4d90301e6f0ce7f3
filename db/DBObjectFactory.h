#pragma once
#include <string>

namespace qb {

class TUniConnection;

// The per-role object factory of one database kind; owns the logon with its
// connection.
class TDBObjectFactory {
public:
  explicit TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {}
  virtual ~TDBObjectFactory() = default;
  const std::string& Kind() const { return kind_; }
  // The connection of the factory's logon (absent until the logon exists).
  virtual TUniConnection* Connection() const { return nullptr; }
  virtual bool Connected() const { return false; }
  virtual std::string ServerVersion() const { return {}; }

private:
  std::string kind_;
};

// Creates the readers (source) and writers of database destinations over one
// connection.
class TDBConvertObjectFactory {
public:
  virtual ~TDBConvertObjectFactory() = default;
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  TUniConnection* Connection() const { return connection_; }

private:
  TUniConnection* connection_ = nullptr;
};

}  // namespace qb
