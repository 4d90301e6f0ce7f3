#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace qb {

class TUniConnection;
class TDBLogonOption;
class TDBLogon;
class TDBLogonForm;
class TDBDictionary;
class TDBHelper;
class TDBReader;
class TTableCreator;
class TUniSqlExecutor;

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
// connection and the dictionary of that connection.
class TDBObjectFactory {
public:
  // Creates the logon of the kind (with its closed connection), the
  // dictionary of the connection's provider and the SQL executor. Unregistered classes raise
  // "Can not find class type: " + name.
  explicit TDBObjectFactory(std::string kind);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  // The kind name given to the constructor ("Sqlite").
  const std::string& DBType() const { return kind_; }
  const std::string& Kind() const { return kind_; }

  // The connection of the factory's logon.
  virtual TUniConnection* Connection() const;
  virtual bool Connected() const;
  // The engine's version text while connected, else empty.
  virtual std::string ServerVersion() const;

  TDBLogon& Logon() const { return *logon_; }
  TDBDictionary& Dictionary() const { return *dictionary_; }
  TUniSqlExecutor& SqlExecutor() const { return *sqlExecutor_; }

  // Class-level creators; each object belongs to the caller. A kind may be
  // given as kind ("Sqlite") or provider name ("SQLite").
  // A closed connection with the kind's provider name.
  static std::unique_ptr<TUniConnection> NewConnection(std::string_view kind);
  static std::unique_ptr<TDBLogon> NewDBLogon(std::string_view kind);
  // The dialect ("DBHelper").
  static std::unique_ptr<TDBHelper> NewDBHelper(std::string_view kind);
  // The logon dialog ("LogonForm"), registered by the windows.
  static std::unique_ptr<TDBLogonForm> NewLogonForm(std::string_view kind);
  // A new logon option of the kind ("DBLogonOption"). An unregistered kind
  // raises "Can not find class type: " + name; a registered class that is no
  // logon option raises the cast error.
  static std::unique_ptr<TDBLogonOption> NewDBLogonOption(std::string_view kind);
  // The table creator of the kind ("TableCreator").
  static std::unique_ptr<TTableCreator> NewTableCreator(std::string_view kind);
  // The dictionary of the connection's provider ("DBDictionary"), given the
  // connection.
  static std::unique_ptr<TDBDictionary> NewDBDictionary(TUniConnection* connection);
  // The script runner of the connection.
  static std::unique_ptr<TUniSqlExecutor> NewSqlExecutor(TUniConnection* connection);

private:
  std::string kind_;
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TUniSqlExecutor> sqlExecutor_;
};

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
