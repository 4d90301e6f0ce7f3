#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"
#include "source/DBConvertObjectFactory.h"
#include "source/DBReader.h"
#include "source/DBSourceDatabase.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"

namespace qb {
namespace {

using test::MakePlainDb;
using V = std::vector<std::string>;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

int64_t CountRows(TUniConnection& connection, const std::string& table) {
  TUniQuery q(&connection);
  q.SetSQL("select count(*) from " + table);
  q.Open();
  return q.AsInt64(0);
}

class DBSourceDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterSqliteDBClasses(); }

  test::TLogonUser user_;
  test::TTempDir dir_;
};

TEST_F(DBSourceDatabaseTest, ConvertFactoryMakesReadersWithTheReadBuffer) {
  TDBObjectFactory factory("Sqlite");
  TDBConvertObjectFactory convert;
  EXPECT_EQ(convert.DBType(), "");
  convert.SetConnection(factory.Connection());
  EXPECT_EQ(convert.DBType(), "Sqlite");
  EXPECT_EQ(convert.NewDBReader()->ClassName(), "TUniDBReader");
  const std::pair<const char*, int> cases[] = {{"0", 50}, {"-3", 50}, {"70000", 50}, {"65535", 65535}, {"200", 200}};
  for (const auto& [value, expected] : cases) {
    test::TLogonUser user(std::string("[DBRead]\r\nReadBuffer=") + value + "\r\n");
    EXPECT_EQ(convert.NewReader()->GetFetchRows(), expected) << value;
  }
  // Only the kind "DB2" takes its reader from the registry.
  TUniConnection db2;
  db2.SetProviderName("DB2");
  convert.SetConnection(&db2);
  EXPECT_EQ(ErrorOf([&] { convert.NewDBReader(); }), "Can not find class type: UDB2Reader.TDB2Reader");
}

TEST_F(DBSourceDatabaseTest, SourceDatabaseOverTheFactories) {
  const std::string path = dir_.File("src.db");
  MakePlainDb(path,
              "create table \"a]b\" (n INTEGER, t TEXT); create view w as select n from \"a]b\";"
              "insert into \"a]b\" values (1, 'x'), (2, null), (3, 'z');");
  TDBObjectFactory factory("Sqlite");
  TDBConvertObjectFactory convert;
  convert.SetConnection(factory.Connection());
  TDBSourceDatabase database(factory, convert);
  EXPECT_THROW(database.GetTables(""), Exception);  // not logged on
  ASSERT_TRUE(factory.Logon().LogonFromParams({"sqlite_database=" + path}));
  factory.Dictionary().CurrentSchema = "main";
  EXPECT_EQ(database.DatabaseName(), path);
  EXPECT_EQ(database.CurrentSchema(), "main");
  EXPECT_EQ(database.DefaultSchema(), "");
  EXPECT_EQ(database.GetTables(""), (V{"a]b"}));
  EXPECT_EQ(database.GetViews(""), (V{"w"}));
  EXPECT_EQ(database.QuoteName("a]b"), "\"a]b\"");

  const TSourceSample table = database.ReadSample({"Table", "", "a]b", "select * from \"a]b\""}, 2);
  EXPECT_EQ(table.FieldNames, (V{"n", "t"}));
  EXPECT_EQ(table.Rows, (std::vector<V>{{"1", "x"}, {"2", ""}}));
  const TSourceSample query = database.ReadSample({"Query", "", "", "select t from \"a]b\" order by n desc;"}, 10);
  EXPECT_EQ(query.Rows, (std::vector<V>{{"z"}, {""}, {"x"}}));
  EXPECT_EQ(ErrorOf([&] { database.ReadSample({"Query", "", "", "select * from nosuch"}, 10); }),
            "no such table: nosuch");
  EXPECT_EQ(ErrorOf([&] { database.ReadSample({"Table", "", "gone", "select * from [gone]"}, 10); }),
            "no such table: gone");

  // The factory's SQL executor works on the same connection.
  EXPECT_TRUE(factory.SqlExecutor().Execute("delete from \"a]b\" where n = 2;"));
  EXPECT_EQ(CountRows(factory.Logon().Connection(), "\"a]b\""), 2);
}

}  // namespace
}  // namespace qb
