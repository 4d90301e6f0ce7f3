#include "db/DBObjectFactory.h"

#include "app/Settings.h"
#include "db/DBLogonOption.h"
#include "db/RttiUtil.h"
#include "platform/Utf8.h"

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

std::string MapExact(std::string_view text, const TKindPair* begin, const TKindPair* end) {
  for (const TKindPair* pair = begin; pair != end; ++pair)
    if (text == pair->from) return std::string(pair->to);
  return std::string(text);
}

}  // namespace

std::string NormalizeDBKind(std::string_view kind) {
  const std::string lower = AsciiLower(kind);
  for (const TKindPair& pair : kKindSubstrings)
    if (lower.find(pair.from) != std::string::npos) return std::string(pair.to);
  return std::string(kind);
}

std::string ProviderNameOf(std::string_view kind) {
  return MapExact(kind, std::begin(kProviderNames), std::end(kProviderNames));
}

std::string ProviderClassStem(std::string_view kind) {
  return MapExact(NormalizeDBKind(kind), std::begin(kProviderStems), std::end(kProviderStems));
}

std::string QualifiedClassName(std::string_view kind, std::string_view role) {
  std::string stem = NormalizeDBKind(kind);
  stem += role;
  return "U" + stem + ".T" + stem;
}

int TDBReadSettings::ValidReadBuffer(long long value) {
  return value >= 1 && value <= kMaxReadBuffer ? static_cast<int>(value) : kDefaultReadBuffer;
}

int TDBReadSettings::ReadBuffer() { return ValidReadBuffer(ProgramSettings().ReadBuffer); }

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewDBLogonOption(std::string_view kind) {
  return TRttiUtil::Create<TDBLogonOption>(QualifiedClassName(kind, kRoleDBLogonOption));
}

}  // namespace qb
