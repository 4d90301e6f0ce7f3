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
  if (!unknown && total > 0) reader.GotoIndex(1);
  while (reader.HasNext() && (unknown || total >= reader.RecNo())) {
    std::vector<TCell> row;
    for (int i = 0; i < reader.FieldCount(); ++i) {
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
  reader.Close();
  return rows;
}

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
    q.SetSQL("insert into vals values (?, ?, ?, ?, ?, ?, ?, null)");
    q.SetParam(1, id);
    if (i) q.SetParam(2, *i); else q.SetParam(2, nullptr);
    if (r) q.SetParam(3, *r); else q.SetParam(3, nullptr);
    if (t) q.SetParam(4, std::string_view(*t)); else q.SetParam(4, nullptr);
    if (b) q.SetParamBlob(5, *b); else q.SetParam(5, nullptr);
    if (bin) q.SetParamBlob(6, *bin); else q.SetParam(6, nullptr);
    if (vb) q.SetParamBlob(7, *vb); else q.SetParam(7, nullptr);
    q.ExecSQL();
  }

  std::unique_ptr<TUniDBReader> Reader(const std::string& kind, const std::string& sql, const std::string& table = "") {
    auto reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(&connection_);
    reader->SetSourceKind(kind);
    reader->SetSQL(sql);
    reader->SetTable(table);
    return reader;
  }

  TTempDir dir_;
  TUniConnection connection_;
};

TEST_P(UniDBReaderTest, TableValuesAsText) {
  const std::string zeros("a\0b\0", 4);
  Insert(1, 0, 0.1, std::string("line1\r\nline2\nline3\rend"), zeros, std::string("\x01\xAB", 2),
         std::string("\x00\xFF\x10", 3));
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

  auto reader = Reader("Table", "select * from [vals]", "vals");
  const TRows rows = ReadLikeRecordLoop(*reader);
  const TCell null;
  const TRows expected = {
      {"1", "0", "0.1", "line1\r\nline2\nline3\rend", zeros, "01AB", "00FF10", null},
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

TEST_P(UniDBReaderTest, RealsReadBackToTheStoredNumber) {
  std::mt19937_64 random(20240131);
  std::vector<double> values = {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(), 5e-324, 0.1 + 0.2, 1e15, 1e16, 1e-5};
  for (int i = 0; i < 300; ++i) {
    std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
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
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), values[i]) << text;
    EXPECT_EQ(text.find(','), std::string::npos);
  }
}

TEST_P(UniDBReaderTest, ColumnListAndMultiStatementQuery) {
  Insert(1, 11, 1.5, std::string("a"), std::nullopt, std::nullopt, std::nullopt);
  Insert(2, 22, std::nullopt, std::string("b\nc"), std::nullopt, std::nullopt, std::nullopt);
  auto columns = Reader("Table", "select t, i from [vals]", "vals");
  EXPECT_EQ(ReadLikeRecordLoop(*columns), (TRows{{"a", "11"}, {"b\nc", "22"}}));

  auto script = Reader("Query",
                       "create temp table pick (k INTEGER, note TEXT);\n"
                       "insert into pick select i, t || '!' from vals;\n"
                       "insert into pick values (3, null);\n"
                       "select k, note from pick order by k;");
  TLogCapture log;
  script->Open();
  EXPECT_EQ(script->FieldCount(), 2);
  EXPECT_EQ(script->FieldName(0), "k");
  EXPECT_EQ(script->FieldName(1), "note");
  EXPECT_EQ(script->RecordCount(), 3);
  script->Close();
  EXPECT_EQ(script->RecordCount(), 0);
  EXPECT_EQ(script->FieldCount(), 0);
  connection_.ExecSQL("drop table temp.pick");
  EXPECT_EQ(ReadLikeRecordLoop(*script), (TRows{{"3", TCell()}, {"11", "a!"}, {"22", "b\nc!"}}));
  EXPECT_NE(log.Text().find("TUniDBReader.Open"), std::string::npos);
}

TEST_P(UniDBReaderTest, CountsQueriesEndingInSemicolonsAndComments) {
  for (int i = 1; i <= 7; ++i)
    Insert(i, i, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  const struct {
    const char* sql;
    std::int64_t count;
  } cases[] = {
      {"select i from vals", 7},
      {"select i from vals;", 7},
      {"select i from vals ; ;\n", 7},
      {"select i from vals -- all of them", 7},
      {"select i from vals where i > 2 -- the rest;\n", 5},
      {"select i from vals /* open comment", 7},
      {"-- leading comment\nselect i from vals where i <= 3; -- trailing", 3},
      // " pivot" in the text leaves the row count intact.
      {"select i from vals where ' pivot' <> t or t is null", 7},
      {"select i from vals where 0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto reader = Reader("Query", c.sql);
    reader->Open();
    EXPECT_EQ(reader->RecordCount(), c.count);
    EXPECT_FALSE(reader->IsCountUnknown());
    reader->Close();
    EXPECT_EQ(ReadLikeRecordLoop(*reader).size(), static_cast<std::size_t>(c.count));
  }
}

TEST_P(UniDBReaderTest, AFailedCountStillExportsEveryRow) {
  TLogCapture log;
  // A PRAGMA delivers rows but cannot stand inside "select count(1) from (...)".
  auto reader = Reader("Query", "PRAGMA table_info(vals)");
  reader->Open();
  EXPECT_EQ(reader->RecordCount(), -1);
  EXPECT_TRUE(reader->IsCountUnknown());
  EXPECT_NE(log.Text().find("count query error: select count(1) from (PRAGMA table_info(vals)"), std::string::npos);
  reader->Close();
  const TRows rows = ReadLikeRecordLoop(*reader);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1][1], "i");

  // Through a column choice and a row window.
  const std::vector<std::string> columns = {"1"};
  TPartColumnDataReader chosen(reader.get(), &columns);
  EXPECT_EQ(ReadLikeRecordLoop(chosen).size(), 8u);
  TPartRowDataReader window(&chosen, 3, 2);
  EXPECT_EQ(ReadLikeRecordLoop(window), (TRows{{"i"}, {"r"}, {"t"}}));
  TPartRowDataReader tail(&chosen, 100, 7);
  EXPECT_EQ(ReadLikeRecordLoop(tail), (TRows{{"vb"}, {"u"}}));
}

TEST_P(UniDBReaderTest, FailingStatements) {
  Insert(1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // The statement that should deliver the rows fails: the export must not
  // pass for an empty success.
  auto missing = Reader("Query", "select * from nosuch");
  EXPECT_EQ(ErrorOf([&] { missing->Open(); }), "no such table: nosuch");

  // A failing statement before the rows is logged and the script goes on.
  TLogCapture log;
  auto script = Reader("Query", "insert into nosuch values (1);\nselect i from vals");
  EXPECT_EQ(ReadLikeRecordLoop(*script), (TRows{{"1"}}));
  EXPECT_NE(log.Text().find("Script Error: insert into nosuch values (1)\r\nno such table: nosuch"),
            std::string::npos)
      << log.Text();

  // Nothing that returns rows: no columns, no rows, a count of 0.
  for (const char* sql : {"", "  -- nothing\n", "update vals set i = i"}) {
    auto none = Reader("Query", sql);
    none->Open();
    EXPECT_EQ(none->FieldCount(), 0);
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_FALSE(none->HasNext());
    none->Close();
  }
}

TEST_P(UniDBReaderTest, OpenFirstLimitsATableAndReadsAQueryWhole) {
  for (int i = 1; i <= 25; ++i)
    Insert(i, i, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  auto table = Reader("Table", "select * from [vals]", "vals");
  table->OpenFirst(10);
  EXPECT_EQ(table->SQL(), "select * from [vals] limit 10");
  EXPECT_EQ(table->RecordCount(), 10);
  EXPECT_EQ(table->FieldCount(), 8);
  EXPECT_EQ(table->OpenFirstError(), "");
  table->Close();

  // A table that cannot be opened leaves an empty sample and its error.
  auto gone = Reader("Table", "select * from [gone]", "gone");
  gone->OpenFirst(10);
  EXPECT_EQ(gone->FieldCount(), 0);
  EXPECT_FALSE(gone->HasNext());
  EXPECT_EQ(gone->OpenFirstError(), "no such table: gone");

  auto query = Reader("Query", "select i from vals");
  query->OpenFirst(10);
  EXPECT_EQ(query->SQL(), "select i from vals");
  EXPECT_EQ(query->RecordCount(), 25);
  EXPECT_EQ(query->RecNo(), 1);
}

TEST_P(UniDBReaderTest, Positioning) {
  for (int i = 1; i <= 6; ++i)
    Insert(i, i * 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  auto reader = Reader("Query", "select i from vals order by id");
  EXPECT_EQ(reader->RecNo(), 0);
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(1); }), "Query is not active");
  reader->Open();
  EXPECT_EQ(reader->RecNo(), 1);
  reader->GotoIndex(1);
  EXPECT_EQ(reader->Value(0), "10");
  reader->GotoIndex(5);
  EXPECT_EQ(reader->RecNo(), 5);
  EXPECT_EQ(reader->Value(0), "50");
  EXPECT_EQ(reader->PositionText(), " Row 5");
  reader->GotoIndex(9);
  EXPECT_EQ(reader->RecNo(), 9);
  EXPECT_FALSE(reader->HasNext());
  EXPECT_EQ(ErrorOf([&] { reader->Value(0); }), "TUniDBReader: no current row");
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(1); }), "Query is end");
  reader->Close();
  EXPECT_EQ(ErrorOf([&] { reader->GotoIndex(1); }), "Query is not active");
  reader->Open();
  EXPECT_EQ(ErrorOf([&] { reader->Value(1); }), "Field index out of range: 1");
  EXPECT_EQ(ErrorOf([&] { reader->FieldName(-1); }), "Field index out of range: -1");
}

TEST_P(UniDBReaderTest, FetchRows) {
  auto reader = Reader("Query", "select 1");
  EXPECT_EQ(reader->GetFetchRows(), 50);
  reader->SetFetchRows(200);
  EXPECT_EQ(reader->GetFetchRows(), 200);
  EXPECT_EQ(ErrorOf([&] { reader->SetFetchRows(0); }), "FetchRows must be 1..65535");
  EXPECT_EQ(ErrorOf([&] { reader->SetFetchRows(65536); }), "FetchRows must be 1..65535");
  reader->Open();  // every Open starts a fresh query
  EXPECT_EQ(reader->GetFetchRows(), 50);
}

INSTANTIATE_TEST_SUITE_P(Files, UniDBReaderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

TEST(UniDBReader, WithoutAnOpenConnection) {
  RegisterSqliteDBClasses();
  TUniDBReader unbound;
  unbound.SetSQL("select 1");
  EXPECT_EQ(ErrorOf([&] { unbound.Open(); }), "The script has no connection");
  TUniConnection closed;
  unbound.SetConnection(&closed);
  EXPECT_EQ(ErrorOf([&] { unbound.Open(); }), "The connection is not open");
  EXPECT_FALSE(unbound.HasNext());
  EXPECT_EQ(unbound.RecordCount(), 0);
}

TEST(UniDBReader, DescriptionsAndBadFileNames) {
  const std::string documents = std::string(std::getenv("XDG_DOCUMENTS_DIR"));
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
    EXPECT_EQ(reader.DescribeReader(), std::string("DataReader class TUniDBReader\r\n Desc: ") + c.desc);
  }
}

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
