/*
 * Tests the per-kind SQL helpers that the object factory returns for a kind name. Each one is
 * checked against exact expected text for identifier quoting, string escaping, string and binary
 * literals, upsert statements, date functions, row limits and type names. Every test gets its
 * helper through Helper, which registers the dialects before each lookup, so no test depends on
 * another having run first. Expected strings are compared byte for byte, including the CRLF breaks
 * inside upsert statements.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlDialects.h"
#include "platform/Error.h"

namespace qb {
namespace {

// Calls RegisterSqlDialects on every lookup, so any test can run first or alone. Tests call this
// helper many times, so registration is repeated within a single test.
std::unique_ptr<TDBHelper> Helper(const std::string& kind) {
  RegisterSqlDialects();
  return TDBObjectFactory::NewDBHelper(kind);
}

// Kind names are the form-page spellings, including the blank in "SQL Server". Streaming the kind
// after each check names the failing entry.
TEST(SqlDialects, EveryKindIsRegisteredUnderItsFormPageName) {
  const std::pair<const char*, const char*> kinds[] = {
      {"Access", "TAccessDBHelper"},   {"DB2", "TDB2DBHelper"},       {"DBF", "TDBFDBHelper"},
      {"MySQL", "TMysqlDBHelper"},     {"Oracle", "TOracleDBHelper"}, {"PostgreSQL", "TPostgresDBHelper"},
      {"SQL Server", "TMsSqlDBHelper"}, {"SQLite", "TSqliteDBHelper"}};
  for (const auto& [kind, cls] : kinds) EXPECT_EQ(Helper(kind)->ClassName(), cls) << kind;
}

// One quoting expectation: the kind, the raw name and the exact text QuoteName must return.
struct TQuoteCase {
  const char* Kind;
  const char* Name;
  const char* Quoted;
};

// Every dialect gives one complete identifier: the closing quote doubled
// where the kind allows it, the other quote where it does not.
TEST(SqlDialects, QuoteNameCannotBeBrokenOutOf) {
  // A name already wholly quoted with the kind's quote comes back unchanged ("\"already\"",
  // "`ok`", "[a]]b]"). A name with a lone quote inside is wrapped again, with every inner quote
  // doubled ("\"a\"b\"" and "[a]b]" both grow). Where a name holds "]", Access and DBF switch to
  // backticks and SQLite switches to double quotes. An opening "[" alone keeps brackets.
  const TQuoteCase cases[] = {
      {"PostgreSQL", "orders", "\"orders\""},
      {"PostgreSQL", "a\"b", "\"a\"\"b\""},
      {"PostgreSQL", "x\"; drop table t; --", "\"x\"\"; drop table t; --\""},
      {"PostgreSQL", "\"already\"", "\"already\""},
      {"PostgreSQL", "\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
      {"Oracle", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"DB2", "a\"", "\"a\"\"\""},
      {"MySQL", "a`b", "`a``b`"},
      {"MySQL", "`ok`", "`ok`"},
      {"MySQL", "it's", "`it's`"},
      {"SQL Server", "a]b", "[a]]b]"},
      {"SQL Server", "[a]]b]", "[a]]b]"},
      {"SQL Server", "[a]b]", "[[a]]b]]]"},
      {"SQL Server", "a[b", "[a[b]"},
      {"Access", "a]b", "`a]b`"},
      {"Access", "a`]b", "`a``]b`"},
      {"Access", "a[b", "[a[b]"},
      {"DBF", "x]y", "`x]y`"},
      {"SQLite", "a]b", "\"a]b\""},
      {"SQLite", "a[b", "[a[b]"},
  };
  for (const TQuoteCase& c : cases) EXPECT_EQ(Helper(c.Kind)->QuoteName(c.Name), c.Quoted) << c.Kind << " " << c.Name;
}

TEST(SqlDialects, StringsAreEscapedForEachKind) {
  // The value holds a backslash, a single quote, CR, LF and byte 0x01. Every kind except MySQL
  // only doubles the quote. MySQL also escapes the backslash, CR and LF, writes the quote as \',
  // and leaves 0x01 as it is.
  const std::string value = "a\\'b\r\n\x01";
  for (const char* kind : {"Access", "DB2", "DBF", "Oracle", "PostgreSQL", "SQL Server", "SQLite"})
    EXPECT_EQ(Helper(kind)->EscapeString(value), "a\\''b\r\n\x01") << kind;
  EXPECT_EQ(Helper("MySQL")->EscapeString(value), "a\\\\\\'b\\r\\n\x01");
  // The explicit length of 2 keeps the leading NUL. MySQL writes it as \0 and writes byte 0x1A as
  // \Z.
  EXPECT_EQ(Helper("MySQL")->EscapeString(std::string("\0\x1a", 2)), "\\0\\Z");
  std::string out;
  // SQLite moves each CR out of the quotes as char(13), joined with ||, and leaves LF inside. A CR
  // at the end leaves an empty '' after the last join.
  EXPECT_TRUE(Helper("SQLite")->StringLiteral("x\r\ny\r", out));
  EXPECT_EQ(out, "'x'||char(13)||'\ny'||char(13)||''");
}

// One StringLiteral expectation for a kind and text; a null Literal means StringLiteral must
// return false.
struct TLiteralCase {
  const char* Kind;
  std::string Text;
  const char* Literal;  // nullptr: refused
};

// Takes an explicit size so that embedded NUL bytes survive; building from a bare const char*
// would stop at the first NUL.
std::string Nul(const char* text, std::size_t size) { return std::string(text, size); }

// Every kind's string literal of texts holding each byte it treats apart: the
// quote, a NUL (written as the kind's character function, escaped, or
// refused), the CR of SQLite, the backslash and escapes of MySQL.
TEST(SqlDialects, StringLiteralsOfTextsHoldingNul) {
  const std::string a0b = Nul("a\0b", 3);
  const std::string nul = Nul("\0", 1);
  // Seven bytes: "it's", NUL, backslash, NUL. This covers a quote and two NULs, one of them at the
  // very end.
  const std::string mixed = Nul("it's\0\\\0", 7);
  // Ten bytes mixing multi-byte UTF-8 sequences with a NUL, CR and LF. The expected results show
  // these sequences are copied through unchanged by every kind.
  const std::string unicode = Nul("Zo\xC3\xAB\0\xE2\x9C\x93\r\n", 10);
  // SQLite, SQL Server, Oracle and DB2 close the literal at each NUL and join the kind's character
  // function. A NUL at either end leaves an empty '' on that side, so "\0" alone gives
  // ''||char(0)||''. Only SQLite also splits out CR. PostgreSQL, Access and DBF refuse any text
  // holding a NUL, but take other text with only the quote doubled.
  const TLiteralCase cases[] = {
      {"SQLite", a0b, "'a'||char(0)||'b'"},
      {"SQLite", nul, "''||char(0)||''"},
      {"SQLite", mixed, "'it''s'||char(0)||'\\'||char(0)||''"},
      {"SQLite", unicode, "'Zo\xC3\xAB'||char(0)||'\xE2\x9C\x93'||char(13)||'\n'"},
      {"SQLite", "", "''"},
      {"MySQL", a0b, "'a\\0b'"},
      {"MySQL", nul, "'\\0'"},
      {"MySQL", mixed, "'it\\'s\\0\\\\\\0'"},
      {"MySQL", unicode, "'Zo\xC3\xAB\\0\xE2\x9C\x93\\r\\n'"},
      {"SQL Server", a0b, "'a'+CHAR(0)+'b'"},
      {"SQL Server", nul, "''+CHAR(0)+''"},
      {"SQL Server", mixed, "'it''s'+CHAR(0)+'\\'+CHAR(0)+''"},
      {"SQL Server", unicode, "'Zo\xC3\xAB'+CHAR(0)+'\xE2\x9C\x93\r\n'"},
      {"Oracle", a0b, "'a'||CHR(0)||'b'"},
      {"Oracle", mixed, "'it''s'||CHR(0)||'\\'||CHR(0)||''"},
      {"DB2", a0b, "'a'||CHR(0)||'b'"},
      {"DB2", unicode, "'Zo\xC3\xAB'||CHR(0)||'\xE2\x9C\x93\r\n'"},
      {"PostgreSQL", a0b, nullptr},
      {"PostgreSQL", nul, nullptr},
      {"PostgreSQL", "it's \\ \r\n", "'it''s \\ \r\n'"},
      {"Access", mixed, nullptr},
      {"Access", "it's", "'it''s'"},
      {"DBF", a0b, nullptr},
      {"DBF", "x\r\ny", "'x\r\ny'"},
  };
  for (const TLiteralCase& c : cases) {
    // Starts with a prefix to prove that StringLiteral appends to its output rather than replacing
    // it, and that a refusal leaves the prefix as it was.
    std::string out = "kept ";
    const bool written = Helper(c.Kind)->StringLiteral(c.Text, out);
    EXPECT_EQ(written, c.Literal != nullptr) << c.Kind << " " << (c.Literal ? c.Literal : "(refused)");
    EXPECT_EQ(out, "kept " + std::string(c.Literal ? c.Literal : "")) << c.Kind;
  }
  // Escaping alone keeps a NUL where it cannot be written inside the quotes.
  EXPECT_EQ(Helper("SQLite")->EscapeString(mixed), Nul("it''s\0\\\0", 8));
  EXPECT_EQ(Helper("MySQL")->EscapeString(mixed), "it\\'s\\0\\\\\\0");

  // The PostgreSQL message is fixed. For Access and DBF only the common opening and the presence
  // of the kind's name are checked.
  EXPECT_EQ(Helper("PostgreSQL")->NulRefusalMessage("c"),
            "The text of column \"c\" holds a NUL character, which PostgreSQL text cannot hold.");
  for (const char* kind : {"Access", "DBF"}) {
    const std::string message = Helper(kind)->NulRefusalMessage("note");
    // rfind with start 0 returning 0 is a starts-with test.
    EXPECT_EQ(message.rfind("The text of column \"note\" holds a NUL character, which ", 0), 0u) << message;
    EXPECT_NE(message.find(kind), std::string::npos) << message;
  }
}

// SQL Server cuts a text joined by "+" to 8000 bytes unless one part is a
// VARCHAR(MAX): a longer text starts with one.
TEST(SqlDialects, SqlServerJoinsLongTextsAsVarcharMax) {
  // The count includes the NUL: 4000 + 1 + 3999 = 8000 bytes, which is still joined plainly.
  // Adding "z" makes 8001 bytes, and the joined text then starts with the VARCHAR(MAX) cast. The
  // third text has no NUL, so there is nothing to join, and it stays one literal.
  const std::string head(4000, 'x');
  const std::string tail(3999, 'y');
  std::string out;
  ASSERT_TRUE(Helper("SQL Server")->StringLiteral(head + '\0' + tail, out));
  EXPECT_EQ(out, "'" + head + "'+CHAR(0)+'" + tail + "'") << "8000 bytes";
  out.clear();
  ASSERT_TRUE(Helper("SQL Server")->StringLiteral(head + '\0' + tail + "z", out));
  EXPECT_EQ(out, "CAST('' AS VARCHAR(MAX))+'" + head + "'+CHAR(0)+'" + tail + "z'");
  out.clear();
  ASSERT_TRUE(Helper("SQL Server")->StringLiteral(head + tail + "z", out));
  EXPECT_EQ(out, "'" + head + tail + "z'") << "not split: one literal";
}

TEST(SqlDialects, BinaryLiterals) {
  // Each kind wraps the same hex digits in its own binary form; Access and DBF get them as a plain
  // quoted string.
  const std::pair<const char*, const char*> cases[] = {
      {"SQLite", "X'00FF'"},          {"MySQL", "X'00FF'"},           {"PostgreSQL", "decode('00FF','hex')"},
      {"SQL Server", "0x00FF"},       {"Oracle", "hextoraw('00FF')"}, {"DB2", "BLOB(X'00FF')"},
      {"Access", "'00FF'"},           {"DBF", "'00FF'"}};
  for (const auto& [kind, literal] : cases) {
    std::string out;
    Helper(kind)->BinaryLiteral("00FF", out);
    EXPECT_EQ(out, literal) << kind;
  }
}

// One upsert expectation; Key is the column used to find an existing row.
struct TUpsertCase {
  const char* Kind;
  const char* Key;
  const char* Statement;
};

TEST(SqlDialects, UpsertStatements) {
  // Columns and parameter names pair up by position. The schema passed below is " s ", and the
  // expected text shows it trimmed to s.
  const std::vector<std::string> columns = {"name", "id"};
  const std::vector<std::string> values = {":p_name_0", ":p_id_0"};
  // The MySQL cases show that the update part sets every column except the key, whichever column
  // the key is. SQL Server's update also sets the key column. PostgreSQL tries an UPDATE ...
  // RETURNING and inserts only when it returned no row.
  const TUpsertCase cases[] = {
      {"MySQL", "id",
       "INSERT INTO `s`.`t` (`name`,`id`)\r\nVALUES (:p_name_0,:p_id_0)\r\nON DUPLICATE KEY UPDATE `name`=:p_name_0"},
      {"MySQL", "name",
       "INSERT INTO `s`.`t` (`name`,`id`)\r\nVALUES (:p_name_0,:p_id_0)\r\nON DUPLICATE KEY UPDATE `id`=:p_id_0"},
      {"SQLite", "id", "INSERT OR REPLACE INTO [s].[t] ([name],[id])\r\nVALUES (:p_name_0,:p_id_0)"},
      {"PostgreSQL", "id",
       "WITH upsert AS (UPDATE \"s\".\"t\" SET \"name\"=:p_name_0 WHERE \"id\"=:p_id_0 RETURNING *)\r\n"
       "INSERT INTO \"s\".\"t\" (\"name\",\"id\") SELECT :p_name_0,:p_id_0 WHERE NOT EXISTS (SELECT * FROM upsert)"},
      {"Oracle", "id",
       "MERGE INTO \"s\".\"t\" USING dual ON (\"id\"=:p_id_0)\r\nWHEN MATCHED THEN UPDATE SET \"name\"=:p_name_0\r\n"
       "WHEN NOT MATCHED THEN INSERT (\"name\",\"id\")\r\nVALUES (:p_name_0,:p_id_0)"},
      {"SQL Server", "id",
       "if not exists (select 1 from [s].[t] where [id]=:p_id_0)\r\n\tinsert into [s].[t] ([name],[id]) values "
       "(:p_name_0,:p_id_0)\r\nelse\r\n\tupdate [s].[t] set [name]=:p_name_0,[id]=:p_id_0 where [id]=:p_id_0"},
      {"DB2", "id",
       "MERGE INTO \"s\".\"t\" AS tab\r\nUSING (VALUES\r\n\t(:p_name_0,:p_id_0)\r\n) AS merge (\"name\",\"id\")\r\n"
       "ON tab.\"id\" = merge.\"id\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET tab.\"name\"=merge.\"name\",tab.\"id\"=merge."
       "\"id\"\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (\"name\",\"id\")\r\n\tVALUES (merge.\"name\",merge.\"id\")"},
  };
  for (const TUpsertCase& c : cases)
    EXPECT_EQ(Helper(c.Kind)->UpsertStatement(" s ", "t", values, columns, c.Key), c.Statement) << c.Kind;
  // Access and DBF have no upsert form and throw for any key.
  for (const char* kind : {"Access", "DBF"})
    EXPECT_THROW(Helper(kind)->UpsertStatement("", "t", values, columns, "id"), Exception) << kind;
  // For these kinds a key that is not among the columns throws.
  for (const char* kind : {"SQL Server", "Oracle", "PostgreSQL"})
    EXPECT_THROW(Helper(kind)->UpsertStatement("", "t", values, columns, "nokey"), Exception) << kind;
}

// Oracle chooses its conversion function by field type: date, timestamp or timestamp with offset.
// For SQL Server, LimitQuery rewrites the leading SELECT in lower case with "top n". Oracle adds
// "where" or, when the query already has a where, "and". DBF returns the query unchanged. An empty
// type to ParamExpr gives the bare parameter.
TEST(SqlDialects, DatesLimitsAndTypeNames) {
  EXPECT_FALSE(Helper("Access")->NeedDateConversion());
  EXPECT_FALSE(Helper("SQL Server")->NeedDateConversion());
  EXPECT_FALSE(Helper("SQLite")->NeedDateConversion());
  EXPECT_EQ(Helper("DB2")->StringToDateFunction(ftDateTime), "TIMESTAMP_FORMAT");
  EXPECT_EQ(Helper("MySQL")->StringToDateFunction(ftDateTime), "str_to_date");
  EXPECT_EQ(Helper("PostgreSQL")->StringToDateFunction(ftDateTime), "to_timestamp");
  EXPECT_EQ(Helper("Oracle")->StringToDateFunction(ftDate), "to_date");
  EXPECT_EQ(Helper("Oracle")->StringToDateFunction(ftTimeStamp), "to_timestamp");
  EXPECT_EQ(Helper("Oracle")->StringToDateFunction(ftTimeStampOffset), "to_timestamp_tz");
  EXPECT_EQ(Helper("Oracle")->CurrentDateKeyword(), "sysdate");
  EXPECT_EQ(Helper("SQL Server")->LimitQuery("SELECT a from t", 5), "select top 5 a from t");
  EXPECT_EQ(Helper("Access")->LimitQuery("select * from t", 5), "select top 5 * from t");
  EXPECT_EQ(Helper("DB2")->LimitQuery("select 1", 5), "select 1 fetch first 5 rows only");
  EXPECT_EQ(Helper("Oracle")->LimitQuery("select * from t", 5), "select * from t where ROWNUM <= 5");
  EXPECT_EQ(Helper("Oracle")->LimitQuery("select * from t where a=1", 5), "select * from t where a=1 and ROWNUM <= 5");
  EXPECT_EQ(Helper("DBF")->LimitQuery("select 1", 5), "select 1");
  EXPECT_EQ(Helper("SQL Server")->ParamExpr("p", "int"), "convert(int,:p)");
  EXPECT_EQ(Helper("SQL Server")->ParamExpr("p", ""), ":p");
  EXPECT_EQ(Helper("Access")->BlobTypeName(), "OLE Object");
  EXPECT_EQ(Helper("PostgreSQL")->BlobTypeName(), "BYTEA");
  EXPECT_EQ(Helper("MySQL")->ClobTypeName(), "TEXT");
  EXPECT_EQ(Helper("DB2")->ClobTypeName(), "CLOB");
  EXPECT_EQ(Helper("DBF")->BlobTypeName(), "General");
}

}  // namespace
}  // namespace qb
