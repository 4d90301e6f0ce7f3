#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace qb {

class TUniConnection;
class TDBLogonOption;

// Roles of the kind-specific classes: the class playing a role for a kind is
// registered under QualifiedClassName(kind, role).
inline constexpr const char* kRoleDBHelper = "DBHelper";
inline constexpr const char* kRoleDBDictionary = "DBDictionary";
inline constexpr const char* kRoleLogonForm = "LogonForm";
inline constexpr const char* kRoleDBLogonOption = "DBLogonOption";
inline constexpr const char* kRoleTableCreator = "TableCreator";
inline constexpr const char* kRoleReader = "Reader";
inline constexpr const char* kRoleDateFormatParser = "DateFormatParser";

// The short kind name of a kind or provider name: the first of "postgres",
// "sql server", "mysql", "sqlite", "dbf" that the text contains (ignoring
// case) gives "Postgres", "MsSql", "Mysql", "Sqlite", "DBF"; any other text is
// returned unchanged.
std::string NormalizeDBKind(std::string_view kind);

// The connection layer's provider name of a kind: "MsSql" -> "SQL Server",
// "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL", "Sqlite" -> "SQLite"
// (exact match); any other text unchanged.
std::string ProviderNameOf(std::string_view kind);

// The stem of the provider class of a kind (normalized first): "Postgres" ->
// "PostgreSQL", "Mysql" -> "MySQL", "MsSql" -> "SQLServer", "Sqlite" ->
// "SQLite"; any other text unchanged.
std::string ProviderClassStem(std::string_view kind);

// The registry name of the class that plays a role for a kind, either given
// as kind or as provider name: "U" + kind + role + "." + "T" + kind + role
// with the kind normalized ("SQLite", "DBHelper" -> "USqliteDBHelper.TSqliteDBHelper").
std::string QualifiedClassName(std::string_view kind, std::string_view role);

// The read buffer of database readers: rows fetched per round trip.
class TDBReadSettings {
public:
  static constexpr int kDefaultReadBuffer = 50;
  static constexpr int kMaxReadBuffer = 65535;
  // The read buffer of the program settings, made valid.
  static int ReadBuffer();
  // A value of 0 or less, or above 65535, gives 50.
  static int ValidReadBuffer(long long value);
};

// The per-role object factory of one database kind; owns the logon with its
// connection.
class TDBObjectFactory {
public:
  explicit TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {}
  virtual ~TDBObjectFactory() = default;

  // The kind name given to the constructor ("Sqlite").
  const std::string& DBType() const { return kind_; }
  const std::string& Kind() const { return kind_; }

  // The connection of the factory's logon (absent until the logon exists).
  virtual TUniConnection* Connection() const { return nullptr; }
  virtual bool Connected() const { return false; }
  virtual std::string ServerVersion() const { return {}; }

  // A new logon option of the kind (or provider name), owned by the caller.
  // An unregistered kind raises "Can not find class type: " + name; a
  // registered class that is no logon option raises the cast error.
  static std::unique_ptr<TDBLogonOption> NewDBLogonOption(std::string_view kind);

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
