/*
 * Runs SQL scripts through the executor against a real SQLite file that the sqlite3 command
 * creates for each test, with one integer table t. The tests check that a script stops at its
 * first failing statement and keeps the earlier ones, and that comments, quoted semicolons and
 * trigger bodies do not split statements. Tables and Count read the database back through the same
 * connection.
 */
#include <gtest/gtest.h>

#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

class UniSqlExecutorTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::RunCommand("sqlite3 '" + dir_.File("t.db") + "' 'create table t(a integer)'");
    connection_.SetDatabase(dir_.File("t.db"));
    connection_.Connect();
    // The executor shares the fixture's connection, so the helper queries see what its statements
    // did.
    executor_.SetConnection(&connection_);
  }
  std::vector<std::string> Tables() {
    TUniQuery query(&connection_);
    query.SetSQL("select name from sqlite_master where type='table' order by name");
    query.Open();
    std::vector<std::string> names;
    for (; !query.Eof(); query.Next()) names.emplace_back(query.AsText(0));
    return names;
  }
  long long Count() {
    TUniQuery query(&connection_);
    query.SetSQL("select count(*) from t");
    query.Open();
    return query.AsInt64(0);
  }
  test::TTempDir dir_;
  TUniConnection connection_;
  TUniSqlExecutor executor_;
};

TEST_F(UniSqlExecutorTest, StopsAtTheFirstFailingStatement) {
  try {
    executor_.Execute("insert into t values (1);\ninsert into no_such_table values (2);\ninsert into t values (3);");
    FAIL() << "expected the second statement's error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("no such table: no_such_table"), std::string::npos) << e.what();
  }
  // Only the first insert took effect, so the third statement never ran.
  EXPECT_EQ(Count(), 1);
}

TEST_F(UniSqlExecutorTest, RunsEveryStatementAndReconnects) {
  EXPECT_TRUE(executor_.Execute(
      "-- a comment; with a semicolon\n"
      "insert into t values (';');\n"
      "create table log(x);\n"
      "create trigger tr after insert on t begin insert into log values (new.a); end;\n"
      "insert into t values (2);"));
  EXPECT_TRUE(connection_.Connected());
  // Two rows: the one holding ';' and 2. The trigger's insert goes into log, not t.
  EXPECT_EQ(Count(), 2);
  // An empty script still reports success and leaves the connection open.
  EXPECT_TRUE(executor_.Execute(""));
  EXPECT_TRUE(connection_.Connected());
  EXPECT_TRUE(executor_.Execute("drop table log"));
  // Only t remains, which shows the drop ran as a statement of its own.
  EXPECT_EQ(Tables(), std::vector<std::string>{"t"});
}

}  // namespace
}  // namespace qb
