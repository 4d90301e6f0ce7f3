/*
 * Tests the SQLite database dictionary against a schema built to stress name quoting: tables named
 * with quotes, brackets, non-ASCII letters and a text that would end a literal and run a second
 * statement. Each parameterised case runs on a plain file and on an encrypted one. SetUp registers
 * the SQLite classes, creates the file, runs the schema and asks the factory for the dictionary,
 * and Count reads one number from a query. Later tests cover a dictionary without an open
 * connection, the base class rule for unique index fields through a minimal subclass, and the
 * formatting of type texts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Log.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/SqliteDBDictionary.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"
#include "writer/DBHelper.h"

namespace qb {
namespace {

using test::TTempDir;
using V = std::vector<std::string>;

// Names with quotes, blanks, brackets and non-ASCII letters, and one that
// would end a quoted literal and run a second statement.
const std::string kQuoted = "O'Brien \"Q\" Äpfel";
// The closing bracket inside this name rules out bracket quoting, so the dictionary must fall back
// to double quotes.
const std::string kBracket = "a]b [c]";
const std::string kHostile = "zeta'); drop table victim; --";

// AUTOINCREMENT on two tables creates sqlite_sequence; the table with a plain INTEGER PRIMARY KEY
// gets none. The two inserts give each of those tables exactly one row, which the row counts below
// rely on.
const char* const kSchemaSql = R"SQL(
create table "O'Brien ""Q"" Äpfel" (
  id INTEGER primary key autoincrement,
  "na""me" varchar(20) not null default 'x''y',
  amount decimal( 10 , 2 ) default 0,
  raw BLOB,
  untyped,
  total NUMERIC,
  code CHAR(3),
  big unsigned big int
);
create table "a]b [c]" (k INTEGER primary key autoincrement, v TEXT);
create table "order items" (b INT not null, a TEXT, c, note nvarchar(40), primary key (b, a), unique (c));
create table "zeta'); drop table victim; --" (n INTEGER primary key, w REAL);
create table victim (x);
create view "my view" as select id, amount from "O'Brien ""Q"" Äpfel";
create unique index "idx 'u'" on "O'Brien ""Q"" Äpfel" ("na""me", amount desc);
create unique index idx_code on "O'Brien ""Q"" Äpfel" (code);
create index idx_amount on "O'Brien ""Q"" Äpfel" (amount);
insert into "O'Brien ""Q"" Äpfel" ("na""me") values ('n');
insert into "a]b [c]" (v) values ('v');
)SQL";

// Keeps the messages of the global log while it lives.
class TLogCapture {
public:
  // The global logger keeps the appender's address, so it is removed in the destructor before
  // appender_ itself is destroyed.
  TLogCapture() { TLog::GetGlobalLogger().AddAppender(&appender_); }
  ~TLogCapture() { TLog::GetGlobalLogger().RemoveAppender(&appender_); }
  std::string Text() const { return appender_.GetText(); }

private:
  TMemoryLogAppender appender_;
};

// Every case runs on a plain file and on an encrypted one (a cipher with a
// quick key derivation: every test opens its own file).
class SqliteDBDictionaryTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    // Registration comes first so that the factory below can find the SQLite dictionary class.
    RegisterSqliteDBClasses();
    connection_.SetDatabase(dir_.File("d.db"));
    // ForceCreateDatabase lets Connect create the file, which does not exist yet.
    connection_.SpecificOptions().SetValue("ForceCreateDatabase", "True");
    if (GetParam()) {
      connection_.SpecificOptions().SetValue("EncryptionKey", "dictionary key");
      connection_.SpecificOptions().SetValue("EncryptionAlgorithm", "aes128cbc");
    }
    connection_.Connect();
    // The whole script, views, indexes and inserts included, runs in one call.
    connection_.ExecSQL(kSchemaSql);
    dictionary_ = TDBObjectFactory::NewDBDictionary(&connection_);
  }

  // Reads the first column of the first row as a 64-bit integer, so the query must return at least
  // one row.
  int64_t Count(const std::string& sql) {
    TUniQuery q(&connection_);
    q.SetSQL(sql);
    q.Open();
    return q.AsInt64(0);
  }

  TTempDir dir_;
  TUniConnection connection_;
  std::unique_ptr<TDBDictionary> dictionary_;
};

TEST_P(SqliteDBDictionaryTest, IsTheSqliteDictionaryOfTheConnection) {
  EXPECT_EQ(dictionary_->ClassName(), "TSqliteDBDictionary");
  EXPECT_EQ(dictionary_->DBHelper().ClassName(), "TSqliteDBHelper");
  EXPECT_FALSE(dictionary_->IsServerDatabase());
  EXPECT_EQ(dictionary_->DatabaseName(), dir_.File("d.db"));
  EXPECT_EQ(dictionary_->DescribeConnection(), dir_.File("d.db"));
  EXPECT_TRUE(dictionary_->GetSchemas().empty());
  EXPECT_EQ(dictionary_->GetDefaultSchema(), "");
}

TEST_P(SqliteDBDictionaryTest, TablesWithoutSequenceAndViews) {
  // The order ignores case: "a]b [c]" comes before "O'Brien", though 'O' sorts below 'a' in ASCII.
  // sqlite_sequence and the view are both left out.
  EXPECT_EQ(dictionary_->GetTables(""), (V{kBracket, kQuoted, "order items", "victim", kHostile}));
  EXPECT_EQ(dictionary_->GetViews(""), (V{"my view"}));
  EXPECT_EQ(dictionary_->GetTables("main"), dictionary_->GetTables(""));
}

// With only one AUTOINCREMENT table, sqlite_sequence is the only other entry in sqlite_master, and
// it must still be hidden.
TEST_P(SqliteDBDictionaryTest, OnlyAutoincrementTableListsOneTable) {
  TUniConnection c;
  c.SetDatabase(dir_.File("one.db"));
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.Connect();
  c.ExecSQL("create table Orders (id INTEGER primary key autoincrement); insert into Orders default values;");
  auto dictionary = TDBObjectFactory::NewDBDictionary(&c);
  EXPECT_EQ(dictionary->GetTables(""), (V{"Orders"}));
}

// Bracket quoting is the default; a name holding ']' gets double quotes instead. Inside the
// brackets, the hostile name stays a single identifier.
TEST_P(SqliteDBDictionaryTest, NamesAreQuotedSoThatStatementsReachTheirTable) {
  struct Case {
    std::string table;
    std::string qualified;
  } cases[] = {
      {"Orders", "[Orders]"},
      {kQuoted, "[O'Brien \"Q\" Äpfel]"},
      {kBracket, "\"a]b [c]\""},
      {"order items", "[order items]"},
      {kHostile, "[zeta'); drop table victim; --]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(dictionary_->QualifiedName("", c.table), c.qualified);
    EXPECT_EQ(dictionary_->SelectAllSql("", c.table), "select * from " + c.qualified);
    EXPECT_EQ(dictionary_->DropTableSql("", c.table), "drop table " + c.qualified);
    // No Orders table exists in this file, so for that case only the generated text is checked.
    if (c.table == "Orders") continue;
    // Counting through the generated statement and through the expected quoting must give the same
    // number, which shows both reach the same table.
    EXPECT_EQ(Count("select count(*) from (" + dictionary_->SelectAllSql("", c.table) + ")"),
              Count("select count(*) from " + c.qualified));
  }
  EXPECT_EQ(dictionary_->QualifiedName("main", "order items"), "[main].[order items]");
  // A name qualified with "main" still reaches the bracket table, which holds the one row from the
  // schema.
  EXPECT_EQ(Count("select count(*) from " + dictionary_->QualifiedName("main", kBracket)), 1);
  connection_.ExecSQL(dictionary_->DropTableSql("", kBracket));
  // Four of the five tables remain after the drop.
  EXPECT_EQ(dictionary_->GetTables("").size(), 4u);
}

TEST_P(SqliteDBDictionaryTest, FieldTypes) {
  // Types come back lower case, with the blanks inside "decimal( 10 , 2 )" removed, in column
  // order; the column without a declared type gives empty text.
  const THashedNameValueList types = dictionary_->GetDBFieldTypes("", kQuoted);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"id", "integer"},  {"na\"me", "varchar(20)"}, {"amount", "decimal(10,2)"},
      {"raw", "blob"},    {"untyped", ""},           {"total", "numeric"},
      {"code", "char(3)"}, {"big", "unsigned big int"},
  };
  ASSERT_EQ(types.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(types.Name(i), expected[i].first);
    EXPECT_EQ(types.Value(i), expected[i].second) << expected[i].first;
  }
  // A view's column reports the type of the table column it selects.
  EXPECT_EQ(dictionary_->GetDBFieldTypes("", "my view").Get("amount"), "decimal(10,2)");
  // An unknown table gives an empty list rather than an exception.
  EXPECT_TRUE(dictionary_->GetDBFieldTypes("", "no such table").Empty());
}

TEST_P(SqliteDBDictionaryTest, TableInfoOfAnAutoincrementTable) {
  // Capture starts before the call, so the messages GetTableInfo logs are kept.
  TLogCapture log;
  const std::unique_ptr<TTableInfo> info = dictionary_->GetTableInfo("", kQuoted);
  EXPECT_EQ(info->Table, kQuoted);
  EXPECT_EQ(info->Columns.Items(), (V{"id", "na\"me", "amount", "raw", "untyped", "total", "code", "big"}));
  // Lookups ignore the case of the column name.
  EXPECT_EQ(info->Types.Get("NA\"ME"), "varchar(20)");
  EXPECT_EQ(info->Types.Get("amount"), "decimal(10,2)");
  // NotNull uses "-1" for true and "0" for false; defaults keep their SQL text, doubled quote
  // included.
  EXPECT_EQ(info->NotNull.Get("na\"me"), "-1");
  EXPECT_EQ(info->NotNull.Get("amount"), "0");
  EXPECT_EQ(info->Defaults.Get("na\"me"), "'x''y'");
  EXPECT_EQ(info->Defaults.Get("amount"), "0");
  // Flags holds entries for columns and for index names in the same list.
  EXPECT_EQ(info->Flags.Get("raw"), "No");
  EXPECT_EQ(info->Flags.Get("idx 'u'"), "UNIQUE");
  EXPECT_EQ(info->Flags.Get("idx_code"), "UNIQUE");
  EXPECT_EQ(info->Flags.Get("idx_amount"), "NON_UNIQUE");
  // IndexColumns joins the column names with commas in index order and leaves out the sort
  // direction.
  EXPECT_EQ(info->IndexColumns.Get("idx 'u'"), "na\"me,amount");
  EXPECT_EQ(info->IndexColumns.Get("idx_code"), "code");
  EXPECT_EQ(info->PrimaryKey.Count(), 1u);
  // PrimaryKey maps each key column to its position, counted from 1; AutoIncrement marks the
  // column with "-1".
  EXPECT_EQ(info->PrimaryKey.Get("id"), "1");
  EXPECT_EQ(info->AutoIncrement.Count(), 1u);
  EXPECT_EQ(info->AutoIncrement.Get("id"), "-1");
  // The logged name is the empty schema, a dot and the table name.
  EXPECT_NE(log.Text().find("TDBDictionary.GetTableInfo: ." + kQuoted), std::string::npos);
  EXPECT_NE(log.Text().find("TSqliteDBDictionary.GetConstraints: ." + kQuoted), std::string::npos);
}

TEST_P(SqliteDBDictionaryTest, AutoincrementOnlyWhereTheTableHasASequence) {
  struct Case {
    std::string table;
    V key;
    V autoIncrement;
  } cases[] = {
      {kBracket, {"k=1"}, {"k=-1"}},
      // INTEGER PRIMARY KEY without AUTOINCREMENT has no sequence.
      {kHostile, {"n=1"}, {}},
      // Key positions follow the key; no auto-increment without a sequence.
      {"order items", {"b=1", "a=2"}, {}},
      {"victim", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const auto info = dictionary_->GetTableInfo("", c.table);
    V key, autoIncrement;
    for (std::size_t i = 0; i < info->PrimaryKey.Count(); ++i)
      key.push_back(info->PrimaryKey.Name(i) + "=" + info->PrimaryKey.Value(i));
    for (std::size_t i = 0; i < info->AutoIncrement.Count(); ++i)
      autoIncrement.push_back(info->AutoIncrement.Name(i) + "=" + info->AutoIncrement.Value(i));
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(autoIncrement, c.autoIncrement);
  }
  // The hostile name was read as a name: nothing of it ran.
  EXPECT_EQ(Count("select count(*) from sqlite_master where name = 'victim'"), 1);
}

TEST_P(SqliteDBDictionaryTest, UniqueIndexFieldsAreThePrimaryKeyInTableOrder) {
  // The unique (c) constraint is not used; the result is the primary key columns in table order.
  EXPECT_EQ(dictionary_->GetUniqueIndexFields("", "order items"), (V{"b", "a"}));
  EXPECT_EQ(dictionary_->GetUniqueIndexFields("", kQuoted), (V{"id"}));
  EXPECT_EQ(dictionary_->GetUniqueIndexFields("", kHostile), (V{"n"}));
  EXPECT_TRUE(dictionary_->GetUniqueIndexFields("", "victim").empty());
  EXPECT_EQ(Count("select count(*) from sqlite_master where name = 'victim'"), 1);
}

// The name generator turns the parameter into the test name suffix Plain or Encrypted.
INSTANTIATE_TEST_SUITE_P(Files, SqliteDBDictionaryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

TEST(SqliteDBDictionary, DatabaseWithoutSequenceTableLogsAndGoesOn) {
  RegisterSqliteDBClasses();
  TTempDir dir;
  // This file has no AUTOINCREMENT table, so it has no sqlite_sequence to read.
  test::MakePlainDb(dir.File("p.db"), "create table p (a INTEGER primary key, b TEXT);");
  TUniConnection c;
  c.SetDatabase(dir.File("p.db"));
  c.Connect();
  auto dictionary = TDBObjectFactory::NewDBDictionary(&c);
  TLogCapture log;
  const auto info = dictionary->GetTableInfo("", "p");
  EXPECT_EQ(info->PrimaryKey.Get("a"), "1");
  EXPECT_TRUE(info->AutoIncrement.Empty());
  // The failed read is logged with SQLite's own message, and the primary key is still returned.
  EXPECT_NE(log.Text().find("TSqliteDBDictionary.GetConstraints: no such table: sqlite_sequence"), std::string::npos)
      << log.Text();
}

TEST(SqliteDBDictionary, WithoutConnectionAndOnAClosedOne) {
  RegisterSqliteDBClasses();
  TSqliteDBDictionary dictionary;
  // With no connection set, even quoting raises.
  EXPECT_THROW(dictionary.GetTables(""), Exception);
  EXPECT_THROW(dictionary.QualifiedName("", "t"), Exception);
  TUniConnection closed;
  closed.SetDatabase("/nonexistent/q.db");
  dictionary.SetConnection(&closed);
  // With a connection that never opened, quoting works, because it needs no query, while reading
  // the catalogue raises.
  EXPECT_EQ(dictionary.QualifiedName("", "t"), "[t]");
  EXPECT_THROW(dictionary.GetTables(""), Exception);
  EXPECT_THROW(dictionary.GetTableInfo("", "t"), Exception);
}

// The base rule for unique index fields: single-column unique indexes.
class TPlainUniDictionary : public TUniDBDictionary {
public:
  // Only the schema calls are supplied here; every other call, GetUniqueIndexFields included, runs
  // the TUniDBDictionary code.
  std::vector<std::string> GetSchemas() override { return {}; }
  std::string GetDefaultSchema() override { return {}; }
};

TEST(DBDictionary, UniqueIndexFieldsOfSingleColumnUniqueIndexes) {
  RegisterSqliteDBClasses();
  TTempDir dir;
  test::MakePlainDb(dir.File("u.db"),
                    "create table t (a, b, c, d, e);"
                    "create unique index t_a on t (a);"
                    "create unique index t_bc on t (b, c);"
                    "create index t_d on t (d);"
                    "create unique index t_expr on t (lower(e));");
  TUniConnection c;
  c.SetDatabase(dir.File("u.db"));
  c.Connect();
  TPlainUniDictionary dictionary;
  dictionary.SetConnection(&c);
  // Only t_a counts: t_bc has two columns, t_d is not unique and t_expr indexes an expression.
  EXPECT_EQ(dictionary.GetUniqueIndexFields("", "t"), (V{"a"}));
  EXPECT_EQ(dictionary.GetTables(""), (V{"t"}));
}

// The two texts differ. For length -1 of varchar, ColumnTypeText writes MAX and FieldTypeText
// writes -1. ColumnTypeText adds the length to nvarchar2 and varchar2, which FieldTypeText leaves
// bare. Both leave text without a length. Precision and scale appear only for decimal and numeric;
// an empty length gives the bare name.
TEST(DBDictionary, TypeTexts) {
  struct Case {
    const char* type;
    const char* length;
    const char* precision;
    const char* scale;
    const char* fieldType;   // GetDBFieldTypes
    const char* columnType;  // GetColumns
  } cases[] = {
      {"decimal", "10", "10", "2", "decimal(10,2)", "decimal(10,2)"},
      {"numeric", "8", "8", "0", "numeric(8,0)", "numeric(8,0)"},
      {"numeric", "", "", "", "numeric", "numeric"},
      {"varchar", "20", "20", "0", "varchar(20)", "varchar(20)"},
      {"varchar", "-1", "-1", "0", "varchar(-1)", "varchar(MAX)"},
      {"nvarchar2", "30", "30", "0", "nvarchar2", "nvarchar2(30)"},
      {"varchar2", "30", "30", "0", "varchar2", "varchar2(30)"},
      {"char", "3", "3", "0", "char(3)", "char(3)"},
      {"nchar", "-1", "-1", "0", "nchar(-1)", "nchar(-1)"},
      {"varbinary", "16", "16", "0", "varbinary(16)", "varbinary(16)"},
      {"varchar", "", "", "", "varchar", "varchar"},
      {"integer", "", "", "", "integer", "integer"},
      {"text", "5", "5", "0", "text", "text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldTypeText(c.type, c.length, c.precision, c.scale), c.fieldType) << c.type << " " << c.length;
    EXPECT_EQ(ColumnTypeText(c.type, c.length, c.precision, c.scale), c.columnType) << c.type << " " << c.length;
  }
}

}  // namespace
}  // namespace qb
