/*
 * Maps database kind names, whether given as user text or provider names, to short kinds, provider
 * names and registry class names, and builds kind-specific objects from them. Role objects are
 * created by name through TRttiUtil from QualifiedClassName(kind, role), so a kind works only once
 * its classes are registered. TDBObjectFactory owns one logon with its connection, plus a
 * dictionary and an SQL executor that hold that connection's address. TDBConvertObjectFactory is
 * handed a connection and builds readers for it, with the fetch size taken from the program
 * settings.
 */
#include "db/DBObjectFactory.h"

#include "app/Settings.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBLogonForm.h"
#include "db/DBLogonOption.h"
#include "db/RttiUtil.h"
#include "db/TableCreator.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "source/UniDBReader.h"
#include "writer/DBHelper.h"

namespace qb {

namespace {

struct TKindPair {
  std::string_view from;
  std::string_view to;
};

// Pairs are tried in order; the first hit wins.
constexpr TKindPair kKindSubstrings[] = {
    {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"},
};
constexpr TKindPair kProviderNames[] = {
    {"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"}, {"Sqlite", "SQLite"},
};
constexpr TKindPair kProviderStems[] = {
    {"Postgres", "PostgreSQL"}, {"Mysql", "MySQL"}, {"MsSql", "SQLServer"}, {"Sqlite", "SQLite"},
};

// Case-sensitive linear lookup. Text that matches no pair comes back unchanged, so unknown kinds
// pass through.
std::string MapExact(std::string_view text, const TKindPair* begin, const TKindPair* end) {
  for (const TKindPair* pair = begin; pair != end; ++pair)
    if (text == pair->from) return std::string(pair->to);
  return std::string(text);
}

}  // namespace

// The text is lowered once and then searched for substrings in table order. For example, "My
// PostgreSQL db" contains "postgres" and gives "Postgres". With no hit, the original text is
// returned in its original case, so "Oracle" stays "Oracle".
std::string NormalizeDBKind(std::string_view kind) {
  const std::string lower = AsciiLower(kind);
  for (const TKindPair& pair : kKindSubstrings)
    if (lower.find(pair.from) != std::string::npos) return std::string(pair.to);
  return std::string(kind);
}

std::string ProviderNameOf(std::string_view kind) {
  return MapExact(kind, std::begin(kProviderNames), std::end(kProviderNames));
}

// Normalizing first lets loose text map. For example, "sqlite3" gives "Sqlite", which gives
// "SQLite".
std::string ProviderClassStem(std::string_view kind) {
  return MapExact(NormalizeDBKind(kind), std::begin(kProviderStems), std::end(kProviderStems));
}

// Example: kind "PostgreSQL" with role "Reader" gives the stem "PostgresReader" and the result
// "UPostgresReader.TPostgresReader".
std::string QualifiedClassName(std::string_view kind, std::string_view role) {
  std::string stem = NormalizeDBKind(kind);
  stem += role;
  return "U" + stem + ".T" + stem;
}

// Anything outside 1..65535 falls back to 50, so 0, -5 and 70000 all give 50. The wide parameter
// lets large setting values be checked before the narrowing cast.
int TDBReadSettings::ValidReadBuffer(long long value) {
  return value >= 1 && value <= kMaxReadBuffer ? static_cast<int>(value) : kDefaultReadBuffer;
}

int TDBReadSettings::ReadBuffer() { return ValidReadBuffer(ProgramSettings().ReadBuffer); }

// logon_ must be built first because the dictionary and the executor take the address of its
// connection. The dictionary class is picked from that connection's provider name, not from kind_.
TDBObjectFactory::TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {
  logon_ = NewDBLogon(kind_);
  dictionary_ = NewDBDictionary(&logon_->Connection());
  sqlExecutor_ = NewSqlExecutor(&logon_->Connection());
}

// The SQL executor and the dictionary go first, then the logon with the
// connection.
TDBObjectFactory::~TDBObjectFactory() {
  // Releasing in reverse of construction drops the objects holding the connection's address before
  // the logon that owns the connection.
  sqlExecutor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TUniConnection* TDBObjectFactory::Connection() const { return &logon_->Connection(); }

bool TDBObjectFactory::Connected() const { return logon_->Connection().Connected(); }

std::string TDBObjectFactory::ServerVersion() const { return logon_->Connection().ServerVersion(); }

std::unique_ptr<TUniConnection> TDBObjectFactory::NewConnection(std::string_view kind) {
  auto connection = std::make_unique<TUniConnection>();
  // Example: "postgresql" normalizes to "Postgres" and maps to "PostgreSQL". An unknown kind is
  // used as the provider name as given.
  connection->SetProviderName(ProviderNameOf(NormalizeDBKind(kind)));
  return connection;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewDBLogon(std::string_view kind) {
  return std::make_unique<TDBLogon>(std::string(kind));
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(std::string_view kind) {
  return TRttiUtil::Create<TDBHelper>(QualifiedClassName(kind, kRoleDBHelper));
}

std::unique_ptr<TDBLogonForm> TDBObjectFactory::NewLogonForm(std::string_view kind) {
  return TRttiUtil::Create<TDBLogonForm>(QualifiedClassName(kind, kRoleLogonForm));
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewDBLogonOption(std::string_view kind) {
  return TRttiUtil::Create<TDBLogonOption>(QualifiedClassName(kind, kRoleDBLogonOption));
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDBDictionary(TUniConnection* connection) {
  // A null connection is rejected before its provider name is read.
  if (!connection) throw Exception("TDBObjectFactory.NewDBDictionary: no connection");
  auto dictionary = TRttiUtil::Create<TDBDictionary>(QualifiedClassName(connection->ProviderName(), kRoleDBDictionary));
  dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TTableCreator> TDBObjectFactory::NewTableCreator(std::string_view kind) {
  return TRttiUtil::Create<TTableCreator>(QualifiedClassName(kind, kRoleTableCreator));
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::NewSqlExecutor(TUniConnection* connection) {
  auto executor = std::make_unique<TUniSqlExecutor>();
  executor->SetConnection(connection);
  return executor;
}

std::string TDBConvertObjectFactory::DBType() const {
  // Returns empty without a connection, which makes NewDBReader choose TUniDBReader.
  return connection_ ? NormalizeDBKind(connection_->ProviderName()) : std::string();
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDBReader() const {
  std::unique_ptr<TDBReader> reader;
  // Only "DB2" goes through the registry. Because NormalizeDBKind returns unknown names unchanged,
  // the provider name must be exactly "DB2".
  if (DBType() == "DB2")
    reader = TRttiUtil::Create<TDBReader>(QualifiedClassName("DB2", kRoleReader));
  else
    reader = std::make_unique<TUniDBReader>();
  // The connection is bound only to a TUniDBReader and only when one is set. A registered reader
  // of another type gets no connection here.
  if (auto* uniReader = dynamic_cast<TUniDBReader*>(reader.get()); uniReader && connection_)
    uniReader->SetConnection(connection_);
  return reader;
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewReader() const {
  std::unique_ptr<TDBReader> reader = NewDBReader();
  // The setting is read each time a reader is made, so a changed read buffer applies to later
  // readers.
  reader->SetFetchRows(TDBReadSettings::ReadBuffer());
  return reader;
}

}  // namespace qb
