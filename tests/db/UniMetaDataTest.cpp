/*
 * Tests the metadata reader TUniMetaData against a SQLite schema whose names need quoting, once on
 * a plain file and once on an encrypted one. Each parameterized case builds the schema in SetUp.
 * Rows then opens a fresh reader with a kind and restrictions and flattens the requested fields
 * into one "|"-joined text per row, so each expectation compares a whole ordered result. Further
 * cases cover temp and attached schemas, restriction values that look like SQL, generated columns
 * and the exact messages raised on misuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/UniMetaData.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"

namespace qb {
namespace {

using test::TTempDir;

// Names with quotes, blanks and non-ASCII letters.
const char* const kSchemaSql = R"SQL(
create table "O'Brien ""Q"" Äpfel" (
  id INTEGER primary key autoincrement,
  "na""me" varchar(20) not null default 'x''y',
  amount decimal( 10 , 2 ) default 0,
  raw BLOB,
  untyped,
  big unsigned big int
);
create table plain_table (b INT, a TEXT, c, primary key (b, a), unique (c));
create table zeta (v REAL);
create view "my view" as select id, amount from "O'Brien ""Q"" Äpfel";
create unique index "idx 'u'" on "O'Brien ""Q"" Äpfel" ("na""me", amount desc);
create index idx_expr on zeta (lower(v), v);
insert into "O'Brien ""Q"" Äpfel" ("na""me") values ('n');
)SQL";

// The table name as stored and as restrictions must spell it: the doubled quotes inside the SQL
// identifier in kSchemaSql stand for single ones here.
const char* const kOdd = "O'Brien \"Q\" Äpfel";

// Every case runs on a plain file and on an encrypted one (a cipher with a
// quick key derivation: every test opens its own file).
class UniMetaDataTest : public ::testing::TestWithParam<bool> {
protected:
  // The options go in before Connect. The key and algorithm are only added for the true parameter,
  // so each test body below runs unchanged against both kinds of file.
  void SetUp() override {
    connection_.SetDatabase(dir_.File("m.db"));
    connection_.SpecificOptions().SetValue("ForceCreateDatabase", "True");
    if (GetParam()) {
      connection_.SpecificOptions().SetValue("EncryptionKey", "meta key");
      connection_.SpecificOptions().SetValue("EncryptionAlgorithm", "aes128cbc");
    }
    connection_.Connect();
    // The whole schema, the view, both indexes and the one insert run as a single multi-statement
    // ExecSQL.
    connection_.ExecSQL(kSchemaSql);
  }

  // The named fields of every row, "|"-joined, one text per row.
  std::vector<std::string> Rows(const std::string& kind, std::vector<std::pair<std::string, std::string>> restrictions,
                                std::vector<std::string> fields) {
    // A new reader per call, so restrictions set for one call never carry over into the next.
    TUniMetaData meta(&connection_);
    meta.SetMetaDataKind(kind);
    for (const auto& r : restrictions) meta.Restrictions().SetValue(r.first, r.second);
    meta.Open();
    std::vector<std::string> rows;
    for (; !meta.Eof(); meta.Next()) {
      std::string row;
      // Values are joined in the order of fields, and an empty value still leaves its separators,
      // e.g. "1|id|INTEGER||||1||1|INTEGER" has four empty fields.
      for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + meta.FieldByName(fields[i]);
      rows.push_back(row);
    }
    return rows;
  }

  // Members are destroyed in reverse order, so connection_ goes before dir_.
  TTempDir dir_;
  TUniConnection connection_;
};

TEST_P(UniMetaDataTest, TablesAndViews) {
  using V = std::vector<std::string>;
  // The expected order matches names compared without case: "my view" comes before "O'Brien..."
  // although 'O' sorts below 'm' bytewise. sqlite_sequence exists because id is declared
  // autoincrement.
  EXPECT_EQ(Rows("Tables", {}, {"TABLE_NAME", "TABLE_TYPE", "TABLE_SCHEMA"}),
            (V{"my view|VIEW|main", std::string(kOdd) + "|TABLE|main", "plain_table|TABLE|main",
               "sqlite_sequence|TABLE|main", "zeta|TABLE|main"}));
  // TABLE_TYPE "TABLE" drops the view, and a catalog equal to the connection's own database
  // filters nothing out.
  EXPECT_EQ(Rows("Tables", {{"TABLE_TYPE", "TABLE"}, {"TABLE_CATALOG", connection_.Database()}}, {"TABLE_NAME"}),
            (V{kOdd, "plain_table", "sqlite_sequence", "zeta"}));
  // The type restriction matches regardless of case: "view" finds the VIEW row.
  EXPECT_EQ(Rows("Tables", {{"TABLE_TYPE", "view"}}, {"TABLE_NAME"}), (V{"my view"}));
  // The name restriction also ignores case, while the result keeps the stored spelling.
  EXPECT_EQ(Rows("Tables", {{"TABLE_NAME", "PLAIN_TABLE"}}, {"TABLE_NAME"}), (V{"plain_table"}));
}

TEST_P(UniMetaDataTest, ColumnsOfATableWithAwkwardNames) {
  using V = std::vector<std::string>;
  const V fields = {"COLUMN_POSITION", "COLUMN_NAME",   "DATA_TYPE",     "DATA_LENGTH", "DATA_PRECISION",
                    "DATA_SCALE",      "NULLABLE",      "DEFAULT_VALUE", "PRIMARY_KEY", "DECLARED_TYPE"};
  // Length and precision come from the declared size, e.g. varchar(20) gives 20|20|0 and decimal(
  // 10 , 2 ) gives 10|10|2. The declared type keeps its original spacing. NOT NULL gives NULLABLE
  // 0. The default stays an SQL literal with its doubled quote. The untyped column has every type
  // field empty.
  EXPECT_EQ(Rows("Columns", {{"TABLE_NAME", kOdd}}, fields),
            (V{
                "1|id|INTEGER||||1||1|INTEGER",
                "2|na\"me|varchar|20|20|0|0|'x''y'|0|varchar(20)",
                "3|amount|decimal|10|10|2|1|0|0|decimal( 10 , 2 )",
                "4|raw|BLOB||||1||0|BLOB",
                "5|untyped|||||1||0|",
                "6|big|unsigned big int||||1||0|unsigned big int",
            }));
  // Key positions follow the key, not the table.
  EXPECT_EQ(Rows("Columns", {{"TABLE_NAME", "plain_table"}}, {"COLUMN_NAME", "PRIMARY_KEY", "NULLABLE"}),
            (V{"b|1|1", "a|2|1", "c|0|1"}));
  // View columns carry the types of the table columns they select.
  EXPECT_EQ(Rows("Columns", {{"TABLE_NAME", "my view"}}, {"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE"}),
            (V{"my view|id|INTEGER", "my view|amount|decimal"}));
  // COLUMN_NAME matches regardless of case, and the position stays the column's place in the
  // table, 3, not its place in the result.
  EXPECT_EQ(Rows("Columns", {{"TABLE_NAME", kOdd}, {"COLUMN_NAME", "AMOUNT"}}, {"COLUMN_NAME", "COLUMN_POSITION"}),
            (V{"amount|3"}));
  // Without a table: every column of every table and view, tables by name.
  EXPECT_EQ(Rows("Columns", {}, {"TABLE_NAME"}).size(), 2u + 6u + 3u + 2u + 1u);
}

TEST_P(UniMetaDataTest, IndexesAndTheirColumns) {
  using V = std::vector<std::string>;
  // ORIGIN is SQLite's index origin code: c for CREATE INDEX, pk for the primary key and u for the
  // unique constraint. Both automatic indexes report UNIQUE True.
  EXPECT_EQ(Rows("Indexes", {}, {"TABLE_NAME", "INDEX_NAME", "UNIQUE", "ORIGIN"}),
            (V{std::string(kOdd) + "|idx 'u'|True|c", "plain_table|sqlite_autoindex_plain_table_1|True|pk",
               "plain_table|sqlite_autoindex_plain_table_2|True|u", "zeta|idx_expr|False|c"}));
  // Positions count from 1 in index order. The desc on amount does not show in these fields.
  EXPECT_EQ(Rows("IndexColumns", {{"TABLE_NAME", kOdd}}, {"INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION"}),
            (V{"idx 'u'|na\"me|1", "idx 'u'|amount|2"}));
  // The primary key index lists its columns in key order, b before a, not in table order.
  EXPECT_EQ(Rows("IndexColumns", {{"INDEX_NAME", "sqlite_autoindex_plain_table_1"}}, {"COLUMN_NAME"}),
            (V{"b", "a"}));
  // The expression lower(v) yields an empty column name at position 1, and the plain v follows at
  // 2.
  EXPECT_EQ(Rows("IndexColumns", {{"TABLE_NAME", "zeta"}}, {"COLUMN_NAME", "COLUMN_POSITION"}),
            (V{"|1", "v|2"}));  // an expression has no column name
}

TEST_P(UniMetaDataTest, NamesAreDataNeverSql) {
  // Each value closes a quote and appends SQL. Every kind must return no rows for it, and the
  // count of zeta afterwards shows the table survived, so the text was only compared as data.
  const std::string hostile[] = {"zeta'); drop table zeta; --", "zeta\"; drop table zeta; --",
                                 "zeta') union select 1,2,3,4,5,6 --"};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    for (const char* kind : {"Tables", "Columns", "Indexes", "IndexColumns"})
      EXPECT_TRUE(Rows(kind, {{"TABLE_NAME", name}}, {"TABLE_NAME"}).empty()) << kind;
  }
  EXPECT_EQ(Rows("Tables", {{"TABLE_NAME", "zeta"}}, {"TABLE_NAME"}).size(), 1u);
}

TEST_P(UniMetaDataTest, OtherSchemas) {
  using V = std::vector<std::string>;
  // A temp table lives in the "temp" schema, which TABLE_SCHEMA selects.
  connection_.ExecSQL("create temp table scratch(a);");
  EXPECT_EQ(Rows("Tables", {{"TABLE_SCHEMA", "temp"}}, {"TABLE_NAME", "TABLE_SCHEMA"}), (V{"scratch|temp"}));
  EXPECT_EQ(Rows("Columns", {{"TABLE_SCHEMA", "temp"}, {"TABLE_NAME", "scratch"}}, {"COLUMN_NAME"}), (V{"a"}));
  // An attached database whose name needs quoting. (The attached file is
  // plain; on an encrypted connection it must be attached without a key.)
  const std::string other = dir_.File("other.db");
  test::MakePlainDb(other, "create table elsewhere(q);");
  TUniQuery attach(&connection_);
  // The schema name is written as an SQL identifier with a doubled quote. The restrictions below
  // use its plain form, we'i"rd.
  attach.SetSQL(GetParam() ? "attach database ? as \"we'i\"\"rd\" key ''" : "attach database ? as \"we'i\"\"rd\"");
  // The file path is bound as a parameter rather than pasted into the SQL.
  attach.SetParam(1, other);
  attach.ExecSQL();
  EXPECT_EQ(Rows("Tables", {{"TABLE_SCHEMA", "we'i\"rd"}}, {"TABLE_NAME"}), (V{"elsewhere"}));
  EXPECT_EQ(Rows("Columns", {{"TABLE_SCHEMA", "we'i\"rd"}, {"TABLE_NAME", "elsewhere"}}, {"COLUMN_NAME"}), (V{"q"}));
}

// Every TEST_P runs twice, with false and true, named Plain and Encrypted in the test output.
INSTANTIATE_TEST_SUITE_P(Files, UniMetaDataTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

TEST(UniMetaData, GeneratedColumnsAreListedAndHiddenOnesAreNot) {
  TTempDir dir;
  TUniConnection c;
  c.SetDatabase(dir.File("g.db"));
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.Connect();
  // twice is a stored generated column and label, with no STORED keyword, a virtual one. The
  // expectation lists both, each with its declared type, in table order.
  c.ExecSQL("create table g(a INT, twice INT generated always as (a * 2) stored, label TEXT as ('#' || a));");
  TUniMetaData meta(&c);
  meta.SetMetaDataKind("Columns");
  meta.Restrictions().SetValue("TABLE_NAME", "g");
  meta.Open();
  std::string names;
  for (; !meta.Eof(); meta.Next()) names += meta.FieldByName("COLUMN_NAME") + ":" + meta.FieldByName("DATA_TYPE") + " ";
  EXPECT_EQ(names, "a:INT twice:INT label:TEXT ");
}

TEST(UniMetaData, MisuseIsReported) {
  TTempDir dir;
  TUniConnection c;
  c.SetDatabase(dir.File("x.db"));
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  TUniMetaData meta(&c);
  meta.SetMetaDataKind("Tables");
  // Open before Connect must throw.
  EXPECT_THROW(meta.Open(), Exception);  // not connected
  c.Connect();
  // Each case gives a kind, an optional restriction and the exact text Open must raise.
  const struct {
    const char* kind;
    const char* restriction;
    const char* value;
    const char* message;
  } cases[] = {
      {"Procedures", "", "", "Unknown metadata kind: Procedures"},
      {"Tables", "COLUMN_NAME", "a", "Unknown restriction COLUMN_NAME for metadata kind Tables"},
      {"Columns", "INDEX_NAME", "a", "Unknown restriction INDEX_NAME for metadata kind Columns"},
      {"Tables", "TABLE_TYPE", "SYNONYM", "Unknown TABLE_TYPE restriction: SYNONYM"},
  };
  for (const auto& tc : cases) {
    meta.SetMetaDataKind(tc.kind);
    // Clearing first keeps the previous case's restriction from applying to this one.
    meta.Restrictions().Clear();
    // An empty restriction name means the case sets no restriction at all.
    if (*tc.restriction) meta.Restrictions().SetValue(tc.restriction, tc.value);
    try {
      meta.Open();
      // Reached only if Open did not throw; the case's message names which one.
      ADD_FAILURE() << tc.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), tc.message);
    }
    // A failed Open must leave the reader inactive.
    EXPECT_FALSE(meta.Active());
  }
  meta.SetMetaDataKind("Tables");
  meta.Restrictions().Clear();
  // The new database has no tables yet, so the first Open is at Eof at once.
  meta.Open();
  EXPECT_TRUE(meta.Eof());
  // FieldIndex ignores case and finds TABLE_NAME at index 2.
  EXPECT_EQ(meta.FieldIndex("table_name"), 2);
  c.ExecSQL("create table one(a)");
  // A second Open with no Close between reads the catalog again and sees the table just created.
  meta.Open();
  ASSERT_FALSE(meta.Eof());
  // An unknown field name throws instead of returning an empty value.
  EXPECT_THROW(meta.FieldByName("NO_SUCH_FIELD"), Exception);
}

}  // namespace
}  // namespace qb
