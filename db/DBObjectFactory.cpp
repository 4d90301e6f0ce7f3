#include "db/DBObjectFactory.h"

#include "base/Settings.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBLogonForm.h"
#include "db/DBLogonOption.h"
#include "db/TableCreator.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"

namespace qb {

namespace {

struct TKindPair {
  std::string_view from;
  std::string_view to;
};

constexpr TKindPair kProviderNames[] = {
    {"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"}, {"Sqlite", "SQLite"},
};
constexpr TKindPair kProviderStems[] = {
    {"Postgres", "PostgreSQL"}, {"Mysql", "MySQL"}, {"MsSql", "SQLServer"}, {"Sqlite", "SQLite"},
};

std::string MapExact(std::string_view text, const TKindPair* begin, const TKindPair* end) {
  for (const TKindPair* pair = begin; pair != end; ++pair)
    if (text == pair->from) return std::string(pair->to);
  return std::string(text);
}

}  // namespace

std::string ProviderNameOf(std::string_view kind) {
  return MapExact(kind, std::begin(kProviderNames), std::end(kProviderNames));
}

std::string ProviderClassStem(std::string_view kind) {
  return MapExact(NormalizeDBKind(kind), std::begin(kProviderStems), std::end(kProviderStems));
}

int TDBReadSettings::ValidReadBuffer(long long value) {
  return value >= 1 && value <= kMaxReadBuffer ? static_cast<int>(value) : kDefaultReadBuffer;
}

int TDBReadSettings::ReadBuffer() { return ValidReadBuffer(ProgramSettings().ReadBuffer); }

TDBObjectFactory::TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {
  logon_ = NewDBLogon(kind_);
  dictionary_ = NewDBDictionary(&logon_->Connection());
  sqlExecutor_ = NewSqlExecutor(&logon_->Connection());
}

// The SQL executor and the dictionary go first, then the logon with the
// connection.
TDBObjectFactory::~TDBObjectFactory() {
  sqlExecutor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TUniConnection* TDBObjectFactory::Connection() const { return &logon_->Connection(); }

bool TDBObjectFactory::Connected() const { return logon_->Connection().Connected(); }

std::string TDBObjectFactory::ServerVersion() const { return logon_->Connection().ServerVersion(); }

std::unique_ptr<TUniConnection> TDBObjectFactory::NewConnection(std::string_view kind) {
  auto connection = std::make_unique<TUniConnection>();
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

}  // namespace qb
