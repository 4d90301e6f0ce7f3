/*
 * Tests the SQLite helper's identifier quoting, both as text and against a real database file,
 * along with its qualified names, row limit and counting answers. A last test checks that the base
 * TDBHelper leaves names and queries as they are.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "tests/common/TestEnv.h"
#include "db/SqliteDBHelper.h"

namespace qb {
namespace {

TEST(SqliteDBHelper, QuoteName) {
  const TSqliteDBHelper helper;
  // Brackets are the first choice, and double quotes are used when the name holds "]", with inner
  // double quotes doubled. A name already forming one identifier in brackets, double quotes or
  // backticks is kept. An empty name gives "[]".
  const std::pair<std::string, std::string> cases[] = {
      {"Orders", "[Orders]"},
      {"order items", "[order items]"},
      {"Äpfel", "[Äpfel]"},
      {"O'Brien", "[O'Brien]"},
      {"say \"hi\"", "[say \"hi\"]"},
      {"a[b", "[a[b]"},                     // an opening bracket inside is no quoting
      {"a]b", "\"a]b\""},                   // brackets cannot hold "]"
      {"x]\"y", "\"x]\"\"y\""},             // double quotes doubled inside double quotes
      {"[Orders]", "[Orders]"},             // already quoted
      {"\"a]b\"", "\"a]b\""},
      {"\"a\"\"b\"", "\"a\"\"b\""},
      {"`tick`", "`tick`"},
      {"[a]b]", "\"[a]b]\""},               // not one identifier: "]" inside
      {"\"a\"b\"", "[\"a\"b\"]"},           // not one identifier: lone quote inside
      {"[", "[[]"},
      {"", "[]"},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(helper.QuoteName(name), quoted) << name;
}

// Each name creates its own table in a fresh file. The newest catalogue row must then hold exactly
// the raw name, and the qualified name must read back the row that was inserted.
TEST(SqliteDBHelper, QuotedNamesReachTheirTableInSqlite) {
  test::TTempDir dir;
  TUniConnection c;
  c.SetDatabase(dir.File("q.db"));
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.Connect();
  const TSqliteDBHelper helper;
  // Numbers each table's single row, so a select that reached another table would return a
  // different value.
  int n = 0;
  for (const std::string name : {"plain", "with blank", "Äpfel", "O'Brien", "say \"hi\"", "a[b", "a]b", "x]\"y",
                                 "]", "[a]b]", "t'); drop table t0; --"}) {
    SCOPED_TRACE(name);
    const std::string quoted = helper.QuoteName(name);
    // The quoted name is used twice in one batch, so a name that broke out of its quotes would
    // change both statements.
    c.ExecSQL("create table " + quoted + " (v); insert into " + quoted + " values (" + std::to_string(++n) + ");");
    TUniQuery q(&c);
    // Each pass adds one table, so the catalogue row with the highest rowid is the table just
    // created.
    q.SetSQL("select name from sqlite_master where type = 'table' and rowid = (select max(rowid) from sqlite_master)");
    q.Open();
    EXPECT_EQ(q.AsText(0), name);
    q.SetSQL("select v from " + helper.QualifiedTableName("main", name));
    q.Open();
    EXPECT_EQ(q.AsInt64(0), n);
  }
}

TEST(SqliteDBHelper, QualifiedTableNameAndLimit) {
  const TSqliteDBHelper helper;
  // Schema and table are trimmed, and an empty or blank schema is left out of the qualified name.
  EXPECT_EQ(helper.QualifiedTableName("", "Orders"), "[Orders]");
  EXPECT_EQ(helper.QualifiedTableName("  ", " Orders "), "[Orders]");
  EXPECT_EQ(helper.QualifiedTableName(" main ", "Orders"), "[main].[Orders]");
  EXPECT_EQ(helper.LimitQuery("select * from [t]", 10), "select * from [t] limit 10");
  // SQLite answers yes to counting by query even with no connection given, and has no connection
  // test statement.
  EXPECT_TRUE(helper.CanCountByQuery(nullptr, "select 1"));
  EXPECT_EQ(helper.ConnectionTestSql(), "");
}

TEST(DBHelper, BaseLeavesNamesAndQueriesAsTheyAre) {
  const TDBHelper helper;
  EXPECT_EQ(helper.QuoteName("a b"), "a b");
  EXPECT_EQ(helper.QualifiedTableName("s", "t"), "s.t");
  EXPECT_EQ(helper.LimitQuery("select 1", 5), "select 1");
}

}  // namespace
}  // namespace qb
