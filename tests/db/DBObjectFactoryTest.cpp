/*
 * Checks how a database kind text becomes a normalized kind, a provider name, a class-name stem
 * and a qualified class name, and how the factory turns those names into a logon option through
 * types registered by name. The factory tests register the Sqlite classes first, because lookup of
 * an unregistered name throws "Can not find class type". The file also checks the clamping and
 * config lookup of the read buffer and the list name of a kind.
 */
#include <gtest/gtest.h>

#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "tests/db/LogonTestUser.h"

namespace qb {
namespace {

TEST(DBKind, NormalizeDBKind) {
  // The cases show that the kind is found as a word inside the text, whatever its case, and the
  // first listed kind found wins. DB2, Oracle and the empty text come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Sqlite", "Sqlite"},     {"SQLite", "Sqlite"},
      {"my sqlite3 file", "Sqlite"}, {"PostgreSQL", "Postgres"},
      {"Microsoft SQL Server", "MsSql"}, {"MySQL", "Mysql"},
      {"dBase DBF", "DBF"},     {"postgres over mysql", "Postgres"},  // first match wins
      {"DB2", "DB2"},           {"Oracle", "Oracle"},
      {"", ""},
  };
  for (const auto& [kind, expected] : cases) EXPECT_EQ(NormalizeDBKind(kind), expected) << kind;
}

TEST(DBKind, ProviderNamesAndClassStems) {
  // Only exact normalized kinds are mapped, so the lower-case "sqlite" is returned as given.
  const std::pair<const char*, const char*> providers[] = {
      {"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"},
      {"Sqlite", "SQLite"},    {"sqlite", "sqlite"},  // exact match only
      {"DB2", "DB2"},
  };
  for (const auto& [kind, expected] : providers) EXPECT_EQ(ProviderNameOf(kind), expected) << kind;

  // The stem accepts normalized kinds as well as provider names, as "SQL Server" giving
  // "SQLServer".
  const std::pair<const char*, const char*> stems[] = {
      {"Sqlite", "SQLite"}, {"SQLite", "SQLite"},     {"Postgres", "PostgreSQL"},
      {"Mysql", "MySQL"},   {"SQL Server", "SQLServer"}, {"Oracle", "Oracle"},
  };
  for (const auto& [kind, expected] : stems) EXPECT_EQ(ProviderClassStem(kind), expected) << kind;
}

// The kind is normalized first, then built into "U<kind><role>.T<kind><role>". For example, "SQL
// Server" with "DBLogonOption" becomes MsSql, so the result is
// "UMsSqlDBLogonOption.TMsSqlDBLogonOption".
TEST(DBKind, QualifiedClassName) {
  struct Case {
    const char* kind;
    const char* role;
    const char* expected;
  } cases[] = {
      {"Sqlite", "DBHelper", "USqliteDBHelper.TSqliteDBHelper"},
      {"SQLite", "DBHelper", "USqliteDBHelper.TSqliteDBHelper"},
      {"SQLite", "DBDictionary", "USqliteDBDictionary.TSqliteDBDictionary"},
      {"DB2", "Reader", "UDB2Reader.TDB2Reader"},
      {"SQL Server", "DBLogonOption", "UMsSqlDBLogonOption.TMsSqlDBLogonOption"},
  };
  for (const Case& c : cases) EXPECT_EQ(QualifiedClassName(c.kind, c.role), c.expected) << c.kind << " " << c.role;
}

// Registered under a logon-option class name so that the lookup succeeds and the later cast fails.
class TNotALogonOption : public TObject {};

TEST(DBObjectFactory, NewDBLogonOptionByKindOrProviderName) {
  RegisterSqliteDBClasses();
  // Both spellings normalize to "Sqlite", so they reach the same registered class.
  for (const char* kind : {"Sqlite", "SQLite"}) {
    std::unique_ptr<TDBLogonOption> option = TDBObjectFactory::NewDBLogonOption(kind);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->ClassName(), "TSqliteDBLogonOption");
    EXPECT_EQ(option->DBType(), "Sqlite");
    EXPECT_EQ(option->DisplayName(), "Sqlite");
    EXPECT_EQ(option->RegistryKey(), "Software\\Larkmoor\\SqliteList");
  }
  EXPECT_EQ(TDBObjectFactory("Sqlite").DBType(), "Sqlite");
}

TEST(DBObjectFactory, NewDBLogonOptionFailures) {
  try {
    // "MySQL" normalizes to Mysql, and no Mysql logon option is registered.
    TDBObjectFactory::NewDBLogonOption("MySQL");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UMysqlDBLogonOption.TMysqlDBLogonOption");
  }
  // The name "UFakeDBLogonOption.TFakeDBLogonOption" now resolves, so the failure moves from
  // lookup to the cast and reports the real type.
  TRttiUtil::RegisterType<TNotALogonOption>(QualifiedClassName("Fake", kRoleDBLogonOption));
  try {
    TDBObjectFactory::NewDBLogonOption("Fake");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TDBLogonOption, Real type: TNotALogonOption");
  }
}

TEST(DBReadSettings, ReadBuffer) {
  // Values from 1 to 65535 pass unchanged. Anything outside that range, such as 0, -5 or 65536,
  // falls back to 50.
  const std::pair<long long, int> cases[] = {{0, 50}, {-5, 50}, {70000, 50}, {65536, 50}, {1, 1}, {65535, 65535}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(TDBReadSettings::ValidReadBuffer(value), expected) << value;

  // Only the [Unload] section holds 200, so ReadBuffer reads that section and not [DBRead].
  test::TLogonUser user("[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=200\r\n");
  EXPECT_EQ(TDBReadSettings::ReadBuffer(), 200);
}

TEST(DBLogonOption, ListNameOfKind) {
  EXPECT_EQ(TDBLogonOption::ListNameOf("PostgreSQL"), "Postgres");
  // This differs from NormalizeDBKind, which would give "MsSql" for "SQL Server".
  EXPECT_EQ(TDBLogonOption::ListNameOf("SQL Server"), "SqlServer");
  EXPECT_EQ(TDBLogonOption::ListNameOf("Sqlite"), "Sqlite");
}

}  // namespace
}  // namespace qb
