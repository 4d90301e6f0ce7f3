#include <gtest/gtest.h>

#include <string>

#include "db/SqliteApi.h"

namespace qb {
namespace {

TEST(CountSql, WrapsTheStatementSoItsEndingCannotSwallowTheClosingParenthesis) {
  const struct {
    const char* statement;
    const char* expected;
  } cases[] = {
      {"select * from t", "select count(1) from (select * from t\n) a"},
      {"select * from t;", "select count(1) from (select * from t\n) a"},
      {"select * from t ; ;\r\n\t ", "select count(1) from (select * from t\n) a"},
      {"select * from t -- the rows", "select count(1) from (select * from t -- the rows\n) a"},
      {"select * from t -- the rows;", "select count(1) from (select * from t -- the rows\n) a"},
      {"select * from t /* open", "select count(1) from (select * from t /* open*/\n) a"},
      {"select '/*' from t", "select count(1) from (select '/*' from t\n) a"},
      {"select \"/*\" from [/*]", "select count(1) from (select \"/*\" from [/*]\n) a"},
      {"select 1 /* closed */", "select count(1) from (select 1 /* closed */\n) a"},
      // SQLite hands over empty statements and comments before a statement
      // as part of its text.
      {";\n -- lead\n; /* in */ select 1", "select count(1) from (select 1\n) a"},
  };
  for (const auto& c : cases) EXPECT_EQ(CountSql(c.statement), c.expected) << c.statement;
}

TEST(IsBlankSql, OnlyBlanksSemicolonsAndComments) {
  const struct {
    std::string text;
    bool blank;
  } cases[] = {
      {"", true},
      {" \t\r\n;;", true},
      {"-- note", true},
      {"-- note\n  /* more */ ;", true},
      {"/* never closed", true},
      {std::string("  \0 select 1", 12), true},  // SQLite stops at a NUL
      {"select 1", false},
      {"-- note\nselect 1", false},
      {"/* x */ x", false},
      {"- 1", false},
      {"/ 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBlankSql(c.text), c.blank) << "'" << c.text << "'";
}

TEST(StatementLength, FollowsSqliteStatementRules) {
  const struct {
    const char* text;
    const char* first;
  } cases[] = {
      {"select 1; select 2;", "select 1;"},
      {"insert into t values ('a;b') oops; select 2;", "insert into t values ('a;b') oops;"},
      {"select 1 -- ; not here\n; select 2", "select 1 -- ; not here\n;"},
      {"create trigger g after insert on t begin delete from u; select 1; end; select 3;",
       "create trigger g after insert on t begin delete from u; select 1; end;"},
      {"no semicolon at all", "no semicolon at all"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(c.text).substr(0, StatementLength(c.text)), c.first) << c.text;
}

TEST(Quoting, DoublesTheQuoteCharacter) {
  EXPECT_EQ(QuoteSqlIdentifier("a\"b c"), "\"a\"\"b c\"");
  EXPECT_EQ(StatementForDisplay("\n  select 1 ;  \n"), "select 1");
  EXPECT_EQ(StatementForDisplay("-- c\nselect 1"), "-- c\nselect 1");
  EXPECT_EQ(StatementForDisplay(";\n;select 1;"), "select 1");
}

}  // namespace
}  // namespace qb
