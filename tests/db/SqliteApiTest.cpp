/*
 * Tests the text helpers that cut, wrap and show SQLite statements. CountSql wraps a statement in
 * a counting select, IsBlankSql tells whether text holds any statement, and StatementLength finds
 * where the first statement ends. The quoting and display helpers tidy names and statements. One
 * test checks StatementLength against sqlite3_complete itself, so both follow the same rules for
 * strings, comments and triggers.
 */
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
      {"select [a;b], `c;d`, \"e;f\" /* g; */ from t; select 2", "select [a;b], `c;d`, \"e;f\" /* g; */ from t;"},
      {"create temp trigger g before delete on t begin select 1; end ; x;",
       "create temp trigger g before delete on t begin select 1; end ;"},
      {"explain create trigger g after insert on t begin select 1; end; x;",
       "explain create trigger g after insert on t begin select 1; end;"},
      {"create table endx(a); x;", "create table endx(a);"},
      {"selec 'unclosed; select 2;", "selec 'unclosed; select 2;"},
      {"select 1 /* unclosed; select 2;", "select 1 /* unclosed; select 2;"},
      {"select 1 -- to the end;", "select 1 -- to the end;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(c.text).substr(0, StatementLength(c.text)), c.first) << c.text;
}

// The end of the first statement is where SQLite's own completeness test,
// asked about each prefix that ends in ";", first says complete; and SQLite
// reads a text only up to a NUL byte.
TEST(StatementLength, AgreesWithSqlitesCompletenessTest) {
  // These texts cover a view followed by "end;" outside any trigger, names such as $a and _end,
  // doubled quotes, a blob literal, and a word that begins with non-ASCII bytes.
  const std::string texts[] = {
      "create trigger t1 after update on t for each row begin update u set a = 1; insert into v values (';'); "
      "end; select 9;",
      "CREATE TEMPORARY TRIGGER x INSTEAD OF INSERT ON v BEGIN SELECT 1; END",
      "create view v as select 1; end; create trigger",
      "select $a;b; select _end; end;",
      "select \"a\"\"b;\" from t;",
      "select 'it''s;' ; next",
      std::string("select 1\0; select 2;", 20),
      std::string("select '\0'; x;", 14),
      "select x'00;' ; x",
      "\xC3\xA9nd; select 1;",
  };
  for (const std::string& text : texts) {
    // With no complete prefix the whole text is the first statement.
    std::size_t expected = text.size();
    // c_str stops at an embedded NUL, so sqlite3_complete sees only the text before it. For
    // "select 1\0; select 2;" (20 bytes) both prefixes read as "select 1", neither is complete,
    // and the expected length stays 20.
    for (std::size_t pos = text.find(';'); pos != std::string::npos; pos = text.find(';', pos + 1))
      if (sqlite3_complete(text.substr(0, pos + 1).c_str())) {
        expected = pos + 1;
        break;
      }
    EXPECT_EQ(StatementLength(text), expected) << text;
  }
}

TEST(Quoting, DoublesTheQuoteCharacter) {
  // StatementForDisplay trims blanks, drops empty statements before the text and a closing ";",
  // but keeps a leading comment.
  EXPECT_EQ(QuoteSqlIdentifier("a\"b c"), "\"a\"\"b c\"");
  EXPECT_EQ(StatementForDisplay("\n  select 1 ;  \n"), "select 1");
  EXPECT_EQ(StatementForDisplay("-- c\nselect 1"), "-- c\nselect 1");
  EXPECT_EQ(StatementForDisplay(";\n;select 1;"), "select 1");
}

}  // namespace
}  // namespace qb
