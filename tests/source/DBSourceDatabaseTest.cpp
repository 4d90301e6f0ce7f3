#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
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
#include "source/TableStruct.h"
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

// A sample keeps the first 64 KiB of a large value followed by "...", a BLOB
// as the hexadecimal of its first 32 KiB; smaller values whole.
TEST_F(DBSourceDatabaseTest, SampleValuesOfLargeValuesAreCut) {
  const std::string path = dir_.File("large.db");
  MakePlainDb(path,
              "create table t (n INTEGER, v TEXT, b BLOB);"
              "insert into t values (1, replace(hex(zeroblob(40000)), '00', 'é'), x'00FF');"
              "insert into t values (2, replace(hex(zeroblob(40000)), '00', 'ab'), zeroblob(40000));"
              "insert into t values (3, replace(hex(zeroblob(32768)), '00', 'é'), zeroblob(32768));");
  TDBObjectFactory factory("Sqlite");
  TDBConvertObjectFactory convert;
  convert.SetConnection(factory.Connection());
  TDBSourceDatabase database(factory, convert);
  ASSERT_TRUE(factory.Logon().LogonFromParams({"sqlite_database=" + path}));
  const TSourceSample sample = database.ReadSample({"Table", "", "t", "select * from t order by n"}, 10);
  ASSERT_EQ(sample.Rows.size(), 3u);
  std::string accents;
  for (int i = 0; i < 32768; ++i) accents += "\xC3\xA9";
  // 80,000 bytes of two-byte letters: cut after 65,536 bytes.
  EXPECT_TRUE(sample.Rows[0][1] == accents + "...");
  EXPECT_EQ(sample.Rows[0][2], "00FF");
  std::string letters;
  for (int i = 0; i < 32768; ++i) letters += "ab";
  EXPECT_TRUE(sample.Rows[1][1] == letters + "...");
  EXPECT_TRUE(sample.Rows[1][2] == std::string(65536, '0') + "...");
  // Exactly 65,536 bytes: whole.
  EXPECT_TRUE(sample.Rows[2][1] == accents);
  EXPECT_TRUE(sample.Rows[2][2] == std::string(65536, '0'));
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

  const TSourceSample table = database.ReadSample({"Table", "", "a]b", "select * from \"a]b\"", {}}, 2);
  EXPECT_EQ(table.FieldNames, (V{"n", "t"}));
  EXPECT_EQ(table.Rows, (std::vector<V>{{"1", "x"}, {"2", ""}}));
  const TSourceSample query = database.ReadSample({"Query", "", "", "select t from \"a]b\" order by n desc;", {}}, 10);
  EXPECT_EQ(query.Rows, (std::vector<V>{{"z"}, {""}, {"x"}}));
  EXPECT_EQ(ErrorOf([&] { database.ReadSample({"Query", "", "", "select * from nosuch", {}}, 10); }),
            "no such table: nosuch");
  EXPECT_EQ(ErrorOf([&] { database.ReadSample({"Table", "", "gone", "select * from [gone]", {}}, 10); }),
            "no such table: gone");

  // The factory's SQL executor works on the same connection.
  EXPECT_TRUE(factory.SqlExecutor().Execute("delete from \"a]b\" where n = 2;"));
  EXPECT_EQ(CountRows(factory.Logon().Connection(), "\"a]b\""), 2);
}

// The steps of an export each run the query: the sample (ten rows), the
// structure, the export. The sample reads only the rows it takes, the
// structure takes the columns the sample just saw, and no step runs the query
// again to count it: every row of the result is made once for the export and
// at most eleven times more for the sample.
TEST_F(DBSourceDatabaseTest, AQueryRunsNoMoreOftenThanTheStepsNeed) {
  const std::string path = dir_.File("runs.db");
  MakePlainDb(path, "create table t (n INTEGER);"
                    "with recursive c(n) as (select 1 union all select n + 1 from c where n < 25) "
                    "insert into t select n from c;");
  TDBObjectFactory factory("Sqlite");
  TDBConvertObjectFactory convert;
  convert.SetConnection(factory.Connection());
  TDBSourceDatabase database(factory, convert);
  ASSERT_TRUE(factory.Logon().LogonFromParams({"sqlite_database=" + path}));
  // tick() counts the rows SQLite makes: it runs once for every row the
  // statement looks at, in a count of the statement as well.
  static int ticks;
  ticks = 0;
  ASSERT_EQ(sqlite3_create_function(factory.Logon().Connection().Handle(), "tick", 0, SQLITE_UTF8, nullptr,
                                    [](sqlite3_context* context, int, sqlite3_value**) {
                                      ++ticks;
                                      sqlite3_result_int(context, 1);
                                    },
                                    nullptr, nullptr),
            SQLITE_OK);
  const TSourceStatement query{"Query", "", "", "select n, n * 2 as twice from t where tick() = 1"};

  const TSourceSample sample = database.ReadSample(query, 10);
  EXPECT_EQ(sample.Rows.size(), 10u);
  EXPECT_LE(ticks, 11) << "the sample reads its ten rows and at most one more";
  const int afterSample = ticks;

  TTableStruct structure;
  database.FillTableStruct(query, structure);
  EXPECT_EQ(structure.FieldNames().Items(), (V{"n", "twice"}));
  EXPECT_EQ(structure.FieldTypes().Get("n"), ftLargeint);
  EXPECT_EQ(structure.FieldTypes().Get("twice"), ftLargeint) << "an expression's type from the first row";
  EXPECT_EQ(structure.DBTypes().Get("n"), "INTEGER");
  EXPECT_EQ(ticks, afterSample) << "the structure comes from the sample";

  std::unique_ptr<TDataReader> reader = database.NewReader(query);
  reader->Open();
  EXPECT_TRUE(reader->IsCountUnknown());
  int rows = 0;
  for (; reader->HasNext(); reader->Next()) ++rows;
  reader->Close();
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(ticks, afterSample + 25) << "the export makes every row once, and nothing counts them";

  // A structure asked for without a sample just before runs the query for
  // its first row; a writing query is refused before it runs.
  ticks = 0;
  database.FillTableStruct(query, structure);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(structure.FieldNames().Items(), (V{"n", "twice"}));
  const TSourceStatement writing{"Query", "", "", "delete from t where tick() = 1 returning n"};
  const std::string refused = "An export query may only read: \"delete from t where tick() = 1 returning n\" can "
                              "change the database.";
  EXPECT_EQ(ErrorOf([&] { database.ReadSample(writing, 10); }), refused);
  EXPECT_EQ(ErrorOf([&] { database.FillTableStruct(writing, structure); }), refused);
  EXPECT_EQ(CountRows(factory.Logon().Connection(), "t"), 25);
}

}  // namespace
}  // namespace qb
