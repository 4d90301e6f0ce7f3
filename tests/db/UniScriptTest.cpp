/*
 * Tests TUniScript, which runs a multi-statement SQL text one statement at a time on a connection.
 * The fixture records the text of every statement handed to BeforeExecute in ran_, and Values
 * returns column a of table s, which is unique, as a comma list in insert order. The cases cover
 * how statements are cut, what each OnError action does, the row counts passed to AfterExecute,
 * the data set that receives the last row-returning statement, empty scripts and a long script
 * broken by an unclosed quote.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::MakePlainDb;
using test::TTempDir;

class UniScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string path = dir_.File("s.db");
    MakePlainDb(path, "create table s(a unique);");
    connection_.SetDatabase(path);
    connection_.Connect();
    script_.SetConnection(&connection_);
    // ran_ is a member of the same fixture, so capturing this keeps the hook valid for the whole
    // test.
    script_.BeforeExecute = [this](std::string_view sql) { ran_.emplace_back(sql); };
  }

  // Ordering the subquery by rowid makes group_concat list the values in insert order.
  std::string Values(const std::string& sql = "select group_concat(a, ',') from (select a from s order by rowid)") {
    TUniQuery q(&connection_);
    q.SetSQL(sql);
    q.Open();
    // The text is copied out before q is destroyed.
    return std::string(q.AsText(0));
  }

  TTempDir dir_;
  TUniConnection connection_;
  TUniScript script_;
  std::vector<std::string> ran_;
};

TEST_F(UniScriptTest, SqliteCutsTheStatements) {
  // The ";" characters inside strings, comments and the trigger body must not end a statement;
  // only the ones SQLite treats as statement ends do.
  script_.SetSQL(
      "-- a script\n"
      "create table log(msg);\n"
      "create trigger s_ins after insert on s begin\n"
      "  insert into log values ('added; ' || new.a);\n"
      "  insert into log values ('twice');\n"
      "end;\n"
      "/* block; comment */ insert into s values ('x;y');;\n"
      "insert into s values (\"2\") -- trailing ; comment\n"
      ";\n"
      "   ;\n");
  EXPECT_TRUE(script_.Execute());
  // Each statement keeps the comments before or after it but loses its ";". The empty statements
  // from ";;" and the lone ";" lines never reach BeforeExecute.
  const std::vector<std::string> expected = {
      "-- a script\ncreate table log(msg)",
      "create trigger s_ins after insert on s begin\n  insert into log values ('added; ' || new.a);\n"
      "  insert into log values ('twice');\nend",
      "/* block; comment */ insert into s values ('x;y')",
      "insert into s values (\"2\") -- trailing ; comment",  // the empty ";;" before it is gone
  };
  EXPECT_EQ(ran_, expected);
  EXPECT_EQ(Values(), "x;y,2");
  // The trigger writes two log rows per insert, so two inserts give four.
  EXPECT_EQ(Values("select group_concat(msg, '|') from log"), "added; x;y|twice|added; 2|twice");
}

TEST_F(UniScriptTest, ErrorHandlerDecidesWhetherTheScriptGoesOn) {
  const std::string sql =
      "insert into s values (1);\n"
      "insert into s values (1);\n"  // violates the unique constraint
      "insert into s values (3);\n";
  const struct {
    const char* label;
    bool handler;
    TErrorAction action;
    bool returns;
    bool raises;
    const char* rows;
  } cases[] = {
      {"continue", true, TErrorAction::eaContinue, false, false, "1,3"},
      {"abort", true, TErrorAction::eaAbort, false, false, "1"},
      {"fail", true, TErrorAction::eaFail, false, true, "1"},
      {"no handler", false, TErrorAction::eaFail, false, true, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Empties s so each case starts from the same rows.
    connection_.ExecSQL("delete from s");
    std::vector<std::pair<std::string, std::string>> errors;
    // Cleared first so a handler from the previous case is not left in place.
    script_.OnError = nullptr;
    if (c.handler)
      script_.OnError = [&](std::string_view statement, const std::string& message) {
        errors.emplace_back(statement, message);
        return c.action;
      };
    script_.SetSQL(sql);
    bool returned = true;
    std::string raised;
    try {
      returned = script_.Execute();
    } catch (const Exception& e) {
      raised = e.what();
    }
    if (c.raises) {
      EXPECT_EQ(raised, "UNIQUE constraint failed: s.a");
    } else {
      EXPECT_EQ(raised, "");
      EXPECT_EQ(returned, c.returns);
    }
    if (c.handler) {
      ASSERT_EQ(errors.size(), 1u);
      // The handler gets the failing statement without its ";".
      EXPECT_EQ(errors[0].first, "insert into s values (1)");
      EXPECT_EQ(errors[0].second, "UNIQUE constraint failed: s.a");
    }
    EXPECT_EQ(Values(), c.rows);
  }
}

TEST_F(UniScriptTest, AStatementThatDoesNotParseIsSteppedOver) {
  std::vector<std::string> failed;
  script_.OnError = [&](std::string_view statement, const std::string& message) {
    failed.push_back(std::string(statement) + " => " + message);
    return TErrorAction::eaContinue;
  };
  std::vector<std::string> after;
  script_.AfterExecute = [&](std::string_view statement, std::int64_t rows) {
    after.push_back(std::string(statement) + " => " + std::to_string(rows));
  };
  script_.SetSQL(
      "insert into s values (1);\n"
      "insert into s valuez ('a;b', 2);\n"
      "create trigger bad after insert on s begin insert into nosuch values (1); end;\n"
      "insert into s values (3), (4);\n"
      "insert into s values (5");
  // The last statement has no closing parenthesis and no ";", and SQLite reports it as incomplete
  // input.
  EXPECT_FALSE(script_.Execute());
  // The trigger is created (SQLite resolves its body at run time) and then
  // makes the next insert fail.
  const std::vector<std::string> expectedFailed = {
      "insert into s valuez ('a;b', 2) => near \"valuez\": syntax error",
      "insert into s values (3), (4) => no such table: main.nosuch",
      "insert into s values (5 => incomplete input",
  };
  EXPECT_EQ(failed, expectedFailed);
  // AfterExecute only sees statements that ran: the first insert and the trigger creation; every
  // failed statement went to OnError instead.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "insert into s values (1) => 1");
  EXPECT_EQ(Values(), "1");
}

TEST_F(UniScriptTest, RowsOfTheLastRowStatementGoToTheDataSet) {
  // data has no connection of its own; the script gives it its connection, which the check on
  // Connection confirms.
  TUniQuery data;
  data.SetQueryRecCount(true);
  script_.SetDataSet(&data);
  std::vector<std::int64_t> affected;
  script_.AfterExecute = [&](std::string_view, std::int64_t rows) { affected.push_back(rows); };
  script_.SetSQL(
      "insert into s values (1), (2);\n"
      "select a from s;\n"
      "select a * 10 as ten from s order by a desc;\n"
      "create table other(b); insert into other values (1), (2), (3);\n");
  EXPECT_TRUE(script_.Execute());
  // Counts per statement: 2 inserted, 0 for each select and for the create, then 3 for the last
  // insert.
  EXPECT_EQ(affected, (std::vector<std::int64_t>{2, 0, 0, 0, 3}));
  ASSERT_TRUE(data.Active());
  EXPECT_EQ(data.Connection(), &connection_);
  EXPECT_EQ(data.FieldName(0), "ten");
  // The data set holds the second select, the last one that returns rows, with its text cut off
  // before the ";".
  EXPECT_EQ(data.SQL(), "select a * 10 as ten from s order by a desc");
  EXPECT_EQ(data.RecordCount(), 2);
  // The cursor stays open while the statements after it run.
  std::string seen;
  for (; !data.Eof(); data.Next()) seen += std::to_string(data.AsInt64(0)) + " ";
  EXPECT_EQ(seen, "20 10 ");
}

TEST_F(UniScriptTest, EmptyScriptRunsNothing) {
  // Each text is empty, blank, a lone comment or bare ";", and each must count as a success that
  // runs nothing.
  for (const char* sql : {"", "  \n", "-- only a comment", ";;"}) {
    script_.SetSQL(sql);
    EXPECT_TRUE(script_.Execute());
  }
  EXPECT_TRUE(ran_.empty());
}

TEST_F(UniScriptTest, NeedsAnOpenConnection) {
  TUniConnection closed;
  TUniScript script(&closed);
  script.SetSQL("select 1");
  // Execute on a closed connection throws rather than returning false.
  EXPECT_THROW(script.Execute(), Exception);
}

// A statement that fails with an unclosed quote takes the rest of a long
// script with it: the script is stepped over in one pass, not once for
// every ";" in it.
TEST_F(UniScriptTest, AnUnclosedQuoteInALongScriptIsSteppedOverInOnePass) {
  // The quote opened on the first line never closes, so SQLite reads everything after it as one
  // incomplete statement.
  std::string sql = "selec 'oops;\n";
  for (int i = 0; i < 50000; ++i) sql += "insert into s values (" + std::to_string(i) + ");\n";
  script_.SetSQL(sql);
  std::vector<std::string> failed;
  script_.OnError = [&](std::string_view statement, const std::string&) {
    failed.emplace_back(statement);
    return TErrorAction::eaContinue;
  };
  EXPECT_FALSE(script_.Execute());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].size(), sql.size() - 2);  // without the last ";" and line break
  // The one statement failed, so nothing reached BeforeExecute and s stays empty.
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(Values("select count(*) from s"), "0");
}

}  // namespace
}  // namespace qb
