#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/SqlSecrets.h"

namespace qb {
namespace {

TEST(SqlSecrets, KeysAreHiddenEverythingElseStays) {
  struct Case {
    const char* name;
    const char* sql;
    const char* masked;
  } cases[] = {
      {"key", "PRAGMA key = 'pass word';", "PRAGMA key = ******;"},
      {"rekey in parentheses", "pragma REKEY('new');", "pragma REKEY(******);"},
      {"schema and hexkey", "PRAGMA main.hexkey=\"0badcafe\"", "PRAGMA main.hexkey=******"},
      {"quoted names", "PRAGMA \"main\".[hexrekey] = x'00'", "PRAGMA \"main\".[hexrekey] = ******"},
      {"textkey and textrekey", "PRAGMA textkey='a'; PRAGMA textrekey='b';", "PRAGMA textkey=******; PRAGMA textrekey=******;"},
      {"unquoted value", "PRAGMA key = secret", "PRAGMA key = ******"},
      {"a semicolon and quotes inside the value", "PRAGMA key='a;b''c';\nselect 1;",
       "PRAGMA key=******;\nselect 1;"},
      {"a comment marker inside the value", "PRAGMA key='x -- y /* z';", "PRAGMA key=******;"},
      {"comments around", "/* keyed */ PRAGMA -- here\n key /* = */ = 'pw' -- done\n;",
       "/* keyed */ PRAGMA -- here\n key /* = */ = ****** -- done\n;"},
      {"after EXPLAIN", "EXPLAIN PRAGMA key='pw'", "EXPLAIN PRAGMA key=******"},
      {"after EXPLAIN QUERY PLAN", "explain query plan pragma rekey='pw'", "explain query plan pragma rekey=******"},
      {"value running to the end of the text", "PRAGMA key = 'never closed", "PRAGMA key = ******"},
      {"attach with a key", "ATTACH DATABASE 'b.db' AS b KEY 'pw';", "ATTACH DATABASE 'b.db' AS b KEY ******;"},
      {"attach with an expression key", "attach 'b.db' as b key 'p' || 'w'; select 1",
       "attach 'b.db' as b key ******; select 1"},
      {"attach without a key", "ATTACH 'key.db' AS key;", "ATTACH 'key.db' AS key;"},
      {"key in a URI", "ATTACH 'file:b.db?cipher=sqlcipher&key=pw&legacy=4' AS b;",
       "ATTACH 'file:b.db?cipher=sqlcipher&key=******&legacy=4' AS b;"},
      {"hexkey last in a URI, and a fragment", "ATTACH 'file:b.db?HEXKEY=00ff#frag' AS b;",
       "ATTACH 'file:b.db?HEXKEY=******#frag' AS b;"},
      {"URI key and KEY clause", "ATTACH 'file:b.db?key=one' AS b KEY 'two'", "ATTACH 'file:b.db?key=******' AS b KEY ******"},
      {"other pragmas", "PRAGMA key_info('i'); PRAGMA cipher_compatibility = 3;",
       "PRAGMA key_info('i'); PRAGMA cipher_compatibility = 3;"},
      {"the words elsewhere", "select 'PRAGMA key = 1', key from t where rekey = 'x' -- PRAGMA key='y'",
       "select 'PRAGMA key = 1', key from t where rekey = 'x' -- PRAGMA key='y'"},
      {"a key pragma only read", "PRAGMA key;", "PRAGMA key;"},
      {"a string that is no URI", "select 'x?key=1'", "select 'x?key=1'"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message of the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskSqlSecrets(c.sql), c.masked);
  }
}

// SQLite quotes a token near an error: a piece of a key is hidden there too,
// other quoted parts stay.
TEST(SqlSecrets, ErrorMessagesQuotingAPieceOfAKey) {
  struct Case {
    const char* sql;
    const char* message;
    const char* masked;
  } cases[] = {
      {"PRAGMA rekey = 'new' 'tail';", "near \"'tail'\": syntax error", "near \"******\": syntax error"},
      {"ATTACH 'b.db' AS b KEY 'pw' junk", "near \"junk\": syntax error", "near \"******\": syntax error"},
      {"PRAGMA key = 'pw'; selec 1", "near \"selec\": syntax error", "near \"selec\": syntax error"},
      {"select 1 junk", "near \"junk\": syntax error", "near \"junk\": syntax error"},
      {"PRAGMA key = 'a\"b'", "no \"a\" here \"", "no \"******\" here \""},
      // SQLite names a file it cannot open as it was given, URI and all.
      {"ATTACH 'file:missing/x.db?key=SECRET123' AS a;", "unable to open database: file:missing/x.db?key=SECRET123",
       "unable to open database: file:missing/x.db?key=******"},
      {"ATTACH 'file:x.db?cipher=rc4&hexkey=0A0B&mode=ro' AS a;", "unable to open database: file:x.db?cipher=rc4&hexkey=0A0B&mode=ro",
       "unable to open database: file:x.db?cipher=rc4&hexkey=******&mode=ro"},
      {"ATTACH 'file:x.db?textkey=two words' AS a;", "unable to open database: file:x.db?textkey=two words",
       "unable to open database: file:x.db?textkey=******"},
      {"ATTACH 'b.db' AS b KEY 'plain pw'", "cannot use \"plain pw\" or plain pw", "cannot use \"******\" or ******"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(MaskSqlSecretsInMessage(c.sql, c.message), c.masked);
  }
}

// URI key parameters in a message that comes with no script (a file name).
TEST(SqlSecrets, UriKeysInFreeText) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"no uri here: key=x", "no uri here: key=x"},
      {"FILE:a.db?KEY=s1#frag", "FILE:a.db?KEY=******#frag"},
      {"'file:a.db?mode=ro&password=s2' and file:b.db?key=s3\nnext line",
       "'file:a.db?mode=ro&password=******' and file:b.db?key=******\nnext line"},
      {"file:a.db?key=&keyx=1", "file:a.db?key=&keyx=1"},
      {"file:a.db has no query; later ?key=x", "file:a.db has no query; later ?key=******"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MaskUriSecrets(c.text), c.masked);
  }
}

// A pragma may act while it is prepared: only the reading forms of pragmas
// known to read pass without being prepared.
TEST(SqlSecrets, PragmasThatMayChangeSomething) {
  struct Case {
    const char* sql;
    std::optional<std::string> statement;
  } cases[] = {
      {"PRAGMA rekey = 'x'; select 1", "PRAGMA rekey = 'x'"},
      {"pragma main.key('x')", "pragma main.key('x')"},
      {"EXPLAIN PRAGMA rekey = 'x'", "EXPLAIN PRAGMA rekey = 'x'"},
      {"PRAGMA user_version = 5", "PRAGMA user_version = 5"},
      {"PRAGMA cache_size(100);", "PRAGMA cache_size(100)"},
      {"PRAGMA cipher_migrate", "PRAGMA cipher_migrate"},
      {"PRAGMA optimize", "PRAGMA optimize"},
      {"PRAGMA", "PRAGMA"},
      {"  -- first\n PRAGMA table_info = t", "PRAGMA table_info = t"},
      {"PRAGMA table_info(vals)", std::nullopt},
      {"PRAGMA main.index_list('t');", std::nullopt},
      {"PRAGMA user_version", std::nullopt},
      {"PRAGMA database_list -- schemas", std::nullopt},
      {"select 1; PRAGMA rekey = 'x'", std::nullopt},
      {"select * from pragma_table_info('t')", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::optional<std::string_view> found = PragmaThatMayChange(c.sql);
    // The result is a string_view, so it is turned into an owned string to compare it with the
    // expected optional string.
    EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.statement);
  }
}

TEST(SqlSecrets, MainRekey) {
  using namespace std::string_literals;
  struct Case {
    const char* statement;
    // MainRekeyOf answers only rekey or hexrekey on main or with no schema, whose value is one
    // single-quoted, double-quoted or bare token. Doubled quotes are undone, so 'it''s' gives
    // it's. A hexrekey value is read as byte pairs, so '00FF41' gives three bytes, and a non-hex
    // digit gives nullopt. An expression, another schema, a plain key or a missing value all give
    // nullopt.
    std::optional<std::string> key;
  } cases[] = {
      {"PRAGMA rekey = 'new pw'", "new pw"},
      {"pragma main.REKEY('it''s')", "it's"},
      {"PRAGMA rekey = \"q\"", "q"},
      {"PRAGMA rekey = word;", "word"},
      {"PRAGMA rekey = ''", ""},
      {"PRAGMA hexrekey = '00FF41'", "\0\xFF"s "A"},
      {"PRAGMA hexrekey = '0G'", std::nullopt},
      {"PRAGMA aux.rekey = 'x'", std::nullopt},
      {"PRAGMA key = 'x'", std::nullopt},
      {"PRAGMA rekey", std::nullopt},
      {"PRAGMA rekey = 'a' || 'b'", std::nullopt},
      {"select 'PRAGMA rekey = 1'", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(MainRekeyOf(c.statement), c.key);
  }
}

}  // namespace
}  // namespace qb
