/*
 * Exports sessions of each source and destination kind from the in-memory database and checks the
 * written files byte for byte or row by row through a Python CSV reader. The tricky table supplies
 * values that strain delimiting and quoting, and two helpers build expected row lists by adding a
 * header or concatenating. Table-driven cases cover the five session kinds, three delimited
 * formats and the row window set by SkipRows and LoadRows. Other tests cover a failing row count
 * and a column mismatch that must fail before anything is written. Each case loads a session from
 * key=value text plus shared options, runs it, then compares totals, status words and file
 * contents.
 */
#include <gtest/gtest.h>

#include "engine/DataConverter.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

using test::TEngineTestEnv;
using test::TLinesOutputer;
using test::TMemoryTable;

// Values a delimited file must carry through: delimiters, quotes, line
// breaks, tabs, blanks, non-ASCII text, the empty text and NULL.
TMemoryTable TrickyTable() {
  // Column names and field types come first, and both remaining members are left empty.
  TMemoryTable table{{"id", "note", "amount"}, {ftLargeint, ftWideString, ftFloat}, {}, {}};
  // std::nullopt stands for NULL, kept apart from the empty text in row 6. Row 4 mixes CRLF, LF
  // and a bare CR.
  table.Rows = {
      {"1", "plain", "2.5"},
      {"2", "a,b;c|d", "-0.125"},
      {"3", "say \"hi\"", "1e+20"},
      {"4", "two\r\nlines\nand\rmore", "0"},
      {"5", "tab\there", std::nullopt},
      {"6", "", "3"},
      {"7", std::nullopt, "4"},
      {"8", "  blanks around  ", "5"},
      {"9", "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", "6"},
  };
  return table;
}

std::vector<std::vector<std::string>> WithHeader(std::vector<std::string> header,
                                                 std::vector<std::vector<std::string>> rows) {
  // The header becomes row 0, ahead of the data rows.
  rows.insert(rows.begin(), std::move(header));
  return rows;
}

std::vector<std::vector<std::string>> Concat(std::vector<std::vector<std::string>> a,
                                             const std::vector<std::vector<std::string>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// DestReplaceCRLF=0 keeps line breaks inside values, so they must survive inside quotes. The BOM
// encoding is checked byte by byte below.
const char* kCsvOptions = "DestDelimiter=,\nDestQuotedBy=\"\nDestReplaceCRLF=0\nEncoding=UTF-8 + BOM\n";

TEST(Export, EveryKindOfSessionReadsBackWithPythonCsv) {
  TEngineTestEnv env;
  env.Database.Tables["orders"] = TrickyTable();
  env.Database.Tables["archive"] = test::NumberedTable(3);
  env.Database.Tables["archive"].Columns = {"id", "note"};
  env.Database.Tables["customers"] = test::NumberedTable(4);
  env.Database.Queries["select id, note from orders where id > 2"] = TrickyTable();
  auto& query = env.Database.Queries["select id, note from orders where id > 2"];
  query.Columns = {"id", "note"};
  query.Types = {ftLargeint, ftWideString};
  // The query result is orders without its first two rows (ids 3 to 9, 7 rows) and without the
  // amount column.
  query.Rows.erase(query.Rows.begin(), query.Rows.begin() + 2);
  for (auto& row : query.Rows) row.pop_back();

  const auto tricky = test::TextRows(env.Database.Tables["orders"]);
  std::vector<std::vector<std::string>> archiveInto2 = test::TextRows(env.Database.Tables["archive"]);
  for (auto& row : archiveInto2) row.push_back("");
  std::vector<std::vector<std::string>> ordersFirstTwo;
  // In the shared file, orders contributes only its first two columns, matching Columns=1|2 and
  // MapColumns=1.
  for (const auto& row : tricky) ordersFirstTwo.push_back({row[0], row[1]});

  const std::string out = env.Dir.Path();
  struct Case {
    const char* name;
    const char* fileName;
    std::string lines;
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> files;
    std::int64_t total;
  } cases[] = {
      {"one table into one file", "t.uld",
       "SourceType=Table\nDestType=Csv\nSourceTable=orders\nDestHeader=1\nDestFile=" + out + "/orders.csv\n",
       {{out + "/orders.csv", WithHeader({"id", "note", "amount"}, tricky)}}, 9},
      {"a query into one file", "q.ulq",
       "SourceType=Query\nDestType=Csv\nSql=select id, note from orders where id > 2;\nDestFile=" + out + "/q.csv\n",
       {{out + "/q.csv", test::TextRows(query)}}, 7},
      {"a chosen column subset of a query", "q2.ulq",
       "SourceType=Query\nDestType=Csv\nSql=select id, note from orders where id > 2\nColumns=2\n"
       "SelectedColumnNames=note\nDestFile=" + out + "/q2.csv\n",
       {{out + "/q2.csv", [&] {
           std::vector<std::vector<std::string>> rows;
           for (const auto& row : test::TextRows(query)) rows.push_back({row[1]});
           return rows;
         }()}},
       7},
      {"several tables into one file", "s.uls",
       "SourceType=TableSet\nDestType=Csv\nSelectedItems=archive,orders\nColumns=1|2\nMapColumns=1\nDestFile=" + out +
           "/all.csv\n",
       {{out + "/all.csv", Concat(test::TextRows(env.Database.Tables["archive"]), ordersFirstTwo)}}, 12},
      {"several tables into one file each", "a.ula",
       "SourceType=TableSet\nDestType=CsvSet\nSelectedItems=orders,customers\nDestFolder=" + out + "/set\n",
       {{out + "/set/orders.csv", tricky},
        {out + "/set/customers.csv", test::TextRows(env.Database.Tables["customers"])}},
       13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = env.LoadSession(c.fileName, c.lines + kCsvOptions);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    ASSERT_TRUE(env.Run(*session, outputer, &executor));
    for (const std::string& line : outputer.Lines) SCOPED_TRACE(line);
    EXPECT_EQ(executor->TotalConverted(), c.total);
    for (const std::string& status : executor->ItemStatusWords()) EXPECT_EQ(status, "Success");
    EXPECT_TRUE(outputer.Has("Total Convert Records: " + std::to_string(c.total)));
    for (const auto& [path, rows] : c.files) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(test::FileExists(path));
      // Encoding=UTF-8 + BOM puts the three UTF-8 byte-order-mark bytes first.
      EXPECT_EQ(test::ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
      EXPECT_EQ(test::CompareWithPythonCsv(path, rows), "");
      // The comparison does see a missing row.
      EXPECT_NE(test::CompareWithPythonCsv(path, {rows.begin(), rows.end() - 1}), "");
    }
  }
}

TEST(Export, DelimitedFormatsAreExact) {
  TEngineTestEnv env;
  TMemoryTable table{{"id", "text"}, {ftLargeint, ftWideString}, {}, {}};
  // The rows hold a quote, a comma with CRLF, NULL and the empty text.
  table.Rows = {{"1", "a\"b"}, {"22", "x,y\r\nz"}, {"-3", std::nullopt}, {"4", ""}};
  env.Database.Tables["t"] = table;
  struct Case {
    const char* name;
    const char* type;
    const char* options;
    const char* expected;
  } cases[] = {
      {"txt with bars, header, numbers bare", "Txt",
       "DestDelimiter=|\nDestQuotedBy=\"\nDestHeader=1\nDestQuotedNumber=0\n",
       "\"id\"|\"text\"\r\n1|\"a\"\"b\"\r\n22|\"x,y z\"\r\n-3|\"\"\r\n4|\"\"\r\n"},
      {"csv quoted, no header", "Csv", "DestDelimiter=,\nDestQuotedBy=\"\n",
       "\"1\",\"a\"\"b\"\r\n\"22\",\"x,y z\"\r\n\"-3\",\"\"\r\n\"4\",\"\"\r\n"},
      {"tsv without quotes, trailing delimiter", "Tsv", "DestDelimiter=TAB\nDestQuotedBy=None\nDestTrailing=1\n",
       "1\ta\"b\t\r\n22\tx,y z\t\r\n-3\t\t\r\n4\t\t\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = env.File(std::string("t.") + c.type);
    auto session = env.LoadSession("t.uld", std::string("SourceType=Table\nDestType=") + c.type +
                                                "\nSourceTable=t\nEncoding=UTF-8\nDestFile=" + path + "\n" + c.options);
    TLinesOutputer outputer;
    ASSERT_TRUE(env.Run(*session, outputer));
    EXPECT_EQ(test::ReadFile(path), c.expected);
    EXPECT_TRUE(outputer.Has("4 records    Elapsed: 00:00:00")) << test::ReadFile(path);
  }
}

TEST(Export, RowWindowExportsExactlyTheRowsAskedFor) {
  struct Case {
    const char* name;
    int rows;
    long long skip;
    long long load;
    std::optional<std::int64_t> forcedCount;
    std::vector<std::string> ids;
  } cases[] = {
      {"rows 3 to 5 of 10", 10, 2, 3, {}, {"3", "4", "5"}},
      {"from the first row", 10, 0, 2, {}, {"1", "2"}},
      {"window reaching past the end", 10, 8, 5, {}, {"9", "10"}},
      {"skip beyond the end gives nothing", 10, 20, 3, {}, {}},
      {"whole source when the window is larger", 3, 0, 100, {}, {"1", "2", "3"}},
      {"a negative skip skips nothing", 4, -2, 10, {}, {"1", "2", "3", "4"}},
      {"a negative skip with a short window", 4, -3, 2, {}, {"1", "2"}},
      {"a negative row count loads nothing", 4, 1, -1, {}, {}},
  };
  // Rows are 1-based ids. For example, skip 2 and load 3 of 10 give ids 3, 4 and 5. A negative
  // skip counts as 0, a negative load gives no rows, and a window past the end stops at the last
  // row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineTestEnv env;
    env.Database.Tables["n"] = test::NumberedTable(c.rows);
    if (c.forcedCount) env.Database.Tables["n"].ForcedCount = c.forcedCount;
    const std::string path = env.File("n.csv");
    auto session = env.LoadSession("n.uld", "SourceType=Table\nDestType=Csv\nSourceTable=n\nDestFile=" + path +
                                                "\nLoadRowsType=Part\nSkipRows=" + std::to_string(c.skip) +
                                                "\nLoadRows=" + std::to_string(c.load) + "\n" + kCsvOptions);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    ASSERT_TRUE(env.Run(*session, outputer, &executor));
    std::vector<std::vector<std::string>> expected;
    for (const std::string& id : c.ids) expected.push_back({id, "name" + id});
    EXPECT_EQ(test::CompareWithPythonCsv(path, expected), "");
    // Skipped rows are not counted: ConvertedRows equals the number of ids written.
    EXPECT_EQ(executor->Converter().Status().ConvertedRows, static_cast<std::int64_t>(c.ids.size()));
    ASSERT_EQ(executor->ItemStatusWords().size(), 1u);
    EXPECT_EQ(executor->ItemStatusWords()[0], "Success");
  }
}

TEST(Export, AFailedRowCountStillExportsEveryRow) {
  {
    TEngineTestEnv env;
    env.Database.Tables["n"] = test::NumberedTable(5);
    // ForcedCount -1 makes the row count fail, yet all 5 rows are still written and counted.
    env.Database.Tables["n"].ForcedCount = -1;
    const std::string path = env.File("n.csv");
    auto session = env.LoadSession("n.uld", "SourceType=Table\nDestType=Csv\nSourceTable=n\nDestFile=" + path + "\n" + kCsvOptions);
    TLinesOutputer outputer;
    TConvertSessionExecutor* executor = nullptr;
    ASSERT_TRUE(env.Run(*session, outputer, &executor));
    EXPECT_EQ(executor->TotalConverted(), 5);
    EXPECT_EQ(test::CompareWithPythonCsv(path, test::TextRows(env.Database.Tables["n"])), "");
  }
}

TEST(Export, MoreColumnsReadThanWrittenFailsBeforeAnyRecord) {
  TEngineTestEnv env;
  TMemoryTable table{{"a", "b", "c", "d", "e"}, {ftWideString, ftWideString, ftWideString, ftWideString, ftWideString}, {}, {}};
  for (int i = 0; i < 3; ++i) table.Rows.push_back({"1", "2", "3", "4", "5"});
  env.Database.Tables["five"] = table;
  const std::string path = env.File("five.csv");
  auto session = env.LoadSession("f.uld", "SourceType=Table\nDestType=Csv\nSourceTable=five\nDestFile=" + path +
                                              "\nFields=a###|b###|c###|d###\n" + kCsvOptions);
  TLinesOutputer outputer;
  TConvertSessionExecutor* executor = nullptr;
  ASSERT_TRUE(env.Run(*session, outputer, &executor));
  EXPECT_EQ(executor->ItemStatusWords(), (std::vector<std::string>{"Failed"}));
  EXPECT_TRUE(outputer.Has("Convert Failed"));
  EXPECT_TRUE(outputer.Has("ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"));
  EXPECT_TRUE(outputer.Has("ReadColumnCount: 5 > WriteColumnCount: 4, SourceOptions.SelectedColumnCount: 5, "
                           "SourceOptions.OriginColumnCount: 5. "));
  EXPECT_FALSE(test::FileExists(path));
}

}  // namespace
}  // namespace qb
