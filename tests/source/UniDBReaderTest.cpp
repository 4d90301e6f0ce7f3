/*
 * Tests the reader that turns rows from a SQLite connection into text, on a plain database and on
 * an encrypted one. The fixture creates a table with integer, real, text, blob and binary columns
 * plus one column without a declared type. Insert binds values as parameters, and Reader builds a
 * reader of kind "Table" or "Query". ReadLikeRecordLoop drives Open, GotoIndex, HasNext, Next and
 * Close the way an export does, and ErrorOf turns a thrown Exception into its message so that
 * error texts can be compared. Tests outside the fixture cover a missing connection, descriptions
 * and bad-file names, and the mapping of declared column types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Log.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/Error.h"
#include "source/FilterDataReader.h"
#include "source/UniDBReader.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::TTempDir;
using V = std::vector<std::string>;
// A value as the reader shows it: nullopt for NULL.
using TCell = std::optional<std::string>;
using TRows = std::vector<std::vector<TCell>>;

// Adds an in-memory appender to the global logger for as long as it lives; the destructor removes
// it again so the logger never keeps a pointer to an appender that is gone.
class TLogCapture {
public:
  TLogCapture() { TLog::GetGlobalLogger().AddAppender(&appender_); }
  ~TLogCapture() { TLog::GetGlobalLogger().RemoveAppender(&appender_); }
  std::string Text() const { return appender_.GetText(); }

private:
  TMemoryLogAppender appender_;
};

// Reads a reader the way the record loop does: to record 1 when the count is
// known and above 0; then row by row until the end, or until the record
// number passes a known count.
TRows ReadLikeRecordLoop(TDataReader& reader) {
  TRows rows;
  reader.Open();
  const std::int64_t total = reader.RecordCount();
  const bool unknown = reader.IsCountUnknown();
  // With an unknown count the reader stays on the row where Open left it; the Positioning test
  // shows that row is record 1.
  if (!unknown && total > 0) reader.GotoIndex(1);
  // Both ends matter: a reader with a known count of 3 stops when RecNo reaches 4 even if HasNext
  // is still true, while an unknown count runs until HasNext fails.
  while (reader.HasNext() && (unknown || total >= reader.RecNo())) {
    std::vector<TCell> row;
    for (int i = 0; i < reader.FieldCount(); ++i) {
      // The text is taken before IsNull so that a NULL cell can be checked to show "" and then
      // stored as nullopt, which keeps NULL apart from an empty string.
      const std::string text(reader.FilteredValue(i));
      if (reader.IsNull(i)) {
        EXPECT_EQ(text, "") << "column " << i;
        row.push_back(std::nullopt);
      } else {
        row.push_back(text);
      }
    }
    rows.push_back(std::move(row));
    reader.Next();
  }
  // Closing lets a test open the same reader again, as several tests do after reading it once.
  reader.Close();
  return rows;
}

// Only Exception is caught, so any other exception type still fails the test. "<no error>" makes a
// comparison with an expected message fail visibly when nothing is thrown.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Runs on a plain database and on an encrypted one: the texts must not
// depend on the file's encryption.
class UniDBReaderTest : public ::testing::TestWithParam<bool> {
protected:
  // The SQLite classes are registered before the connection is used. ForceCreateDatabase makes the
  // file in the temporary directory, and when the parameter is true the key and algorithm are set
  // before Connect. The column u has no declared type, and bin and vb have binary types, which the
  // storage-class test relies on.
  void SetUp() override {
    RegisterSqliteDBClasses();
    connection_.SetDatabase(dir_.File("r.db"));
    connection_.SpecificOptions().SetValue("ForceCreateDatabase", "True");
    if (GetParam()) {
      connection_.SpecificOptions().SetValue("EncryptionKey", "reader key");
      connection_.SpecificOptions().SetValue("EncryptionAlgorithm", "aes128cbc");
    }
    connection_.Connect();
    connection_.ExecSQL(
        "create table vals (id INTEGER primary key, i INTEGER, r REAL, t TEXT, b BLOB, bin BINARY(4), "
        "vb VARBINARY(8), u);");
  }

  // Inserts one row through bound parameters (exact values).
  void Insert(std::int64_t id, std::optional<std::int64_t> i, std::optional<double> r, std::optional<std::string> t,
              std::optional<std::string> b, std::optional<std::string> bin, std::optional<std::string> vb) {
    TUniQuery q(&connection_);
    // u is always NULL here; only literal SQL fills it.
    q.SetSQL("insert into vals values (?, ?, ?, ?, ?, ?, ?, null)");
    q.SetParam(1, id);
    // A nullopt binds SQL NULL through the nullptr overload, so every column can be NULL.
    if (i) q.SetParam(2, *i); else q.SetParam(2, nullptr);
    if (r) q.SetParam(3, *r); else q.SetParam(3, nullptr);
    if (t) q.SetParam(4, std::string_view(*t)); else q.SetParam(4, nullptr);
    // Bytes go through SetParamBlob so they are stored as a BLOB and not as text, including the
    // embedded zeros.
    if (b) q.SetParamBlob(5, *b); else q.SetParam(5, nullptr);
    if (bin) q.SetParamBlob(6, *bin); else q.SetParam(6, nullptr);
    if (vb) q.SetParamBlob(7, *vb); else q.SetParam(7, nullptr);
    q.ExecSQL();
  }

  // Each call makes a new reader bound to the fixture connection. The table name defaults to
  // empty, which is what a query uses.
  std::unique_ptr<TUniDBReader> Reader(const std::string& kind, const std::string& sql, const std::string& table = "") {
    auto reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(&connection_);
    reader->SetSourceKind(kind);
    reader->SetSQL(sql);
    reader->SetTable(table);
    return reader;
  }

  // Members are destroyed in reverse order, so the connection closes before the temporary
  // directory is removed.
  TTempDir dir_;
  TUniConnection connection_;
};

TEST_P(UniDBReaderTest, TableValuesAsText) {
  // The explicit length keeps the embedded zero bytes; its hex form is the "61006200" expected
  // below.
  const std::string zeros("a\0b\0", 4);
  // The CR, LF and lone CR line endings must come back byte for byte.
  Insert(1, 0, 0.1, std::string("line1\r\nline2\nline3\rend"), zeros, std::string("\x01\xAB", 2),
         std::string("\x00\xFF\x10", 3));
  // The int64 minimum must print in full. Empty text and empty blobs come back as "", not as NULL.
  Insert(2, std::numeric_limits<std::int64_t>::min(), 3.0, std::string(""), std::string(""), std::string(""),
         std::nullopt);
  Insert(3, std::numeric_limits<std::int64_t>::max(), -2.5, std::string("Äpfel \"q\" 'x'\t;,"), std::nullopt,
         std::nullopt, std::nullopt);
  Insert(4, -1, 1e20, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  Insert(5, std::nullopt, 1.5e-7, std::string("  blanks  "), std::nullopt, std::nullopt, std::nullopt);
  Insert(6, 42, -0.0, std::string("x"), std::nullopt, std::nullopt, std::nullopt);
  Insert(7, 7, 1.0 / 3.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  Insert(8, 8, 123456789.125, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  Insert(9, 9, std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  Insert(10, 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);

  // A table reader needs both the SQL and the table name.
  auto reader = Reader("Table", "select * from [vals]", "vals");
  const TRows rows = ReadLikeRecordLoop(*reader);
  // A default TCell is nullopt and stands for a NULL cell.
  const TCell null;
  // Reals print without trailing zeros: 3.0 as "3", 1e20 as "1e+20", 1.5e-7 as "1.5e-07", 1/3 as
  // 0.3333333333333333 and infinity as "inf".
  const TRows expected = {
      {"1", "0", "0.1", "line1\r\nline2\nline3\rend", "61006200", "01AB", "00FF10", null},
      {"2", "-9223372036854775808", "3", "", "", "", null, null},
      {"3", "9223372036854775807", "-2.5", "Äpfel \"q\" 'x'\t;,", null, null, null, null},
      {"4", "-1", "1e+20", null, null, null, null, null},
      {"5", null, "1.5e-07", "  blanks  ", null, null, null, null},
      {"6", "42", "0", "x", null, null, null, null},  // SQLite keeps no negative zero
      {"7", "7", "0.3333333333333333", null, null, null, null, null},
      {"8", "8", "123456789.125", null, null, null, null, null},
      {"9", "9", "inf", null, null, null, null, null},
      {"10", "10", null, null, null, null, null, null},
  };
  EXPECT_EQ(rows, expected);
}

// Bytes never arrive raw: a BLOB is upper-case hexadecimal in every column,
// and a column declared binary gives every value so; the storage class tells
// each value's own class.
TEST_P(UniDBReaderTest, BlobsReadAsHexadecimalWithTheirStorageClass) {
  // Literal SQL gives each column values of other storage classes than its declared type, such as
  // a blob in the integer column and text in the blob column.
  connection_.ExecSQL(
      "insert into vals (id, i, r, t, b, bin, vb, u) values "
      "(1, x'3132', x'', x'C3A9', x'00FF', x'0a', 'text', x'FF'), "
      "(2, 7, 2.5, 'plain', 'text', 5, 0.5, 'u'), "
      "(3, -1, null, '', x'', null, '', 42);");
  struct TExpected {
    TCell text;
    TStorageClass storage;
  };
  // In b, bin and vb every value is hex of its text form, whatever its class: 'text' gives
  // 74657874, 5 gives 35 and 0.5 gives 302E35. In other columns only a BLOB is hex, so x'3132' in
  // i gives 3132. An empty x'' gives "" with scBlob, and NULL gives scNull.
  const std::vector<std::vector<TExpected>> expected = {
      {{"1", scInteger}, {"3132", scBlob}, {"", scBlob}, {"C3A9", scBlob}, {"00FF", scBlob}, {"0A", scBlob},
       {"74657874", scText}, {"FF", scBlob}},
      {{"2", scInteger}, {"7", scInteger}, {"2.5", scReal}, {"plain", scText}, {"74657874", scText}, {"35", scInteger},
       {"302E35", scReal}, {"u", scText}},
      {{"3", scInteger}, {"-1", scInteger}, {std::nullopt, scNull}, {"", scText}, {"", scBlob}, {std::nullopt, scNull},
       {"", scText}, {"42", scInteger}},
  };
  auto reader = Reader("Table", "select * from vals order by id", "vals");
  reader->Open();
  for (const std::vector<TExpected>& row : expected) {
    ASSERT_TRUE(reader->HasNext());
    for (int i = 0; i < static_cast<int>(row.size()); ++i) {
      // RecNo in the trace names the failing row.
      SCOPED_TRACE("row " + std::to_string(reader->RecNo()) + ", column " + std::to_string(i));
      const TExpected& cell = row[static_cast<std::size_t>(i)];
      EXPECT_EQ(reader->StorageClass(i), cell.storage);
      EXPECT_EQ(reader->IsNull(i), !cell.text.has_value());
      // Value of a NULL cell must be the empty text.
      EXPECT_EQ(std::string(reader->Value(i)), cell.text.value_or(""));
    }
    reader->Next();
  }
  EXPECT_FALSE(reader->HasNext());
  reader->Close();

  // An expression has no declared type: each value in the form of its class.
  auto query = Reader("Query", "select coalesce(b, null) as any, u from vals order by id");
  // coalesce has no declared type, so 'text' from b comes out as text while the blob x'00FF' is
  // still hex.
  EXPECT_EQ(ReadLikeRecordLoop(*query), (TRows{{"00FF", "FF"}, {"text", "u"}, {"", "42"}}));
}

TEST_P(UniDBReaderTest, RealsReadBackToTheStoredNumber) {
  // The fixed seed gives the same 300 bit patterns on each run, which spread over many exponents
  // and mantissas.
  std::mt19937_64 random(20240131);
  std::vector<double> values = {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(), 5e-324, 0.1 + 0.2, 1e15, 1e16, 1e-5};
  for (int i = 0; i < 300; ++i) {
    std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // NaN and infinities are dropped: the check below compares with ==, and NaN never equals
    // itself.
    if (std::isfinite(d)) values.push_back(d);
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    Insert(static_cast<std::int64_t>(i), std::nullopt, values[i], std::nullopt, std::nullopt, std::nullopt,
           std::nullopt);
  auto reader = Reader("Query", "select r from vals order by id");
  const TRows rows = ReadLikeRecordLoop(*reader);
  ASSERT_EQ(rows.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(rows[i][0]);
    const std::string& text = *rows[i][0];
    // Parsing the text must give back exactly the stored double, so any rounding while formatting
    // fails the check.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), values[i]) << text;
    // The decimal separator must be a point, never a comma.
    EXPECT_EQ(text.find(','), std::string::npos);
  }
}

TEST_P(UniDBReaderTest, ColumnListAndQuery) {
  Insert(1, 11, 1.5, std::string("a"), std::nullopt, std::nullopt, std::nullopt);
  Insert(2, 22, std::nullopt, std::string("b\nc"), std::nullopt, std::nullopt, std::nullopt);
  // A table reader with a column list returns only t and i, in the order the SQL names them.
  auto columns = Reader("Table", "select t, i from [vals]", "vals");
  EXPECT_EQ(ReadLikeRecordLoop(*columns), (TRows{{"a", "11"}, {"b\nc", "22"}}));

  // The capture starts before Open, so the Open log line checked at the end is caught.
  TLogCapture log;
  auto query = Reader("Query", "select i as k, t || '!' as note from vals order by k desc;");
  query->Open();
  EXPECT_EQ(query->FieldCount(), 2);
  EXPECT_EQ(query->FieldName(0), "k");
  EXPECT_EQ(query->FieldName(1), "note");
  query->Close();
  // Fields exist only while the statement is open.
  EXPECT_EQ(query->FieldCount(), 0);
  // The closed reader opens again, and the descending order puts 22 first.
  EXPECT_EQ(ReadLikeRecordLoop(*query), (TRows{{"22", "b\nc!"}, {"11", "a!"}}));
  EXPECT_NE(log.Text().find("TUniDBReader.Open"), std::string::npos);
}

// A query runs several times while an export is prepared and run: one that
// writes would write each time, and statements after the first would run
// unseen. A query must be one statement that returns rows and only reads;
// anything else is refused before any of it runs.
TEST_P(UniDBReaderTest, QueriesOnlyRead) {
  Insert(1, 11, std::nullopt, std::string("a"), std::nullopt, std::nullopt, std::nullopt);
  Insert(2, 22, std::nullopt, std::string("b"), std::nullopt, std::nullopt, std::nullopt);
  const struct {
    const char* name;
    const char* sql;
    const char* message;
  } cases[] = {
      {"insert returning", "insert into vals (id, i) values (3, 33) returning id",
       "An export query may only read: \"insert into vals (id, i) values (3, 33) returning id\" can change the "
       "database."},
      {"update returning", "update vals set i = i + 1 returning i;",
       "An export query may only read: \"update vals set i = i + 1 returning i\" can change the database."},
      {"delete returning", "delete from vals returning *",
       "An export query may only read: \"delete from vals returning *\" can change the database."},
      {"a writing statement first", "create temp table pick (k);\ninsert into pick select i from vals;\nselect k from pick",
       "An export query may only read: \"create temp table pick (k)\" can change the database."},
      {"a statement after the rows", "select i from vals; drop table vals",
       "An export query must be a single statement: \"drop table vals\" follows \"select i from vals\"."},
      {"two reading statements", "select 1;\n-- and\nselect 2;",
       "An export query must be a single statement: \"-- and\nselect 2\" follows \"select 1\"."},
      {"a key after the rows", "select 1; PRAGMA rekey = 'new key'",
       "An export query must be a single statement: \"PRAGMA rekey = ******\" follows \"select 1\"."},
      {"no rows", "begin", "An export query must return rows: \"begin\" returns none."},
      // A pragma may act as it is prepared (SQLCipher rekeys then): only a
      // pragma known to read gets so far.
      {"a rekey", "PRAGMA rekey = 'new key'", "An export query may only read: \"PRAGMA rekey = ******\" can change the "
                                               "database."},
      {"a setting", "PRAGMA user_version = 7;", "An export query may only read: \"PRAGMA user_version = 7\" can "
                                                 "change the database."},
      {"attach", "attach ':memory:' as other", "An export query must return rows: \"attach ':memory:' as other\" returns none."},
  };
  // RETURNING came with SQLite 3.35; an older engine reads it as an error.
  const bool returning = sqlite3_libversion_number() >= 3035000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without RETURNING the engine fails with a syntax error instead of the refusal text, so those
    // cases are skipped.
    if (!returning && std::string_view(c.sql).find("returning") != std::string_view::npos) continue;
    auto reader = Reader("Query", c.sql);
    EXPECT_EQ(ErrorOf([&] { reader->Open(); }), c.message);
    // OpenFirst must refuse with the same text as Open.
    EXPECT_EQ(ErrorOf([&] { reader->OpenFirst(10); }), c.message);
    // A refused reader has no rows.
    EXPECT_FALSE(reader->HasNext());
  }
  // Nothing ran: the rows are as they were, no table was made or dropped,
  // no transaction is open and nothing was attached.
  auto check = Reader("Query", "select id, i from vals order by id");
  EXPECT_EQ(ReadLikeRecordLoop(*check), (TRows{{"1", "11"}, {"2", "22"}}));
  // "begin" succeeds only when no transaction is open, so the "begin" case must have left none.
  EXPECT_NO_THROW(connection_.ExecSQL("begin; commit;"));
  auto version = Reader("Query", "PRAGMA user_version");
  EXPECT_EQ(ReadLikeRecordLoop(*version), (TRows{{"0"}}));
  // The file still opens as it did (with its key when it has one).
  TUniConnection again;
  again.SetDatabase(connection_.Database());
  if (GetParam()) {
    again.SpecificOptions().SetValue("EncryptionKey", "reader key");
    again.SpecificOptions().SetValue("EncryptionAlgorithm", "aes128cbc");
  }
  EXPECT_NO_THROW(again.Connect());
  auto schemas = Reader("Query", "PRAGMA database_list");
  // The database list has no "other", so the attach never ran.
  for (const auto& row : ReadLikeRecordLoop(*schemas)) EXPECT_NE(row.at(1), "other");
  auto temp = Reader("Query", "select name from sqlite_temp_master");
  // No temporary table exists, so "create temp table pick" never ran.
  EXPECT_EQ(ReadLikeRecordLoop(*temp), TRows{});
}

// A query is not run a second time to be counted: its count is unknown and
// its rows are counted as they are read, whatever ends the statement.
TEST_P(UniDBReaderTest, QueriesAreCountedWhileRead) {
  // Seven rows with i from 1 to 7.
  for (int i = 1; i <= 7; ++i)
    Insert(i, i, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // Trailing semicolons, line comments, an unclosed block comment and a string literal must not
  // change the rows. "where i > 2" keeps 3 to 7, which is 5 rows, even with a semicolon inside the
  // comment.
  const struct {
    const char* sql;
    std::size_t count;
  } cases[] = {
      {"select i from vals", 7},
      {"select i from vals;", 7},
      {"select i from vals ; ;\n", 7},
      {"select i from vals -- all of them", 7},
      {"select i from vals where i > 2 -- the rest;\n", 5},
      {"select i from vals /* open comment", 7},
      {"-- leading comment\nselect i from vals where i <= 3; -- trailing", 3},
      {"select i from vals where ' pivot' <> t or t is null", 7},
      {"select i from vals where 0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto reader = Reader("Query", c.sql);
    reader->Open();
    // The count is -1 right after Open, before any row is read.
    EXPECT_EQ(reader->RecordCount(), -1);
    EXPECT_TRUE(reader->IsCountUnknown());
    reader->Close();
    // The rows are counted by reading them to the end.
    EXPECT_EQ(ReadLikeRecordLoop(*reader).size(), c.count);
  }
  // A table is counted before its first row.
  auto table = Reader("Table", "select * from [vals] -- all", "vals");
  table->Open();
  // A table's count of 7 is known as soon as Open returns, even with a trailing comment.
  EXPECT_EQ(table->RecordCount(), 7);
  EXPECT_FALSE(table->IsCountUnknown());
}

TEST_P(UniDBReaderTest, AnUnknownCountStillExportsEveryRow) {
  TLogCapture log;
  // A PRAGMA that only reads is a query; it could not even be counted inside
  // "select count(1) from (...)". Its count is unknown and no count runs.
  auto reader = Reader("Query", "PRAGMA table_info(vals)");
  reader->Open();
  EXPECT_EQ(reader->RecordCount(), -1);
  EXPECT_TRUE(reader->IsCountUnknown());
  // No count query was attempted, so nothing failed to be logged.
  EXPECT_EQ(log.Text().find("count query error"), std::string::npos);
  reader->Close();
  const TRows rows = ReadLikeRecordLoop(*reader);
  // table_info gives one row per column of vals, which is 8 rows. Its second column holds the
  // name, so row 2 shows "i".
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1][1], "i");

  // Through a column choice and a row window.
  const std::vector<std::string> columns = {"1"};
  TPartColumnDataReader chosen(reader.get(), &columns);
  EXPECT_EQ(ReadLikeRecordLoop(chosen).size(), 8u);
  // The window starts at record 2 and takes 3 rows: i, r and t.
  TPartRowDataReader window(&chosen, 3, 2);
  EXPECT_EQ(ReadLikeRecordLoop(window), (TRows{{"i"}, {"r"}, {"t"}}));
  // Starting at record 7 and asking for 100 rows gives only the 2 left, vb and u, even though the
  // count is unknown.
  TPartRowDataReader tail(&chosen, 100, 7);
  EXPECT_EQ(ReadLikeRecordLoop(tail), (TRows{{"vb"}, {"u"}}));
}

TEST_P(UniDBReaderTest, FailingStatements) {
  Insert(1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // The statement that should deliver the rows fails: the export must not
  // pass for an empty success.
  auto missing = Reader("Query", "select * from nosuch");
  // The engine's message is passed on unchanged.
  EXPECT_EQ(ErrorOf([&] { missing->Open(); }), "no such table: nosuch");
  auto before = Reader("Query", "insert into nosuch values (1);\nselect i from vals");
  // The failing first statement raises at Open, before the select could return rows.
  EXPECT_EQ(ErrorOf([&] { before->Open(); }), "no such table: nosuch");
  // A table whose statement fails at a later row raises then.
  auto table = Reader("Table", "select * from [nosuch]", "nosuch");
  // A table reader raises at Open too.
  EXPECT_EQ(ErrorOf([&] { table->Open(); }), "no such table: nosuch");

  // Nothing to run: no columns, no rows, a count of 0.
  for (const char* sql : {"", "  -- nothing\n", " ; ;"}) {
    auto none = Reader("Query", sql);
    none->Open();
    EXPECT_EQ(none->FieldCount(), 0);
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_FALSE(none->HasNext());
    none->Close();
  }
}

TEST_P(UniDBReaderTest, OpenFirstLimitsATableAndOpensAQuery) {
  for (int i = 1; i <= 25; ++i)
    Insert(i, i, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  auto table = Reader("Table", "select * from [vals]", "vals");
  // On a table, OpenFirst appends " limit 10" to the SQL, so the count is 10 of the 25 rows.
  table->OpenFirst(10);
  EXPECT_EQ(table->SQL(), "select * from [vals] limit 10");
  EXPECT_EQ(table->RecordCount(), 10);
  EXPECT_EQ(table->FieldCount(), 8);
  // An empty text means the sample opened.
  EXPECT_EQ(table->OpenFirstError(), "");
  table->Close();

  // A table that cannot be opened leaves an empty sample and its error.
  auto gone = Reader("Table", "select * from [gone]", "gone");
  // OpenFirst does not throw; the error is kept for OpenFirstError.
  gone->OpenFirst(10);
  EXPECT_EQ(gone->FieldCount(), 0);
  EXPECT_FALSE(gone->HasNext());
  EXPECT_EQ(gone->OpenFirstError(), "no such table: gone");

  // A query's sample reads only the rows it takes: no count.
  auto query = Reader("Query", "select i from vals");
  // A query's SQL stays as written, its count stays unknown, and it stands on record 1 with the
  // value "1".
  query->OpenFirst(10);
  EXPECT_EQ(query->SQL(), "select i from vals");
  EXPECT_EQ(query->RecordCount(), -1);
  EXPECT_EQ(query->RecNo(), 1);
  EXPECT_EQ(query->Value(0), "1");
}

TEST_P(UniDBReaderTest, Positioning) {
  for (int i = 1; i <= 6; ++i)
    Insert(i, i * 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  auto reader = Reader("Query", "select i from vals order by id");
  // RecNo is 0 before Open.
  EXPECT_EQ(reader->RecNo(), 0);
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(1); }), "Query is not active");
  reader->Open();
  EXPECT_EQ(reader->RecNo(), 1);
  reader->GotoIndex(1);
  EXPECT_EQ(reader->Value(0), "10");
  // i is ten times id, so record 5 holds 50.
  reader->GotoIndex(5);
  EXPECT_EQ(reader->RecNo(), 5);
  EXPECT_EQ(reader->Value(0), "50");
  EXPECT_EQ(reader->PositionText(), " Row 5");
  // Going past the 6 rows still sets RecNo to 9, but no row is current.
  reader->GotoIndex(9);
  EXPECT_EQ(reader->RecNo(), 9);
  EXPECT_FALSE(reader->HasNext());
  EXPECT_EQ(ErrorOf([&] { reader->Value(0); }), "TUniDBReader: no current row");
  // Once at the end, the reader cannot go back to an earlier record.
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(1); }), "Query is end");
  reader->Close();
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(1); }), "Query is not active");
  // The query has one column, so indexes 1 and -1 are both out of range.
  reader->Open();
  EXPECT_EQ(ErrorOf([&] { reader->Value(1); }), "Field index out of range: 1");
  EXPECT_EQ(ErrorOf([&] { reader->FieldName(-1); }), "Field index out of range: -1");
}

TEST_P(UniDBReaderTest, FetchRows) {
  auto reader = Reader("Query", "select 1");
  // The default is 50. Both 0 and 65536 fall outside 1..65535 and throw.
  EXPECT_EQ(reader->GetFetchRows(), 50);
  reader->SetFetchRows(200);
  EXPECT_EQ(reader->GetFetchRows(), 200);
  EXPECT_EQ(ErrorOf([&] { reader->SetFetchRows(0); }), "FetchRows must be 1..65535");
  EXPECT_EQ(ErrorOf([&] { reader->SetFetchRows(65536); }), "FetchRows must be 1..65535");
  reader->Open();  // every Open starts a fresh query
  // The 200 set earlier does not survive Open.
  EXPECT_EQ(reader->GetFetchRows(), 50);
}

// Runs each fixture test twice, named Plain and Encrypted after the parameter.
INSTANTIATE_TEST_SUITE_P(Files, UniDBReaderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

TEST(UniDBReader, WithoutAnOpenConnection) {
  RegisterSqliteDBClasses();
  TUniDBReader unbound;
  unbound.SetSQL("select 1");
  // With no connection at all and with a connection that is not open, Open fails with two
  // different messages.
  EXPECT_EQ(ErrorOf([&] { unbound.Open(); }), "The script has no connection");
  TUniConnection closed;
  unbound.SetConnection(&closed);
  EXPECT_EQ(ErrorOf([&] { unbound.Open(); }), "The connection is not open");
  EXPECT_FALSE(unbound.HasNext());
  // After a failed Open the count is 0, not -1.
  EXPECT_EQ(unbound.RecordCount(), 0);
}

TEST(UniDBReader, DescriptionsAndBadFileNames) {
  const std::string documents = std::string(std::getenv("XDG_DOCUMENTS_DIR"));
  // Removing the directory first lets the is_directory check prove that BadFileName creates it.
  std::filesystem::remove_all(documents + "/Quillbarrow");
  const struct {
    const char* kind;
    const char* schema;
    const char* table;
    const char* sql;
    const char* desc;
    const char* badFile;
  } cases[] = {
      {"Table", "main", "Orders", "select * from [main].[Orders]", "From Table: main.Orders", "orders_bad.csv"},
      {"Table", "", "Order Items", "select * from [Order Items]", "From Table: Order Items", "order items_bad.csv"},
      {"Table", "", "../../Up/Out", "select 1", "From Table: ../../Up/Out", ".._.._up_out_bad.csv"},
      {"Query", "", "", "select 1 -- q", "From Query: select 1 -- q", "_bad.csv"},
  };
  for (const auto& c : cases) {
    TUniDBReader reader;
    reader.SetSourceKind(c.kind);
    reader.SetSchema(c.schema);
    reader.SetTable(c.table);
    reader.SetSQL(c.sql);
    EXPECT_EQ(reader.GetDesc(), c.desc);
    EXPECT_EQ(reader.BadFileName(), documents + "/Quillbarrow/" + c.badFile);
    EXPECT_TRUE(std::filesystem::is_directory(documents + "/Quillbarrow"));
    // The class line and the description are joined by CR LF.
    EXPECT_EQ(reader.DescribeReader(), std::string("DataReader class TUniDBReader\r\n Desc: ") + c.desc);
  }
}

// A declared type decides the field type even against the value's type: "int" with text gives
// ftLargeint. Matching ignores case, sizes and the space before them. With no declared type the
// value type decides, and a NULL value gives ftWideString.
TEST(UniDBReader, FieldTypesOfDeclaredTypes) {
  const struct {
    const char* declared;
    TValueType value;
    TFieldType expected;
  } cases[] = {
      {"INTEGER", TValueType::vtNull, ftLargeint},     {"int", TValueType::vtText, ftLargeint},
      {"SMALLINT", TValueType::vtNull, ftSmallint},    {"TINYINT", TValueType::vtNull, ftShortint},
      {"VARCHAR(20)", TValueType::vtNull, ftWideString}, {"nchar(3)", TValueType::vtNull, ftWideString},
      {"TEXT", TValueType::vtNull, ftWideMemo},        {"CLOB", TValueType::vtNull, ftWideMemo},
      {"REAL", TValueType::vtNull, ftFloat},           {"double precision", TValueType::vtNull, ftFloat},
      {"DECIMAL(10,2)", TValueType::vtNull, ftFloat},  {"NUMERIC", TValueType::vtNull, ftFloat},
      {"BLOB", TValueType::vtNull, ftBlob},            {"binary(16)", TValueType::vtNull, ftBytes},
      {"VARBINARY (8)", TValueType::vtNull, ftVarBytes}, {"DATE", TValueType::vtNull, ftDate},
      {"DATETIME", TValueType::vtNull, ftDateTime},    {"TIMESTAMP", TValueType::vtNull, ftDateTime},
      {"TIME", TValueType::vtNull, ftTime},            {"BOOLEAN", TValueType::vtNull, ftBoolean},
      {"", TValueType::vtInteger, ftLargeint},         {"", TValueType::vtFloat, ftFloat},
      {"", TValueType::vtText, ftWideMemo},            {"", TValueType::vtBlob, ftBlob},
      {"", TValueType::vtNull, ftWideString},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FieldTypeName(UniFieldType(c.declared, c.value)), FieldTypeName(c.expected)) << c.declared;
}

}  // namespace
}  // namespace qb
