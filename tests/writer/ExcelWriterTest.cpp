/*
 * Exercises the Excel export writer end to end for both workbook kinds, along with the program's
 * own workbook readers. A typical test configures a TDirectExcelWriter with SetUpWriter and feeds
 * it rows, either through WriteRows or record by record: BeforeWork, then NewRecord, SetValue and
 * Write for each record, then AfterWork. It then reads the file back with openpyxl or xlrd through
 * CompareWorkbook, with short Python scripts, or with OpenWorkbookFile and TNativeExcelObject.
 * Several tests run writers one after another on one path, so each run starts from the file the
 * previous run left. Record, XlsStream and CompoundDocument assemble Excel 97 files byte by byte
 * as damaged input, and MakeExistingWorkbook and MakeForeignXls build workbooks the writer did not
 * make.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/common/TestEnv.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "base/SessionFile.h"
#include "tests/writer/ExcelTestUtil.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/ExcelExportOptions.h"
#include "writer/ExcelWriter.h"
#include "writer/NativeExcelObject.h"
#include "writer/OoxmlText.h"
#include "writer/Workbook.h"
#include "writer/XlsxParts.h"
#include "writer/XlsxWorkbook.h"

namespace qb {
namespace {

using test::CompareWorkbook;
using test::ReadFile;
using test::TExpectedCell;
using test::TTempDir;
using test::TValueRow;
using test::WriteRows;

namespace fs = std::filesystem;

// A source of three columns: an integer, a real and a text.
struct TSource {
  // The three typed fields every test writer is initialised from. A value that does not read as a
  // number, such as "abc" in the integer column, is still written, as text.
  TTableStruct Struct;
  TSource() {
    Struct.SetSelectedNames({"id", "amount", "note"});
    Struct.FieldTypes().Set("id", ftInteger);
    Struct.FieldTypes().Set("amount", ftFloat);
    Struct.FieldTypes().Set("note", ftString);
  }
};

// Prepares a writer for a whole export: file, sheet, record limit, save type "Replace", and the
// source structure last. The limit counts sheet rows including the header, so 3 gives two records
// per sheet and the default 65536 gives 65535. A limit of 0 lets the writer take the maximum of
// its workbook kind, 1048576 for Excel 2007 and 65536 for Excel 97. Tests that need another save
// type set it afterwards.
void SetUpWriter(TDirectExcelWriter& writer, TTableStruct& source, const std::string& path,
                 const std::string& sheet, int limit = 65536) {
  writer.SetFileName(path);
  writer.SetSheetName(sheet);
  writer.SetRecordLimit(limit);
  writer.SetSaveType("Replace");
  writer.InitBySourceTableStruct(source);
}

// Builds the header row a writer puts first on each sheet: row 0, one text cell per field name, in
// field order.
std::vector<TExpectedCell> HeaderCells(const std::string& sheet, const std::vector<std::string>& names) {
  std::vector<TExpectedCell> cells;
  for (std::size_t i = 0; i < names.size(); ++i) cells.push_back({sheet, 0, static_cast<int>(i), false, names[i]});
  return cells;
}

// Each parameterized test below runs once per workbook kind.
const char* const kExtensions[] = {".xlsx", ".xls"};

class ExcelFileTest : public ::testing::TestWithParam<const char*> {};

// Every value lands in its cell, numbers as numbers, texts exactly.
TEST_P(ExcelFileTest, HoldsEveryValueInItsCellWithItsType) {
  TTempDir dir;
  TSource source;
  // The workbook kind follows the extension that GetParam supplies.
  const std::string path = dir.File(std::string("values") + GetParam());
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "orders");
  struct TCase {
    TValueRow Row;
    std::vector<std::optional<std::pair<bool, std::string>>> Cells;  // expected per column
  };
  using P = std::pair<bool, std::string>;
  // Each row probes a conversion rule. "1e3" becomes the number 1000, "-0" reads back as 0 and " 7
  // " is trimmed to 7. "abc" and the 20-digit "12345678901234567890" do not convert, so they stay
  // texts even in numeric columns. Texts must keep markup characters, tabs, line breaks, control
  // bytes, outer spaces and four-byte characters, and a literal _x0041_ must not be taken for an
  // escape.
  const std::vector<TCase> cases = {
      {{"42", "-3.5", "plain"}, {P{true, "42"}, P{true, "-3.5"}, P{false, "plain"}}},
      {{"1e3", "0.1", "&<>\"' markup"}, {P{true, "1000"}, P{true, "0.1"}, P{false, "&<>\"' markup"}}},
      {{std::nullopt, "", ""}, {std::nullopt, std::nullopt, std::nullopt}},
      {{"abc", "12345678901234567890", "tab\there\nline"},
       {P{false, "abc"}, P{false, "12345678901234567890"}, P{false, "tab\there\nline"}}},
      {{"-0", "9007199254740992", "cr\r\nlf \x01\x02\x1f ctl"},
       {P{true, "0"}, P{true, "9007199254740992"}, P{false, "cr\r\nlf \x01\x02\x1f ctl"}}},
      {{" 7 ", "2.5e-300", "_x0041_ stays literal, _x00zz_ too"},
       {P{true, "7"}, P{true, "2.5e-300"}, P{false, "_x0041_ stays literal, _x00zz_ too"}}},
      {{"8", "1.25", "  leading and trailing  "}, {P{true, "8"}, P{true, "1.25"}, P{false, "  leading and trailing  "}}},
      {{"9", "3", "non-ASCII \xc3\xbc \xe4\xb8\xad \xf0\x9f\x98\x80"},
       {P{true, "9"}, P{true, "3"}, P{false, "non-ASCII \xc3\xbc \xe4\xb8\xad \xf0\x9f\x98\x80"}}},
  };
  std::vector<TValueRow> rows;
  std::vector<TExpectedCell> expected = HeaderCells("orders", {"id", "amount", "note"});
  // Data row r sits on sheet row r + 1, below the header.
  for (std::size_t r = 0; r < cases.size(); ++r) {
    rows.push_back(cases[r].Row);
    // A null value and an empty text both expect no cell here; the comparer also accepts an empty
    // text cell in their place.
    for (std::size_t c = 0; c < cases[r].Cells.size(); ++c)
      if (cases[r].Cells[c])
        expected.push_back({"orders", static_cast<int>(r + 1), static_cast<int>(c), cases[r].Cells[c]->first,
                            cases[r].Cells[c]->second});
  }
  WriteRows(writer, rows);
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"orders"}, expected), "");
}

// Sheets split at the record limit, each with its header, named base_2...
TEST_P(ExcelFileTest, SplitsSheetsAtTheRecordLimit) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File(std::string("split") + GetParam());
  TDirectExcelWriter writer;
  // The name has 38 characters, and the sheet keeps the first 28 of them, leaving room for
  // suffixes up to "_99" within a sheet name's 31 characters.
  const std::string longName = "a_sheet_name_longer_than_twenty_eight";
  SetUpWriter(writer, source.Struct, path, longName, 3);
  const std::string base = longName.substr(0, 28);
  std::vector<TValueRow> rows;
  std::vector<TExpectedCell> expected;
  // Limit 3 holds a header and two records per sheet, so seven records need four sheets holding 2,
  // 2, 2 and 1.
  const std::vector<std::string> sheets = {base, base + "_2", base + "_3", base + "_4"};
  for (const std::string& sheet : sheets) {
    auto header = HeaderCells(sheet, {"id", "amount", "note"});
    expected.insert(expected.end(), header.begin(), header.end());
  }
  for (int i = 0; i < 7; ++i) {
    rows.push_back({std::to_string(i), std::nullopt, "row " + std::to_string(i)});
    // Record i goes to sheet i / 2, row i % 2 + 1: for example, i = 5 lands on base_3, row 2. The
    // amount is null, so only columns 0 and 2 are expected.
    const std::string& sheet = sheets[static_cast<std::size_t>(i / 2)];
    expected.push_back({sheet, i % 2 + 1, 0, true, std::to_string(i)});
    expected.push_back({sheet, i % 2 + 1, 2, false, "row " + std::to_string(i)});
  }
  WriteRows(writer, rows);
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, sheets, expected), "");
}

// Long texts and many of them: Excel 97 spreads them over several records.
TEST_P(ExcelFileTest, KeepsLongTextsWhole) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File(std::string("long") + GetParam());
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "long");
  std::string wide;
  for (int i = 0; i < 5000; ++i) wide += "\xc3\xa9";  // 5000 two-byte characters
  // The lengths run past what one record carries: 9000 one-byte characters, 10000 bytes of
  // two-byte characters, the same plus one ASCII letter, 20000 bytes, a short text and 4111 bytes.
  // Forty repeats give 240 rows in which every text recurs.
  const std::vector<std::string> texts = {std::string(9000, 'a'), wide, wide + "x", std::string(20000, 'z'),
                                          "short", std::string(4111, 'q')};
  std::vector<TValueRow> rows;
  std::vector<TExpectedCell> expected = HeaderCells("long", {"id", "amount", "note"});
  for (int repeat = 0; repeat < 40; ++repeat)
    for (const std::string& text : texts) {
      // Taken before the push, so the first data row is 1 and each id equals its sheet row.
      const int row = static_cast<int>(rows.size()) + 1;
      rows.push_back({std::to_string(row), std::nullopt, text});
      expected.push_back({"long", row, 0, true, std::to_string(row)});
      expected.push_back({"long", row, 2, false, text});
    }
  WriteRows(writer, rows);
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"long"}, expected), "");
}

// A workbook of three sheets made by the writer itself, then one sheet
// replaced or continued: the others keep their values.
TEST_P(ExcelFileTest, ChangesOneSheetOfItsOwnWorkbook) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File(std::string("own") + GetParam());
  // Three separate runs, each with save type "Replace", add one sheet apiece to the same file:
  // replacing a named sheet leaves the file's other sheets in place.
  for (const char* sheet : {"one", "two", "three"}) {
    TDirectExcelWriter writer;
    SetUpWriter(writer, source.Struct, path, sheet);
    WriteRows(writer, {{"1", "1.5", std::string(sheet) + " text"}});
  }
  {
    // Replacing "two" drops its earlier row, and the null amount means no cell is expected in
    // column 1.
    TDirectExcelWriter writer;
    SetUpWriter(writer, source.Struct, path, "two");
    WriteRows(writer, {{"2", std::nullopt, "replaced"}});
  }
  {
    TDirectExcelWriter writer;
    SetUpWriter(writer, source.Struct, path, "three");
    // An empty save type appends, so the record goes below the existing row 1 and no second header
    // is written.
    writer.SetSaveType("");
    WriteRows(writer, {{"3", "3.25", "appended"}});
  }
  std::vector<TExpectedCell> expected;
  for (const char* sheet : {"one", "two", "three"}) {
    auto header = HeaderCells(sheet, {"id", "amount", "note"});
    expected.insert(expected.end(), header.begin(), header.end());
  }
  expected.push_back({"one", 1, 0, true, "1"});
  expected.push_back({"one", 1, 1, true, "1.5"});
  expected.push_back({"one", 1, 2, false, "one text"});
  expected.push_back({"two", 1, 0, true, "2"});
  expected.push_back({"two", 1, 2, false, "replaced"});
  expected.push_back({"three", 1, 0, true, "1"});
  expected.push_back({"three", 1, 1, true, "1.5"});
  expected.push_back({"three", 1, 2, false, "three text"});
  expected.push_back({"three", 2, 0, true, "3"});
  expected.push_back({"three", 2, 1, true, "3.25"});
  expected.push_back({"three", 2, 2, false, "appended"});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"one", "two", "three"}, expected), "");
}

// Appending runs go on where the earlier ones stopped: a full sheet is passed
// over, the sheets of the series are continued in turn, new ones are added
// when they run out, and no sheet passes the limit.
TEST_P(ExcelFileTest, AppendingContinuesTheSheetsOfTheSeries) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File(std::string("series") + GetParam());
  // Each run is a fresh writer on the same file with limit 3, so it must find where the earlier
  // runs stopped from the file alone.
  const auto run = [&](const std::string& saveType, int from, int to) {
    TDirectExcelWriter writer;
    SetUpWriter(writer, source.Struct, path, "s", 3);  // a header and two records
    writer.SetSaveType(saveType);
    std::vector<TValueRow> rows;
    for (int i = from; i <= to; ++i) rows.push_back({std::to_string(i), std::nullopt, "r" + std::to_string(i)});
    WriteRows(writer, rows);
  };
  run("Replace", 1, 5);  // s: 1 2, s_2: 3 4, s_3: 5
  run("", 6, 9);         // s_3: 5 6, s_4: 7 8, s_5: 9
  run("Append", 10, 10); // s_5: 9 10
  const std::vector<std::string> sheets = {"s", "s_2", "s_3", "s_4", "s_5"};
  std::vector<TExpectedCell> expected;
  for (const std::string& sheet : sheets) {
    auto header = HeaderCells(sheet, {"id", "amount", "note"});
    expected.insert(expected.end(), header.begin(), header.end());
  }
  for (int i = 1; i <= 10; ++i) {
    // Record i belongs to sheet (i - 1) / 2, row (i - 1) % 2 + 1. Record 6 goes to s_3 row 2,
    // right after record 5 from the first run, and record 10 to s_5 row 2.
    const std::string& sheet = sheets[static_cast<std::size_t>((i - 1) / 2)];
    expected.push_back({sheet, (i - 1) % 2 + 1, 0, true, std::to_string(i)});
    expected.push_back({sheet, (i - 1) % 2 + 1, 2, false, "r" + std::to_string(i)});
  }
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, sheets, expected), "");
}

// An export with no records still makes the sheet and its header row.
TEST_P(ExcelFileTest, EmptyTableGivesTheHeaderRow) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File(std::string("empty") + GetParam());
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "none");
  // An empty row list, so only BeforeWork and AfterWork have anything to do.
  WriteRows(writer, {});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"none"}, HeaderCells("none", {"id", "amount", "note"})), "");
}

// Instantiates every TEST_P for ".xlsx" and for ".xls".
INSTANTIATE_TEST_SUITE_P(Types, ExcelFileTest, ::testing::ValuesIn(kExtensions));

// The default limit on a new ".xls" file: 65535 records on the first sheet.
TEST(ExcelWriter, Xls65536thRecordGoesToTheSecondSheet) {
  TTempDir dir;
  TTableStruct source;
  source.SetSelectedNames({"n"});
  source.FieldTypes().Set("n", ftInteger);
  TDirectExcelWriter writer;
  // Limit 65536 rows means the header plus records 1 to 65535 on "big", and records 65536 and
  // 65537 on rows 1 and 2 of "big_2".
  SetUpWriter(writer, source, dir.File("big.xls"), "big", 65536);
  std::vector<TValueRow> rows;
  for (int i = 1; i <= 65537; ++i) rows.push_back({std::to_string(i)});
  WriteRows(writer, rows);
  std::string output;
  // Prints sheet names, row counts and sample cells on one line; xlrd returns numbers as floats,
  // hence 65535.0.
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import xlrd, sys
book = xlrd.open_workbook(")PY" + dir.File("big.xls") + R"PY(")
a, b = book.sheet_by_index(0), book.sheet_by_index(1)
print(book.sheet_names(), a.nrows, a.cell_value(0, 0), a.cell_value(65535, 0), b.nrows, b.cell_value(0, 0), b.cell_value(1, 0), b.cell_value(2, 0))
)PY",
                            &output),
            0)
      << output;
  EXPECT_EQ(output, "['big', 'big_2'] 65536 n 65535.0 3 n 65536.0 65537.0\n");
}

// Appending to a full ".xls" sheet: the record goes to the next sheet, not to
// row 65,537, which the file cannot hold.
TEST(ExcelWriter, AppendingToAFullXlsSheetStartsTheNextSheet) {
  TTempDir dir;
  TTableStruct source;
  source.SetSelectedNames({"n"});
  source.FieldTypes().Set("n", ftInteger);
  const std::string path = dir.File("full.xls");
  // The first run fills "big" to 65536 rows, a header plus 65535 records, and the second run
  // appends two records.
  for (int run = 0; run < 2; ++run) {
    TDirectExcelWriter writer;
    SetUpWriter(writer, source, path, "big", 65536);
    writer.SetSaveType(run == 0 ? "Replace" : "");
    std::vector<TValueRow> rows;
    // Values are run * 100000 + i, so the second run's records read 100001 and 100002 and cannot
    // be taken for the first run's.
    for (int i = 1; i <= (run == 0 ? 65535 : 2); ++i) rows.push_back({std::to_string(run * 100000 + i)});
    WriteRows(writer, rows);
  }
  std::string output;
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import xlrd
book = xlrd.open_workbook(")PY" + path + R"PY(")
a, b = book.sheet_by_index(0), book.sheet_by_index(1)
print(book.sheet_names(), a.nrows, a.cell_value(65535, 0), b.nrows, b.cell_value(0, 0), b.cell_value(1, 0), b.cell_value(2, 0))
)PY",
                            &output),
            0)
      << output;
  // big_2 begins with its own header, "n", in row 0, followed by the two appended records.
  EXPECT_EQ(output, "['big', 'big_2'] 65536 65535.0 3 n 100001.0 100002.0\n");
}

// A text of one to forty characters, each of one, two, three or four UTF-8
// bytes (a four-byte one is a surrogate pair in the workbook), so that the
// texts of consecutive rows end at every offset of a record; every 997th row
// a long text that goes on over several records, in pieces of one byte per
// character and of two.
std::string SharedStringText(int row) {
  static const char* const kAscii[] = {"a", "Z", "7", " ", "_"};
  static const char* const kLatin[] = {"\xc3\xa9", "\xc3\xbc", "\xc3\x9f", "\xc2\xa3", "\xc3\xbf"};  // é ü ß £ ÿ
  static const char* const kCjk[] = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xe5\xad\x97", "\xea\xb0\x80"};  // 中 文 字 가
  static const char* const kEmoji[] = {"\xf0\x9f\x98\x80", "\xf0\x9f\x91\x8d", "\xf0\x9f\x8e\x89",
                                       "\xf0\xa0\x80\x80"};  // 😀 👍 🎉 𠀀
  auto repeat = [](const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Rows 997, 1994 and so on get one of five long texts, chosen by (row / 997) % 5. Row 997 gives
  // case 1, 5000 + 997 % 5 = 5002 copies of kEmoji[1], which is 10004 UTF-16 units. Row 1994 gives
  // case 2, a CJK character, 20000 'q' and an emoji.
  if (row % 997 == 0) {
    switch (row / 997 % 5) {
      // The small offsets row % 7, row % 5 and row % 3 vary the lengths between long texts of the
      // same case.
      case 0: return std::string(9000 + row % 7, 'a') + kEmoji[0] + repeat(kLatin[0], 3000);
      case 1: return repeat(kEmoji[1], 5000 + row % 5);
      case 2: return kCjk[0] + std::string(20000, 'q') + kEmoji[2];
      case 3: return repeat(kLatin[1], 12000) + kCjk[1] + repeat(kEmoji[3], 100);
      default: return repeat(kEmoji[0], 4111) + std::string(row % 3, 'x') + repeat(kCjk[2], 4000);
    }
  }
  // Seeded from the row alone, so a row's text is the same on every call and every run; the 32-bit
  // unsigned products wrap modulo 2^32.
  std::uint32_t state = static_cast<std::uint32_t>(row) * 2654435761u + 12345u;
  auto next = [&state]() {
    // A linear congruential step whose result keeps 15 bits, 0 to 32767.
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  const int style = row % 5;  // ASCII, Latin-1, CJK, emoji, all mixed
  // Each text has from 1 to 40 characters.
  const unsigned length = 1 + next() % 40;
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    // Only style 4 draws a kind for each character, from the same sequence as the picks, so adding
    // or reordering next() calls changes every later text of the row.
    const unsigned kind = style == 4 ? next() % 4 : static_cast<unsigned>(style);
    const unsigned pick = next();
    switch (kind) {
      case 0: text += kAscii[pick % 5]; break;
      // Style 1 chooses by the pick's low bit, so its texts mix one-byte characters in among the
      // two-byte ones.
      case 1: text += (pick & 1) ? kLatin[pick % 5] : kAscii[pick % 5]; break;
      case 2: text += kCjk[pick % 4]; break;
      default: text += kEmoji[pick % 4]; break;
    }
  }
  return text;
}

// Over 70,000 texts of every width: the shared strings run over many
// CONTINUE records, and no record splits a character, a surrogate pair or a
// string's header from its first character. xlrd reads every value; a strict
// reading of the records checks the rules and the EXTSST index.
TEST(ExcelWriter, XlsSharedStringsKeepEveryCharacterWhole) {
  TTempDir dir;
  TTableStruct source;
  source.SetSelectedNames({"n", "text"});
  source.FieldTypes().Set("n", ftInteger);
  source.FieldTypes().Set("text", ftString);
  const std::string path = dir.File("texts.xls");
  TDirectExcelWriter writer;
  SetUpWriter(writer, source, path, "texts");
  // 70500 records at the default limit: 65535 on "texts" and the remaining 4965 on "texts_2".
  const int rowCount = 70500;
  std::vector<TValueRow> rows;
  std::vector<TExpectedCell> expected = HeaderCells("texts", {"n", "text"});
  auto header = HeaderCells("texts_2", {"n", "text"});
  expected.insert(expected.end(), header.begin(), header.end());
  for (int i = 1; i <= rowCount; ++i) {
    rows.push_back({std::to_string(i), SharedStringText(i)});
    const bool first = i <= 65535;
    const std::string sheet = first ? "texts" : "texts_2";
    // Record 65536 is row 1 of texts_2.
    const int row = first ? i : i - 65535;
    expected.push_back({sheet, row, 0, true, std::to_string(i)});
    // The expected text is taken from the row just pushed, the very string the writer receives.
    expected.push_back({sheet, row, 1, false, *rows.back()[1]});
  }
  WriteRows(writer, rows);
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"texts", "texts_2"}, expected), "");
  // The program's own reader, which continues an export into the workbook,
  // reads the same texts.
  {
    // Reads back through the same reader the writer uses to continue an existing workbook.
    const std::unique_ptr<TWorkbook> book = OpenWorkbookFile(path, false, true);
    int mismatches = 0, texts = 0;
    for (int sheet = 0; sheet < 2; ++sheet)
      book->ReadCells(sheet, [&](const TWorkbookCell& cell) {
        // Skips the header row and the number column; the callback returns true for every cell it
        // sees.
        if (cell.Row == 0 || cell.Col != 1) return true;
        ++texts;
        // Sheet 1's row r holds record r + 65535, and record n sits at index n - 1 of rows.
        const int n = sheet == 0 ? cell.Row : cell.Row + 65535;
        // Every mismatch is counted, but only the first three are reported.
        if (cell.Text != *rows[static_cast<std::size_t>(n - 1)][1] && ++mismatches <= 3)
          ADD_FAILURE() << "row " << n << " reads back differently";
        return true;
      });
    // Each text cell is visited once: 65535 + 4965 = 70500.
    EXPECT_EQ(texts, rowCount);
    EXPECT_EQ(mismatches, 0);
  }

  std::string output;
  // The script walks the globals up to their EOF record, takes the SST (0x00FC) and the CONTINUE
  // records (0x003C) right after it, and decodes every string piece by piece. A string that begins
  // a new record is read from offset 0. A piece that continues a string starts with one flags byte
  // setting that piece's width, hence offset 1. The EXTSST (0x00FF) must have at least 8 strings
  // per bucket, ceil(unique / per) buckets and no more than 128. Each bucket must give string b *
  // per's absolute stream offset and its offset within its record.
  const int status = test::RunPython(dir.Path(), R"PY(
import os, struct, sys
from xlrd import compdoc
document = compdoc.CompDoc(open(")PY" + path + R"PY(", "rb").read(), logfile=open(os.devnull, "w"))
stream = document.get_named_stream("Workbook")
records, at = [], 0
while at < len(stream):
    kind, size = struct.unpack_from("<HH", stream, at)
    records.append((kind, at, stream[at + 4:at + 4 + size]))
    at += 4 + size
    if kind == 0x000A: break
first = [i for i, r in enumerate(records) if r[0] == 0x00FC][0]
sst = [records[first]]
for r in records[first + 1:]:
    if r[0] != 0x003C: break
    sst.append(r)
problems = []
if any(len(body) > 8224 for _, _, body in sst): problems.append("a record longer than 8224 bytes")
total, unique = struct.unpack_from("<II", sst[0][2], 0)
ri, at = 0, 8
starts, pieces = [], {0: 0, 1: 0}
for k in range(unique):
    body = sst[ri][2]
    if at == len(body):
        ri, at = ri + 1, 0
        body = sst[ri][2]
    if at + 3 > len(body):
        problems.append("string %d: header split" % k); break
    count, flags = struct.unpack_from("<HB", body, at)
    if flags not in (0, 1): problems.append("string %d: flags %x" % (k, flags))
    starts.append((sst[ri][1] + 4 + at, 4 + at))
    at += 3
    units, piece = [], 0
    while len(units) < count:
        if at == len(body):
            if piece == 0: problems.append("string %d: header without its first character" % k)
            if units and 0xD800 <= units[-1] <= 0xDBFF: problems.append("string %d: surrogate pair split" % k)
            ri, at = ri + 1, 1
            body = sst[ri][2]
            flags = body[0]
            if flags not in (0, 1): problems.append("string %d: continued with flags %x" % (k, flags))
            pieces[flags & 1] += 1
        width = 2 if flags & 1 else 1
        n = min((len(body) - at) // width, count - len(units))
        if n == 0: problems.append("string %d: code unit split" % k); break
        for j in range(n):
            units.append(struct.unpack_from("<H", body, at + 2 * j)[0] if width == 2 else body[at + j])
        at += n * width
        piece += 1
    try:
        struct.pack("<%dH" % len(units), *units).decode("utf-16-le")
    except UnicodeDecodeError as e:
        problems.append("string %d: %s" % (k, e))
    if len(problems) > 10: break
ext = records[first + len(sst)]
if ext[0] != 0x00FF:
    problems.append("no EXTSST after the shared strings")
else:
    per = struct.unpack_from("<H", ext[2], 0)[0]
    buckets = (len(ext[2]) - 2) // 8
    if per < 8 or buckets != (unique + per - 1) // per or buckets > 128:
        problems.append("EXTSST: %d strings per bucket, %d buckets for %d strings" % (per, buckets, unique))
    for b in range(buckets):
        ib, cb = struct.unpack_from("<IH", ext[2], 2 + 8 * b)
        if starts[b * per] != (ib, cb): problems.append("bucket %d: %r, string at %r" % (b, (ib, cb), starts[b * per]))
if not pieces[0] or not pieces[1]: problems.append("continued pieces: %r" % pieces)
print("\n".join(problems[:20]) if problems else "ok")
sys.exit(1 if problems else 0)
)PY",
                                     &output);
  // The script prints "ok" only when every rule held: no body over 8224 bytes, string headers
  // whole, no record ending before a string's first character or between a surrogate pair's
  // halves, flags of only 0 or 1, every string valid UTF-16, and continued pieces of both widths
  // present somewhere.
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "ok\n");
}

// A record that fails part-way costs its own row only.
TEST(ExcelWriter, AFailedRecordLeavesTheNextRecordsInPlace) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File("fail.xls");
  TDirectExcelWriter writer;
  // Limit 3 gives two records per sheet. The failed record still takes row 2, so record 3 opens
  // s_2.
  SetUpWriter(writer, source.Struct, path, "s", 3);
  writer.BeforeWork();
  // Record 2's note is one character over 32767, while record 4's is exactly 32767 and is
  // accepted.
  const std::vector<TValueRow> rows = {{"1", "1", "fine"}, {"2", "2", std::string(32768, 'x')}, {"3", "3", "after"},
                                       {"4", "4", std::string(32767, 'y')}};
  int failures = 0;
  for (const TValueRow& row : rows) {
    writer.NewRecord();
    try {
      // Values are set in column order, so the id and amount are in place before the long note
      // fails the record.
      for (std::size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<int>(i), *row[i]);
      writer.Write();
    } catch (const Exception& e) {
      ++failures;
      EXPECT_NE(std::string(e.what()).find("at most 32767 characters"), std::string::npos) << e.what();
    }
  }
  writer.AfterWork();
  EXPECT_EQ(failures, 1);
  std::vector<TExpectedCell> expected = HeaderCells("s", {"id", "amount", "note"});
  auto more = HeaderCells("s_2", {"id", "amount", "note"});
  expected.insert(expected.end(), more.begin(), more.end());
  expected.push_back({"s", 1, 0, true, "1"});
  expected.push_back({"s", 1, 1, true, "1"});
  expected.push_back({"s", 1, 2, false, "fine"});
  expected.push_back({"s", 2, 0, true, "2"});  // what the failed record reached
  expected.push_back({"s", 2, 1, true, "2"});
  expected.push_back({"s_2", 1, 0, true, "3"});
  expected.push_back({"s_2", 1, 1, true, "3"});
  expected.push_back({"s_2", 1, 2, false, "after"});
  expected.push_back({"s_2", 2, 0, true, "4"});
  expected.push_back({"s_2", 2, 1, true, "4"});
  expected.push_back({"s_2", 2, 2, false, std::string(32767, 'y')});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"s", "s_2"}, expected), "");
}

// One decision on the workbook kind, by the extension in any letter case.
TEST(ExcelWriter, TheExtensionDecidesTheWorkbookKindInAnyLetterCase) {
  struct TCase {
    const char* Name;
    TWorkbookKind Kind;
  };
  // Only the last extension of the file name counts, in any letter case. A ".xlsx" folder, a bare
  // ".xlsx" name and a trailing ".bak" all give Excel 97, as does an unknown or missing extension,
  // while .xlsm and .xlsb are refused.
  const TCase cases[] = {
      {"/d/book.xlsx", TWorkbookKind::Excel2007}, {"/d/book.XLSX", TWorkbookKind::Excel2007},
      {"book.Xlsx", TWorkbookKind::Excel2007},    {"/d/book.xls", TWorkbookKind::Excel97},
      {"/d/book.XLS", TWorkbookKind::Excel97},    {"/d/book.dat", TWorkbookKind::Excel97},
      {"/d/book", TWorkbookKind::Excel97},        {"/d.xlsx/book", TWorkbookKind::Excel97},
      {"/d/.xlsx", TWorkbookKind::Excel97},       {"/d/book.xlsx.bak", TWorkbookKind::Excel97},
      {"/d/book.xlsm", TWorkbookKind::Refused},   {"/d/book.XLSM", TWorkbookKind::Refused},
      {"/d/book.xlsb", TWorkbookKind::Refused},   {"book.XlsB", TWorkbookKind::Refused},
  };
  for (const TCase& c : cases) EXPECT_EQ(WorkbookKindOf(c.Name), c.Kind) << c.Name;
}

// ".XLSX" and ".Xlsx" write Excel 2007 workbooks with their sheet limit;
// ".XLS" and any other extension Excel 97 ones.
TEST(ExcelWriter, WritesTheWorkbookKindItsExtensionNamesInAnyLetterCase) {
  TTempDir dir;
  TSource source;
  struct TCase {
    const char* Name;
    bool Excel2007;
  };
  for (const TCase& c : {TCase{"upper.XLSX", true}, TCase{"mixed.Xlsx", true}, TCase{"upper.XLS", false},
                         TCase{"other.dat", false}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File(c.Name);
    TDirectExcelWriter writer;
    // Limit 0, so the writer takes the limit of the kind it chose, which RecordLimit reports
    // below.
    SetUpWriter(writer, source.Struct, path, "s", 0);
    WriteRows(writer, {{"1", "2.5", "x"}});
    EXPECT_EQ(writer.RecordLimit(), c.Excel2007 ? 1048576 : 65536);
    const std::string bytes = ReadFile(path);
    // The file must start with a ZIP local header for Excel 2007, or with the compound document
    // signature for Excel 97.
    EXPECT_EQ(bytes.substr(0, 4), c.Excel2007 ? std::string("PK\x03\x04") : std::string("\xD0\xCF\x11\xE0"));
    // Read back by the reader of its kind, under the name that reader expects.
    const std::string copy = dir.File(std::string("copy") + (c.Excel2007 ? ".xlsx" : ".xls"));
    // The comparer chooses xlrd only for a lower-case ".xls" ending, so "upper.XLS" and
    // "other.dat" are compared through a copy.
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    std::vector<TExpectedCell> expected = HeaderCells("s", {"id", "amount", "note"});
    expected.push_back({"s", 1, 0, true, "1"});
    expected.push_back({"s", 1, 1, true, "2.5"});
    expected.push_back({"s", 1, 2, false, "x"});
    EXPECT_EQ(CompareWorkbook(dir.Path(), copy, {"s"}, expected), "");
    TNativeExcelObject excel;
    excel.Open(path);
    // GetCellText counts rows and columns from 1, so row 2, column 3 is the note of the first
    // record.
    EXPECT_EQ(excel.GetCellText("s", 2, 3), "x");
  }
}

// A macro-enabled or binary workbook is none of ours: refused before the
// file, its backup or its folder is touched.
TEST(ExcelWriter, AWorkbookKindThatCannotBeWrittenIsRefused) {
  TTempDir dir;
  TSource source;
  // Only "earlier.xlsm" exists beforehand. "sub/new.XLSB" also checks that the missing folder is
  // not created.
  for (const char* name : {"earlier.xlsm", "sub/new.XLSB", "mixed.XlsM"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    const bool earlier = std::string(name) == "earlier.xlsm";
    if (earlier) test::WriteFile(path, "the earlier file");
    for (const bool replace : {true, false}) {
      TDirectExcelWriter writer;
      SetUpWriter(writer, source.Struct, path, "s");
      // Both backup settings are tried, and neither may leave a ".bak" behind.
      writer.BackupFile(replace);
      try {
        writer.BeforeWork();
        FAIL() << "accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write \"" + path + "\": the workbook extensions are .xlsx and .xls.");
      }
      // The earlier file must survive with its bytes, and the new names must not appear.
      EXPECT_EQ(fs::exists(path), earlier);
      if (earlier) {
        EXPECT_EQ(ReadFile(path), "the earlier file");
      }
      EXPECT_FALSE(fs::exists(path + ".bak"));
    }
  }
  EXPECT_FALSE(fs::exists(dir.File("sub")));
  // The format page's look into the file says the same.
  TNativeExcelObject excel;
  // The reader refuses the same name with its own message prefix and the same reason.
  try {
    excel.Open(dir.File("earlier.xlsm"));
    FAIL() << "read";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Can not read file \"" + dir.File("earlier.xlsm") +
                                         "\" as Excel file: the workbook extensions are .xlsx and .xls.");
  }
}

// A cell holds 32767 characters as the spreadsheet counts them, in UTF-16
// code units (a character beyond U+FFFF counts two) in both kinds of
// workbook; a longer text fails its record with a message and the other
// records stay whole.
TEST_P(ExcelFileTest, ATextLongerThanACellFailsItsRecordOnly) {
  TTempDir dir;
  TSource source;
  const std::string path = dir.File(std::string("limit") + GetParam());
  const bool excel97 = std::string(GetParam()) == ".xls";
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string emoji = "\xf0\x9f\x98\x80";
  struct TCase {
    std::string Text;
    int Units;  // 0: fits
  };
  // Length is counted in UTF-16 units. 16384 four-byte characters make 32768 units and fail, while
  // 16383 of them plus one ASCII letter make 32767 and fit. 32767 three-byte CJK characters fit,
  // although they take 98301 bytes, and one more emoji makes 32769.
  const std::vector<TCase> cases = {
      {std::string(32767, 'y'), 0},
      {std::string(32768, 'x'), 32768},
      {repeat(emoji, 16384), 32768},  // 16384 characters, 32768 code units
      {repeat(emoji, 16383) + "a", 0},
      {repeat("\xe4\xb8\xad", 32767), 0},
      {repeat("\xe4\xb8\xad", 32767) + emoji, 32769},
      {std::string(32767, '\x01'), 0},  // escaped in Excel 2007, still one character each
  };
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "s");
  // Driven record by record, so each failure can be checked on its own and the export still
  // finishes with AfterWork.
  writer.BeforeWork();
  std::vector<TExpectedCell> expected = HeaderCells("s", {"id", "amount", "note"});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int id = static_cast<int>(i) + 1;
    writer.NewRecord();
    try {
      writer.SetValue(0, std::to_string(id));
      writer.SetValue(2, cases[i].Text);
      writer.Write();
      EXPECT_EQ(cases[i].Units, 0) << "case " << i << " was accepted";
      expected.push_back({"s", id, 2, false, cases[i].Text});
    } catch (const EFileOutputError& e) {
      ADD_FAILURE() << "case " << i << " failed the file: " << e.what();
    } catch (const Exception& e) {
      EXPECT_NE(cases[i].Units, 0) << "case " << i << ": " << e.what();
      // The message states the counted units, which must equal the case's Units.
      const std::string units = std::to_string(cases[i].Units);
      EXPECT_EQ(std::string(e.what()),
                excel97 ? "A cell of an Excel 97 sheet holds at most 32767 characters, this text has " + units +
                              "; try Xlsx (Excel 2007) format."
                        : "A cell of an Excel 2007 sheet holds at most 32767 characters, this text has " + units + ".");
    }
    // The cell written before the long text stays on the record's row.
    expected.push_back({"s", id, 0, true, std::to_string(id)});
  }
  writer.AfterWork();
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"s"}, expected), "");
}

TEST(ExcelWriter, MoreThan255ColumnsFailForXlsOnly) {
  TTempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 256; ++i) names.push_back("c" + std::to_string(i));
  TTableStruct source;
  source.SetSelectedNames(names);
  for (const std::string& name : names) source.FieldTypes().Set(name, ftInteger);
  // Every name that makes an Excel 97 workbook.
  for (const char* name : {"wide.xls", "wide.XLS", "wide.dat"}) {
    TDirectExcelWriter writer;
    SetUpWriter(writer, source, dir.File(name), "wide");
    try {
      writer.BeforeWork();
      FAIL() << "256 columns were accepted for " << name;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(),
                   "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
    }
    // The refusal comes before the file is created.
    EXPECT_FALSE(fs::exists(dir.File(name)));
  }
  TDirectExcelWriter writer;
  SetUpWriter(writer, source, dir.File("wide.xlsx"), "wide");
  TValueRow row;
  for (int i = 0; i < 256; ++i) row.push_back(std::to_string(i));
  // The same 256 fields are accepted in an Excel 2007 workbook.
  WriteRows(writer, {row});
  std::vector<TExpectedCell> expected = HeaderCells("wide", names);
  for (int i = 0; i < 256; ++i) expected.push_back({"wide", 1, i, true, std::to_string(i)});
  EXPECT_EQ(CompareWorkbook(dir.Path(), dir.File("wide.xlsx"), {"wide"}, expected), "");
}

TEST(ExcelWriter, NumbersReadTheUsersDecimalSeparator) {
  TLocaleInfo info;
  info.DecimalSeparator = ',';
  // With the decimal separator set to a comma for the rest of the test.
  TLocaleOverride guard(info);
  struct TCase {
    const char* Text;
    bool Converts;
    double Value;
  };
  // Both "," and "." act as decimal separators, but "1,5.2" is refused. Outer spaces and a plus
  // sign are allowed, while hex, inf, nan and out-of-range values are refused. Integer texts
  // convert only as exact doubles: 2^53 + 1 = 9007199254740993 is refused, while 2^53 and the even
  // -9007199254740994 are kept. The 20-digit 99999999999999999999 is refused, but 1.5e20, written
  // with an exponent, converts.
  const TCase cases[] = {{"1,5", true, 1.5},      {"1.5", true, 1.5},    {"-2", true, -2},       {"", false, 0},
                         {"1,5.2", false, 0},      {"x1", false, 0},      {"inf", false, 0},      {"nan", false, 0},
                         {"1e400", false, 0},      {" 3 ", true, 3},      {"+4", true, 4},        {"0x10", false, 0},
                         {"9007199254740993", false, 0}, {"9007199254740992", true, 9007199254740992.0},
                         {"-9007199254740994", true, -9007199254740994.0}, {"99999999999999999999", false, 0},
                         {"1.5e20", true, 1.5e20}};
  for (const TCase& c : cases) {
    double value = 0;
    EXPECT_EQ(TExcelWriter::ParseCellNumber(c.Text, value), c.Converts) << c.Text;
    if (c.Converts) {
      EXPECT_EQ(value, c.Value) << c.Text;
    }
  }
}

TEST(ExcelWriter, OoxmlTextEscapesWhatXmlCannotCarry) {
  struct TCase {
    std::string Text, Xml;
  };
  // Only &, < and > become entities; quotes stay as they are. Bytes below 0x20 other than tab and
  // line feed, carriage return included, become _xHHHH_ with upper-case hex. An underscore that
  // starts a valid _xHHHH_ pattern is itself escaped as _x005F_, so the literal survives, while
  // _x00g1_ is no pattern and is left alone. U+FFFE is escaped, and each byte of broken UTF-8
  // becomes the replacement character.
  const TCase cases[] = {
      {"plain", "plain"},
      {"&<>\"'", "&amp;&lt;&gt;\"'"},
      {std::string("\x00\x01\x1f", 3), "_x0000__x0001__x001F_"},
      {"a\r\nb\tc", "a_x000D_\nb\tc"},
      {"_x0041_", "_x005F_x0041_"},
      {"_x00g1_ _x", "_x00g1_ _x"},
      {"\xc3\xbc\xef\xbf\xbe", "\xc3\xbc_xFFFE_"},
      {"bad \xff\xc3", "bad \xef\xbf\xbd\xef\xbf\xbd"},
      {"", ""},
  };
  for (const TCase& c : cases) {
    std::string out;
    AppendOoxmlText(out, c.Text);
    EXPECT_EQ(out, c.Xml) << test::Hex(c.Text);
    // What the escapes of this format carry reads back unchanged.
    if (c.Text.find_first_of("&<>\xff") == std::string::npos) {
      EXPECT_EQ(UnescapeOoxmlText(out), c.Text) << test::Hex(c.Text);
    }
  }
}

// --------------------------------------------------- existing workbooks

// A workbook made by openpyxl: three sheets, styles, a formula, shared strings.
void MakeExistingWorkbook(const std::string& dir, const std::string& path) {
  std::string output;
  // Gives each later check something a rewrite could lose: a bold cell, a formula, plain numbers,
  // and a filled cell on the last sheet. "orders" is the sheet the tests replace or append to.
  ASSERT_EQ(test::RunPython(dir, R"PY(
import openpyxl
from openpyxl.styles import Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "first"
ws["A1"] = "kept"
ws["A1"].font = Font(bold=True)
ws["B1"] = 10
ws["B2"] = 32
ws["B3"] = "=SUM(B1:B2)"
ws2 = wb.create_sheet("orders")
ws2["A1"] = "old header"
ws2["A2"] = "old value"
ws3 = wb.create_sheet("last")
ws3["C5"] = "last kept"
ws3["C5"].fill = PatternFill("solid", fgColor="FFFF0000")
wb.save(")PY" + path + R"PY(")
)PY",
                            &output),
            0)
      << output;
}

std::string CheckKeptSheets(const std::string& dir, const std::string& path) {
  std::string output;
  // Checks what CompareWorkbook does not: the first and last sheets' values, bold font, formula
  // text and fill colour. CompareWorkbook compares only sheets named in its expected cells, so
  // tests giving cells for "orders" alone rely on this for the others.
  const int status = test::RunPython(dir, R"PY(
import openpyxl, sys
wb = openpyxl.load_workbook(")PY" + path + R"PY(")
ws = wb["first"]
problems = []
if ws["A1"].value != "kept" or not ws["A1"].font.b: problems.append("first!A1 %r bold %r" % (ws["A1"].value, ws["A1"].font.b))
if ws["B3"].value != "=SUM(B1:B2)": problems.append("formula %r" % ws["B3"].value)
if ws["B1"].value != 10 or ws["B2"].value != 32: problems.append("numbers")
ws3 = wb["last"]
if ws3["C5"].value != "last kept" or ws3["C5"].fill.fgColor.rgb != "FFFF0000": problems.append("last!C5 %r %r" % (ws3["C5"].value, ws3["C5"].fill.fgColor.rgb))
print("\n".join(problems))
sys.exit(1 if problems else 0)
)PY",
                                     &output);
  // Empty on success; otherwise the script's list of problems plus its exit status.
  return status == 0 ? std::string() : output + " (status " + std::to_string(status) + ")";
}

TEST(ExcelWriter, ReplacesOneSheetOfAnExistingWorkbookAndKeepsTheOthers) {
  TTempDir dir;
  const std::string path = dir.File("book.xlsx");
  MakeExistingWorkbook(dir.Path(), path);
  // The exact bytes, compared with the backup at the end.
  const std::string before = ReadFile(path);
  TSource source;
  TExcelExportOptions options;
  options.SheetName = "orders";
  options.SaveType = "Replace";
  // With false, only the named sheet is replaced, and "first" and "last" are expected to remain.
  options.ReplaceExistFile = false;
  options.TableStruct().SetSelectedNames({"id", "amount", "note"});
  // The options object builds its own writer, and the file name is set between CreateWriter and
  // ConfigWriter.
  options.CreateWriter();
  options.Writer()->SetFileName(path);
  options.ConfigWriter();
  // The earlier workbook becomes the ".bak" only when the new one takes its
  // place: a run that fails leaves both names as they were.
  EXPECT_FALSE(test::FileExists(path + ".bak"));
  options.Writer()->InitBySourceTableStruct(source.Struct);
  WriteRows(*options.Writer(), {{"1", "2.5", "new"}});
  std::vector<TExpectedCell> expected = HeaderCells("orders", {"id", "amount", "note"});
  expected.push_back({"orders", 1, 0, true, "1"});
  expected.push_back({"orders", 1, 1, true, "2.5"});
  expected.push_back({"orders", 1, 2, false, "new"});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"first", "orders", "last"}, expected), "");
  EXPECT_EQ(CheckKeptSheets(dir.Path(), path), "");
  // The backup holds the earlier workbook byte for byte, even though its other sheets were kept.
  EXPECT_EQ(ReadFile(path + ".bak"), before);
}

TEST(ExcelWriter, AppendsBelowTheUsedRows) {
  TTempDir dir;
  const std::string path = dir.File("book.xlsx");
  MakeExistingWorkbook(dir.Path(), path);
  TSource source;
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "ORDERS");  // names match ignoring case
  writer.SetSaveType("Append");
  // "orders" uses rows 0 and 1, so the records take rows 2 and 3, and no header is added to a
  // sheet that already has rows.
  WriteRows(writer, {{"7", "1", "appended"}, {"8", std::nullopt, "more"}});
  const std::vector<TExpectedCell> expected = {
      {"orders", 0, 0, false, "old header"}, {"orders", 1, 0, false, "old value"},
      {"orders", 2, 0, true, "7"},           {"orders", 2, 1, true, "1"},
      {"orders", 2, 2, false, "appended"},   {"orders", 3, 0, true, "8"},
      {"orders", 3, 2, false, "more"}};
  // The file keeps its own sheet name "orders", not the "ORDERS" that was asked for.
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"first", "orders", "last"}, expected), "");
  EXPECT_EQ(CheckKeptSheets(dir.Path(), path), "");
}

TEST(ExcelWriter, AppendsToAnEmptySheetWithItsHeader) {
  TTempDir dir;
  const std::string path = dir.File("empty.xlsx");
  std::string output;
  // Builds a workbook whose first sheet has no cells at all.
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import openpyxl
wb = openpyxl.Workbook()
wb.active.title = "blank"
wb.create_sheet("other")["A1"] = "x"
wb.save(")PY" + path + R"PY(")
)PY",
                            &output),
            0)
      << output;
  TSource source;
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "blank");
  // Appending to a sheet with no rows begins with the header row.
  writer.SetSaveType("");
  WriteRows(writer, {{"1", "2", "three"}});
  std::vector<TExpectedCell> expected = HeaderCells("blank", {"id", "amount", "note"});
  expected.push_back({"blank", 1, 0, true, "1"});
  expected.push_back({"blank", 1, 1, true, "2"});
  expected.push_back({"blank", 1, 2, false, "three"});
  expected.push_back({"other", 0, 0, false, "x"});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"blank", "other"}, expected), "");
}

// Returns times copies of text joined together; zero or fewer gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ExcelWriter, SheetNamesStayWithinTheirLimit) {
  struct TCase {
    std::string Name, Sheet;
  };
  const TCase cases[] = {{"orders", "orders"},
                         {std::string(40, 'n'), std::string(28, 'n')},
                         {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
                         {"", "Sheet"},
                         {Repeat("\xc3\xa9", 30), Repeat("\xc3\xa9", 28)}};
  for (const TCase& c : cases) {
    TDirectExcelWriter writer;
    writer.SetSheetName(c.Name);
    EXPECT_EQ(writer.CurrentSheetName(), c.Sheet) << c.Name;
    EXPECT_EQ(writer.BaseSheetName(), c.Sheet) << c.Name;
  }
  // The hundredth sheet of a long base name still fits in 31 characters.
  TTempDir dir;
  TTableStruct source;
  source.SetSelectedNames({"n"});
  source.FieldTypes().Set("n", ftInteger);
  TDirectExcelWriter writer;
  // Limit 2 holds a header and one record, so 100 records make 100 sheets.
  SetUpWriter(writer, source, dir.File("many.xlsx"), std::string(40, 'b'), 2);
  std::vector<TValueRow> rows;
  for (int i = 0; i < 100; ++i) rows.push_back({std::to_string(i)});
  WriteRows(writer, rows);
  // The suffix "_100" needs four characters, so the base shrinks to 27 to stay within 31.
  EXPECT_EQ(writer.CurrentSheetName(), std::string(27, 'b') + "_100");
  TNativeExcelObject excel;
  excel.Open(dir.File("many.xlsx"));
  EXPECT_EQ(excel.SheetNames().size(), 100u);
  // Sheet 99 still has the full 28-character base: 28 + 3 = 31.
  EXPECT_EQ(excel.SheetNames()[98], std::string(28, 'b') + "_99");
}

// Sheets whose elements carry a namespace prefix, as some libraries write them.
TEST(ExcelWriter, AppendsToASheetWithPrefixedElements) {
  TTempDir dir;
  const std::string path = dir.File("prefixed.xlsx");
  std::string output;
  // openpyxl writes the sheet with a default namespace. The script swaps that for the prefix x and
  // puts x: before every element name, leaving the <?xml declaration alone.
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import openpyxl, re, zipfile
wb = openpyxl.Workbook()
wb.active.title = "data"
wb.active.append(["head", 1])
wb.save(")PY" + dir.File("plain.xlsx") + R"PY(")
src = zipfile.ZipFile(")PY" + dir.File("plain.xlsx") + R"PY(")
out = zipfile.ZipFile(")PY" + path + R"PY(", "w", zipfile.ZIP_DEFLATED)
for info in src.infolist():
    data = src.read(info.filename)
    if info.filename == "xl/worksheets/sheet1.xml":
        text = data.decode("utf-8")
        text = text.replace('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"',
                            'xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"')
        text = re.sub(r"<(/?)(?!\?)([A-Za-z]+)", r"<\1x:\2", text)
        data = text.encode("utf-8")
    out.writestr(info, data)
out.close()
)PY",
                            &output),
            0)
      << output;
  // grep -q exits with 1 when nothing matches, so this stops the test if the rewrite left no
  // <x:sheetData element.
  ASSERT_NE(test::RunCommand("cd '" + dir.Path() + "' && unzip -p '" + path + "' xl/worksheets/sheet1.xml | grep -q '<x:sheetData'"), 1);
  TSource source;
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "data");
  // Appends, so the record goes to row 1, under the existing row 0.
  writer.SetSaveType("");
  WriteRows(writer, {{"2", "3", "x"}});
  const std::vector<TExpectedCell> expected = {{"data", 0, 0, false, "head"}, {"data", 0, 1, true, "1"},
                                               {"data", 1, 0, true, "2"},     {"data", 1, 1, true, "3"},
                                               {"data", 1, 2, false, "x"}};
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"data"}, expected), "");
}

TEST(ExcelWriter, ReplaceExistFileKeepsTheOldWorkbookAsBackup) {
  TTempDir dir;
  const std::string path = dir.File("book.xlsx");
  MakeExistingWorkbook(dir.Path(), path);
  const std::string before = ReadFile(path);
  TSource source;
  TExcelExportOptions options;
  options.SheetName = "fresh";
  options.SaveType = "Replace";
  // With true, the whole workbook is replaced, so only "fresh" remains, unlike the sheet
  // replacement with false.
  options.ReplaceExistFile = true;
  options.TableStruct().SetSelectedNames({"id", "amount", "note"});
  options.CreateWriter();
  options.Writer()->SetFileName(path);
  options.ConfigWriter();
  // The writer has its file and structure, but no record is written yet.
  options.Writer()->InitBySourceTableStruct(source.Struct);
  // Until the export completes, the workbook itself is untouched.
  EXPECT_EQ(ReadFile(path), before);
  WriteRows(*options.Writer(), {{"1", "2", "x"}});
  std::vector<TExpectedCell> expected = HeaderCells("fresh", {"id", "amount", "note"});
  expected.push_back({"fresh", 1, 0, true, "1"});
  expected.push_back({"fresh", 1, 1, true, "2"});
  expected.push_back({"fresh", 1, 2, false, "x"});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"fresh"}, expected), "");
  // The backup holds the earlier workbook byte for byte.
  EXPECT_EQ(ReadFile(path + ".bak"), before);
}

TEST(ExcelWriter, AnExportThatFailsLeavesTheWorkbookAsItWas) {
  TTempDir dir;
  const std::string path = dir.File("book.xlsx");
  MakeExistingWorkbook(dir.Path(), path);
  const std::string before = ReadFile(path);
  TSource source;
  {
    auto writer = std::make_unique<TDirectExcelWriter>();
    // Limit 2 gives one record per sheet, so five sheets are under way when the writer is dropped.
    SetUpWriter(*writer, source.Struct, path, "orders", 2);
    writer->BeforeWork();
    for (int i = 0; i < 5; ++i) {  // several sheets under way
      writer->NewRecord();
      writer->SetValue(0, std::to_string(i));
      writer->Write();
    }
    // The export stops here: no AfterWork.
  }
  // Leaving the block destroyed the writer, and the workbook must still hold its earlier bytes.
  EXPECT_EQ(ReadFile(path), before);
  // No file with ".tmp" in its path may be left in the directory either.
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(ExcelWriter, ANonWorkbookIsNotOverwritten) {
  TTempDir dir;
  const std::string path = dir.File("text.xlsx");
  test::WriteFile(path, "not a workbook");
  TSource source;
  TDirectExcelWriter writer;
  SetUpWriter(writer, source.Struct, path, "s");
  // Under a ".xlsx" name whose content is no workbook, BeforeWork must throw and the file must
  // keep its bytes.
  EXPECT_THROW(writer.BeforeWork(), Exception);
  EXPECT_EQ(ReadFile(path), "not a workbook");
}

// Writes value as two little-endian bytes over existing bytes starting at at. The string must
// already reach at + 1, and bits above 16 are dropped.
void Put16At(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Writes 32 bits little-endian, low half first.
void Put32At(std::string& out, std::size_t at, std::uint32_t value) {
  Put16At(out, at, value & 0xFFFF);
  Put16At(out, at + 2, value >> 16);
}

// A BIFF record: type, length, body.
std::string Record(unsigned type, const std::string& body) {
  // A 4-byte header of type and body length. The length comes from the body size and is cut to 16
  // bits by Put16At's masks.
  std::string record(4, '\0');
  Put16At(record, 0, type);
  Put16At(record, 2, static_cast<unsigned>(body.size()));
  return record + body;
}

// A compound document of 512-byte sectors holding the stream as its
// "Workbook": sector 0 the allocation table, 1 the directory, the stream
// from 2 on, every stream in full sectors (no mini stream).
std::string CompoundDocument(const std::string& stream) {
  // The number of sectors needed, rounded up. A 1000-byte stream takes 2, so the file is 512 * (3
  // + 2) = 2560 bytes: header, table, directory and the stream's two sectors.
  const std::size_t sectors = (stream.size() + 511) / 512;
  std::string file(512 * (3 + sectors), '\0');
  file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  Put16At(file, 28, 0xFFFE);
  Put16At(file, 30, 9);
  Put16At(file, 32, 6);
  Put32At(file, 44, 1);
  Put32At(file, 48, 1);
  Put32At(file, 56, 0);
  Put32At(file, 60, 0xFFFFFFFE);
  Put32At(file, 68, 0xFFFFFFFE);
  // The header's list of table sectors names sector 0 only, and the other 108 slots are FREE,
  // which is what MakeForeignXls calls 0xFFFFFFFF.
  for (int i = 0; i < 109; ++i) Put32At(file, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  // Sector 0 holds 128 four-byte entries, all FREE to begin with.
  for (std::size_t i = 0; i < 128; ++i) Put32At(file, 512 + 4 * i, 0xFFFFFFFF);
  // Entry 0 marks the table's own sector (FATS), and entry 1 ends the directory's one-sector chain
  // (END).
  Put32At(file, 512, 0xFFFFFFFD);
  Put32At(file, 516, 0xFFFFFFFE);
  // Stream sectors chain 2, 3, and so on, and the last one ends with END. With 2 sectors, entry 2
  // is 3 and entry 3 is END.
  for (std::size_t i = 0; i < sectors; ++i)
    Put32At(file, 512 + 4 * (2 + i), i + 1 == sectors ? 0xFFFFFFFE : static_cast<std::uint32_t>(3 + i));
  // Fills a 128-byte directory entry: the UTF-16 name, its length in bytes with the terminator
  // (for Workbook, 2 * 9 = 18), the type, the first sector and the size.
  auto entry = [&](std::size_t at, const std::u16string& name, char type, std::uint32_t start, std::uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) Put16At(file, at + 2 * i, name[i]);
    Put16At(file, at + 64, static_cast<unsigned>(2 * (name.size() + 1)));
    file[at + 66] = type;
    Put32At(file, at + 116, start);
    Put32At(file, at + 120, size);
  };
  // The root has no mini stream: its start is END and its size 0.
  entry(1024, u"Root Entry", 5, 0xFFFFFFFE, 0);
  entry(1024 + 128, u"Workbook", 2, 2, static_cast<std::uint32_t>(stream.size()));
  // Sector n starts at byte 512 * (n + 1), after the header, so sector 2 is at 1536.
  file.replace(3 * 512, stream.size(), stream);
  return file;
}

// An Excel 97 workbook stream with sheets "s0", "s1", ... (or the names
// given) holding the records given (between their BOF and EOF records).
std::string XlsStream(const std::vector<std::string>& sheets, const std::vector<std::string>& names = {}) {
  const std::string bof = Record(0x0809, std::string("\x00\x06\x05\x00", 4) + std::string(12, '\0'));
  const std::string eof = Record(0x000A, "");
  std::vector<std::string> boundsheets;
  // The globals' size must be known before any sheet offset, and it is made of BOF, EOF and one
  // sheet record per sheet. With one sheet "s0" that is 20 + 4 + 14 = 38, the offset of that
  // sheet's BOF.
  std::size_t globals = bof.size() + eof.size();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string name = i < names.size() ? names[i] : "s" + std::to_string(i);
    // The sheet record body: a 4-byte offset filled in below, two more bytes, the name length, a 0
    // flag byte, then the name in one-byte characters.
    boundsheets.push_back(std::string(6, '\0') + static_cast<char>(name.size()) + '\0' + name);
    globals += 4 + boundsheets.back().size();
  }
  std::string stream = bof;
  std::size_t offset = globals;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Put32At(boundsheets[i], 0, static_cast<std::uint32_t>(offset));
    stream += Record(0x0085, boundsheets[i]);
    // The next sheet starts after this one's BOF, records and EOF.
    offset += bof.size() + sheets[i].size() + eof.size();
  }
  stream += eof;
  // The sheets follow the globals in the order their records list them, which keeps the offsets
  // right.
  for (const std::string& sheet : sheets) stream += bof + sheet + eof;
  return stream;
}

// Damaged Excel 97 workbooks are refused with a message, whether the damage
// is in the compound document or in a record: a table that names more
// sectors than the file holds (2^32 - 1, listed by an extension sector that
// names itself next) is not followed until memory runs out, and a record
// shorter than its kind needs is not read past its end.
TEST(ExcelWriter, ADamagedXlsIsRefusedWithAMessage) {
  TTempDir dir;
  const std::string path = dir.File("damaged.xls");
  // Three sectors of zeros holding a header and sector 0. Where CompoundDocument writes its
  // table-sector count of 1, this file claims 0xFFFFFFFF.
  std::string loop(512 * 3, '\0');
  loop.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  Put32At(loop, 28, 0x0009FFFE);
  Put32At(loop, 32, 6);
  Put32At(loop, 44, 0xFFFFFFFF);
  Put32At(loop, 48, 1);
  Put32At(loop, 68, 0);
  // The last four bytes of sector 0 name sector 0 again, so the extension chain that starts there
  // leads back to itself.
  Put32At(loop, 512 + 508, 0);

  const std::string bof = Record(0x0809, std::string("\x00\x06\x05\x00", 4) + std::string(12, '\0'));
  const std::string eof = Record(0x000A, "");
  auto book = [&](const std::string& sheetRecords) { return XlsStream({sheetRecords}); };
  // Shared strings claiming one unique string, "ab", as 2 one-byte characters.
  std::string sst(8, '\0');
  Put32At(sst, 4, 1);
  sst += std::string("\x02\x00\x00" "ab", 5);
  // A CONTINUE record whose length field is raised to 100 while it holds 2 bytes, and it ends the
  // stream.
  std::string runsPastTheEnd = Record(0x003C, "xy");
  Put16At(runsPastTheEnd, 2, 100);
  struct TCase {
    const char* name;
    std::string file;
    std::string message;
  } cases[] = {
      {"a sector count beyond the file", loop, "Bad sector count in \"" + path + "\""},
      {"a sheet record of 4 bytes", CompoundDocument(bof + Record(0x0085, std::string(4, '\1')) + eof),
       "The workbook stream ends early"},
      {"a Boolean cell of 7 bytes", CompoundDocument(book(Record(0x0205, std::string(7, '\0')))),
       "The workbook stream ends early"},
      {"a sheet record without its name", CompoundDocument(bof + Record(0x0085, std::string(6, '\0')) + eof),
       "The workbook stream ends early"},
      {"shared strings continued past the end", CompoundDocument(bof + Record(0x00FC, sst) + runsPastTheEnd),
       "The workbook stream ends early"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path, c.file);
    try {
      std::unique_ptr<TWorkbook> workbook = OpenWorkbookFile(path, false, true);
      // Reads every sheet's cells, so damage inside a sheet is reached too; a case that gets
      // through is reported as a failure.
      for (int i = 0; i < static_cast<int>(workbook->SheetNames().size()); ++i)
        workbook->ReadCells(i, [](const TWorkbookCell&) { return true; });
      ADD_FAILURE() << "read";
    } catch (const Exception& error) {
      // Each case must fail with exactly its own message.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A formula whose text result has no STRING record after it gives no text,
// and the records after it are read as the sheet's own: the text of a STRING
// record further on (here in the next sheet) is not taken.
TEST(ExcelWriter, AFormulaWithoutItsTextTakesNothingFromLaterRecords) {
  TTempDir dir;
  const std::string path = dir.File("formula.xls");
  auto cellHeader = [](unsigned row, unsigned col) {
    std::string header(6, '\0');
    Put16At(header, 0, row);
    Put16At(header, 2, col);
    return header;
  };
  // The formula body: a 6-byte cell header, an 8-byte result, then 6 more bytes.
  std::string formula = cellHeader(0, 0) + std::string(8, '\0') + std::string(6, '\0');
  Put16At(formula, 12, 0xFFFF);  // the result is text, in a STRING record
  std::string number = cellHeader(1, 0) + std::string(8, '\0');
  const double value = 2.5;
  std::memcpy(number.data() + 6, &value, sizeof value);
  // A STRING record body: character count 5, flags 0, then five one-byte characters.
  const std::string text = Record(0x0207, std::string("\x05\x00\x00" "later", 8));
  // Sheet s0 has a formula with a text result followed by a NUMBER at row 1; sheet s1 has the same
  // formula followed by its STRING.
  test::WriteFile(path, CompoundDocument(XlsStream({Record(0x0006, formula) + Record(0x0203, number),
                                                    Record(0x0006, formula) + text})));
  std::unique_ptr<TWorkbook> workbook = OpenWorkbookFile(path, false, true);
  ASSERT_EQ(workbook->SheetNames(), (std::vector<std::string>{"s0", "s1"}));
  std::vector<std::string> seen[2];
  for (int i = 0; i < 2; ++i)
    workbook->ReadCells(i, [&](const TWorkbookCell& cell) {
      seen[i].push_back(std::to_string(cell.Row) + "," + std::to_string(cell.Col) + "=" + cell.Text);
      return true;
    });
  // The formula cell at 0,0 of s0 is not reported at all, only the number.
  EXPECT_EQ(seen[0], (std::vector<std::string>{"1,0=2.5"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"0,0=later"}));
}

// A sheet name longer than the 31 characters a sheet's name has (a damaged
// file) is read as its first 31, the name the sheet keeps when the workbook
// is saved.
TEST(ExcelWriter, AnXlsSheetNameIsReadAsTheNameItKeeps) {
  TTempDir dir;
  const std::string path = dir.File("long.xls");
  const std::string name(40, 'n');
  // One empty sheet under a 40-character name.
  test::WriteFile(path, CompoundDocument(XlsStream({""}, {name})));
  const std::string saved = dir.File("saved.xls");
  {
    // Opened with a separate save path, so Save writes saved.xls, which is reopened below.
    std::unique_ptr<TWorkbook> workbook = OpenWorkbookFile(path, false, true, saved);
    EXPECT_EQ(workbook->SheetNames(), (std::vector<std::string>{std::string(31, 'n')}));
    workbook->SelectSheet(0);
    workbook->SetText(0, 0, "x");
    workbook->Save();
  }
  // After the save, the 31-character name is the name the file holds.
  EXPECT_EQ(OpenWorkbookFile(saved, false, true)->SheetNames(), (std::vector<std::string>{std::string(31, 'n')}));
}

// A damaged package whose calculation-chain relationship names a sheet's own
// part: the part stays with the sheet (a calculation chain alone is left
// out), so the workbook saved with a new sheet still holds the old one.
TEST(ExcelWriter, ACalculationChainThatIsASheetsPartKeepsTheSheet) {
  TTempDir dir;
  const std::string path = dir.File("book.xlsx");
  std::string output;
  // Adds a relationship of the calcChain type whose target is the sheet's own part,
  // xl/worksheets/sheet1.xml.
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import openpyxl, zipfile
wb = openpyxl.Workbook()
wb.active.title = "old"
wb.active.append(["kept", 1])
wb.save(")PY" + dir.File("plain.xlsx") + R"PY(")
rels = "xl/_rels/workbook.xml.rels"
with zipfile.ZipFile(")PY" + dir.File("plain.xlsx") + R"PY(") as src, zipfile.ZipFile(")PY" + path + R"PY(", "w") as out:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == rels:
            data = data.replace(b"</Relationships>",
                b'<Relationship Id="rIdChain" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                b'relationships/calcChain" Target="worksheets/sheet1.xml"/></Relationships>')
        out.writestr(item, data)
)PY",
                            &output),
            0)
      << output;
  const std::string saved = dir.File("saved.xlsx");
  {
    std::unique_ptr<TWorkbook> book = OpenWorkbookFile(path, true, true, saved);
    ASSERT_EQ(book->SheetNames(), (std::vector<std::string>{"old"}));
    // Adds "new" after "old" and writes one text cell to it, so Save has to write both sheets.
    book->InsertSheet(1, "new");
    book->SelectSheet(1);
    book->SetText(0, 0, "added");
    book->Save();
  }
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import openpyxl
wb = openpyxl.load_workbook(")PY" + saved + R"PY(")
for ws in wb.worksheets:
    print(ws.title, [list(r) for r in ws.iter_rows(values_only=True)])
)PY",
                            &output),
            0)
      << output;
  // Both sheets are present, and the old one still has its row.
  EXPECT_EQ(output, "old [['kept', 1]]\nnew [['added']]\n");
}

// Cell references and row numbers of a sheet part: only those of a sheet's
// cells are taken (the others are damage, and the cell then follows the one
// before it); a long run of letters or digits does not overflow.
TEST(XlsxParts, CellReferencesAndRowNumbersWithinTheSheet) {
  const struct {
    const char* ref;
    bool valid;
    int col, row;
  } cells[] = {
      {"A1", true, 0, 0},          {"B12", true, 1, 11},       {"XFD1048576", true, 16383, 1048575},
      {"XFE1", false, 0, 0},       {"A1048577", false, 0, 0},  {"A0", false, 0, 0},
      {"A-1", false, 0, 0},        {"A+1", false, 0, 0},       {"a1", false, 0, 0},
      {"A", false, 0, 0},          {"1", false, 0, 0},         {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", false, 0, 0},
      {"A99999999999999999999", false, 0, 0}, {"A1 ", false, 0, 0},
  };
  // Columns A to XFD (0 to 16383) and rows 1 to 1048576 are accepted, written as upper-case
  // letters then unsigned digits with nothing after. A run of 32 letters or 20 digits is refused
  // instead of wrapping.
  for (const auto& c : cells) {
    int col = -7, row = -7;
    EXPECT_EQ(ParseCellRef(c.ref, col, row), c.valid) << c.ref;
    if (c.valid) {
      EXPECT_EQ(col, c.col) << c.ref;
      EXPECT_EQ(row, c.row) << c.ref;
    }
  }
  const struct {
    const char* text;
    bool valid;
    int row;
  } rows[] = {{"1", true, 0}, {"1048576", true, 1048575}, {"0", false, 0}, {"-2147483648", false, 0},
              {"1048577", false, 0}, {"", false, 0}, {"+3", false, 0}, {"99999999999", false, 0}};
  for (const auto& r : rows) {
    int row = -7;
    // Row numbers are 1-based in the text and 0-based in the result, so "1048576" gives 1048575.
    EXPECT_EQ(ParseRowNumber(r.text, row), r.valid) << r.text;
    if (r.valid) {
      EXPECT_EQ(row, r.row) << r.text;
    }
  }
}

TEST(NativeExcelObject, ListsSheetsWithRowsTheirFirstRowAndCells) {
  TTempDir dir;
  const std::string path = dir.File("book.xlsx");
  std::string output;
  // Sheet "data" has a gap in its header row and an escaped "_x0041_", "empty" has no cells, and
  // "more" has one cell at B4.
  ASSERT_EQ(test::RunPython(dir.Path(), R"PY(
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "data"
ws.append(["name", "count", None, "x_x0041_"])
ws.append(["a", 1])
ws.append(["b", 2.5])
wb.create_sheet("empty")
s = wb.create_sheet("more")
s["B4"] = "deep"
wb.save(")PY" + path + R"PY(")
)PY",
                            &output),
            0)
      << output;
  TNativeExcelObject excel;
  excel.Open(path);
  // A sheet without cells is not listed.
  EXPECT_EQ(excel.SheetNames(), (std::vector<std::string>{"data", "more"}));
  EXPECT_EQ(excel.RowCount("data"), 3);
  // Sheet names match in any letter case, and the row count runs to the last used row: 4 for B4.
  EXPECT_EQ(excel.RowCount("MORE"), 4);
  EXPECT_EQ(excel.TotalRowCount(), 7);
  // The gap reads as "", and _x0041_ is unescaped to A.
  EXPECT_EQ(excel.FirstRow("data"), (std::vector<std::string>{"name", "count", "", "xA"}));
  // Rows and columns count from 1, so row 3, column 1 is "b"; the number 2.5 reads as "2.5".
  EXPECT_EQ(excel.GetCellText("data", 3, 1), "b");
  EXPECT_EQ(excel.GetCellText("data", 3, 2), "2.5");
  EXPECT_EQ(excel.GetCellText("more", 4, 2), "deep");
  EXPECT_EQ(excel.GetCellText("more", 1, 1), "");

  test::WriteFile(dir.File("bad.xlsx"), "garbage");
  try {
    excel.Open(dir.File("bad.xlsx"));
    FAIL() << "garbage was read";
  } catch (const Exception& e) {
    // rfind at position 0 checks that the message starts with the prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Can not read file \"" + dir.File("bad.xlsx") + "\" as Excel file: ", 0), 0u)
        << e.what();
  }
}

TEST(NativeExcelObject, ReadsExcel97Workbooks) {
  TTempDir dir;
  const std::string path = dir.File("book.xls");
  TSource source;
  for (const char* sheet : {"a", "b"}) {
    TDirectExcelWriter writer;
    SetUpWriter(writer, source.Struct, path, sheet);
    std::vector<TValueRow> rows;
    // Sheet a gets 2 records and b gets 4; each also has a header, giving 3 and 5 rows.
    for (int i = 0; i < (sheet[0] == 'a' ? 2 : 4); ++i) rows.push_back({std::to_string(i), "0.5", "t\xc3\xa9xt"});
    WriteRows(writer, rows);
  }
  TNativeExcelObject excel;
  excel.Open(path);
  EXPECT_EQ(excel.SheetNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(excel.RowCount("a"), 3);
  EXPECT_EQ(excel.RowCount("b"), 5);
  EXPECT_EQ(excel.TotalRowCount(), 8);
  EXPECT_EQ(excel.FirstRow("b"), (std::vector<std::string>{"id", "amount", "note"}));
  EXPECT_EQ(excel.GetCellText("b", 5, 1), "3");
  EXPECT_EQ(excel.GetCellText("b", 5, 2), "0.5");
  EXPECT_EQ(excel.GetCellText("b", 5, 3), "t\xc3\xa9xt");
  // 600 bytes of 'x', without the compound document signature.
  test::WriteFile(dir.File("bad.xls"), std::string(600, 'x'));
  EXPECT_THROW(excel.Open(dir.File("bad.xls")), Exception);
}

// An Excel 97 workbook written record by record as other programs write
// them: strings shared in several forms (8-bit, 16-bit, with formatting runs,
// continued in a second record with other flags), numbers as RK, MULRK and
// NUMBER, a formula with a number and one with a text result, a Boolean, and
// the stream small enough to live in the compound document's mini stream.
void MakeForeignXls(const std::string& dir, const std::string& path) {
  // The sheet offsets in the sheet records are worked out from the globals' length, including
  // their 4-byte EOF. The script asserts that the stream stays under 4096 bytes, and it lays the
  // stream out in 64-byte mini sectors, the Root Entry holding them from sector 3.
  std::string output;
  // The four shared strings are "abcd" in one-byte characters, "é中x" in two-byte ones, "rich" with
  // one formatting run, and a six-character string. The last one keeps three one-byte characters
  // in the SST and its last three in a CONTINUE of two-byte characters, giving "split!". Row 0
  // refers to them by index. RK values 5, 7, 8 and 9 carry the integer bit, and (123 << 2) | 3
  // also sets the divide-by-100 bit, giving 1.23.
  ASSERT_EQ(test::RunPython(dir, R"PY(
import struct
def rec(t, body): return struct.pack("<HH", t, len(body)) + body
def bof(dt): return rec(0x0809, struct.pack("<HHHHII", 0x600, dt, 0xDBB, 0x7CC, 0, 6))
def cell(r, c): return struct.pack("<HHH", r, c, 15)
strings = (struct.pack("<HB", 4, 0) + b"abcd" +
           struct.pack("<HB", 3, 1) + "\u00e9\u4e2dx".encode("utf-16-le") +
           struct.pack("<HBH", 4, 8, 1) + b"rich" + struct.pack("<HH", 0, 0) +
           struct.pack("<HB", 6, 0) + b"spl")
sst = rec(0xFC, struct.pack("<II", 4, 4) + strings) + rec(0x3C, b"\x01" + "it!".encode("utf-16-le"))
def rk_int(v): return (v << 2) | 2
kept = (bof(0x10) +
        rec(0xFD, cell(0, 0) + struct.pack("<I", 0)) + rec(0xFD, cell(0, 1) + struct.pack("<I", 1)) +
        rec(0xFD, cell(0, 2) + struct.pack("<I", 2)) + rec(0xFD, cell(0, 3) + struct.pack("<I", 3)) +
        rec(0x27E, cell(1, 0) + struct.pack("<I", rk_int(5))) +
        rec(0x27E, cell(1, 1) + struct.pack("<I", (123 << 2) | 3)) +
        rec(0xBD, struct.pack("<HH", 2, 0) + b"".join(struct.pack("<HI", 15, rk_int(v)) for v in (7, 8, 9)) + struct.pack("<H", 2)) +
        rec(0x204, cell(3, 0) + struct.pack("<HB", 10, 0) + b"label text") +
        rec(0x06, cell(4, 0) + struct.pack("<d", 2.5) + struct.pack("<HI", 0, 0) + b"\x00\x00") +
        rec(0x06, cell(4, 1) + b"\x00\x00\x00\x00\x00\x00\xff\xff" + struct.pack("<HI", 0, 0) + b"\x00\x00") +
        rec(0x207, struct.pack("<HB", 2, 0) + b"fs") +
        rec(0x205, cell(4, 2) + b"\x01\x00") +
        rec(0x203, cell(5, 0) + struct.pack("<d", -1.5)) +
        rec(0x0A, b""))
gone = bof(0x10) + rec(0xFD, cell(0, 0) + struct.pack("<I", 0)) + rec(0x0A, b"")
def boundsheet(offset, name): return rec(0x85, struct.pack("<IBBBB", offset, 0, 0, len(name), 0) + name)
font = rec(0x31, struct.pack("<HHHHHBBBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0, 5, 0) + b"Arial")
xfs = font * 4 + rec(0xE0, struct.pack("<HHHHHIIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0, 0x20C0)) * 15 + \
      rec(0xE0, struct.pack("<HHHHHIIH", 0, 0, 0x0001, 0x20, 0, 0, 0, 0x20C0))
head_len = len(bof(5)) + len(xfs) + len(boundsheet(0, b"kept")) + len(boundsheet(0, b"gone")) + len(sst) + 4
stream = (bof(5) + xfs + boundsheet(head_len, b"kept") + boundsheet(head_len + len(kept), b"gone") + sst +
          rec(0x0A, b"") + kept + gone)
assert len(stream) < 4096
mini = stream + b"\x00" * (-len(stream) % 64)
n_mini = len(mini) // 64
mini_sectors = (len(mini) + 511) // 512
mini += b"\x00" * (mini_sectors * 512 - len(mini))
END, FREE, FATS = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
fat = [FATS, END, END] + [3 + i + 1 if i + 1 < mini_sectors else END for i in range(mini_sectors)]
fat += [FREE] * (128 - len(fat))
minifat = [i + 1 if i + 1 < n_mini else END for i in range(n_mini)]
minifat += [FREE] * (128 - len(minifat))
def entry(name, kind, child, start, size):
    n = name.encode("utf-16-le")
    return (n + b"\x00" * (64 - len(n)) + struct.pack("<HBB", len(n) + 2 if name else 0, kind, 1) +
            struct.pack("<III", FREE, FREE, child) + b"\x00" * 36 + struct.pack("<IQ", start, size))
directory = (entry("Root Entry", 5, 1, 3, n_mini * 64) + entry("Workbook", 2, FREE, 0, len(stream)) +
             entry("", 0, FREE, 0, 0) * 2)
header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
          b"\x00" * 6 + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, 2, 1, END, 0) +
          struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
open(")PY" + path + R"PY(", "wb").write(header + struct.pack("<128I", *fat) + directory +
                                      struct.pack("<128I", *minifat) + mini)
)PY",
                            &output),
            0)
      << output;
}

TEST(NativeExcelObject, ReadsTheRecordsOtherProgramsWrite) {
  TTempDir dir;
  const std::string path = dir.File("foreign.xls");
  MakeForeignXls(dir.Path(), path);
  TNativeExcelObject excel;
  excel.Open(path);
  EXPECT_EQ(excel.SheetNames(), (std::vector<std::string>{"kept", "gone"}));
  // Rows 0 to 5 of "kept" are used.
  EXPECT_EQ(excel.RowCount("kept"), 6);
  // The continued string joins its one-byte and two-byte pieces into "split!".
  EXPECT_EQ(excel.FirstRow("kept"), (std::vector<std::string>{"abcd", "\xc3\xa9\xe4\xb8\xadx", "rich", "split!"}));
  // Rows and columns count from 1. The RK 5 is at (2,1), the RK 1.23 at (2,2) and the MULRK values
  // on row 3. Row 5 holds the formula results, the text coming from the STRING record, and the
  // Boolean reads "1".
  const std::vector<std::tuple<int, int, std::string>> cells = {
      {2, 1, "5"},  {2, 2, "1.23"}, {3, 1, "7"},           {3, 2, "8"},  {3, 3, "9"}, {4, 1, "label text"},
      {5, 1, "2.5"}, {5, 2, "fs"},  {5, 3, "1"},           {6, 1, "-1.5"}};
  for (const auto& [row, col, text] : cells) EXPECT_EQ(excel.GetCellText("kept", row, col), text) << row << "," << col;
}

TEST(ExcelWriter, ReplacingASheetOfAForeignXlsKeepsTheOtherSheetsValues) {
  TTempDir dir;
  const std::string path = dir.File("foreign.xls");
  MakeForeignXls(dir.Path(), path);
  TSource source;
  TDirectExcelWriter writer;
  // Save type "Replace" on "gone", so "kept" must be written out again with its values.
  SetUpWriter(writer, source.Struct, path, "gone");
  WriteRows(writer, {{"1", "2", "new"}});
  std::vector<TExpectedCell> expected = HeaderCells("gone", {"id", "amount", "note"});
  expected.push_back({"gone", 1, 0, true, "1"});
  expected.push_back({"gone", 1, 1, true, "2"});
  expected.push_back({"gone", 1, 2, false, "new"});
  // These are 0-based, as CompareWorkbook takes them. The Boolean at (4, 2) is expected as the
  // number 1: the comparer tags any xlrd cell other than a number or a text as "?", so the
  // rewritten sheet must hold a number there.
  const std::vector<std::tuple<int, int, bool, std::string>> kept = {
      {0, 0, false, "abcd"}, {0, 1, false, "\xc3\xa9\xe4\xb8\xadx"}, {0, 2, false, "rich"}, {0, 3, false, "split!"},
      {1, 0, true, "5"},     {1, 1, true, "1.23"},  {2, 0, true, "7"},     {2, 1, true, "8"},
      {2, 2, true, "9"},     {3, 0, false, "label text"}, {4, 0, true, "2.5"}, {4, 1, false, "fs"},
      {4, 2, true, "1"},     {5, 0, true, "-1.5"}};
  for (const auto& [row, col, number, value] : kept) expected.push_back({"kept", row, col, number, value});
  EXPECT_EQ(CompareWorkbook(dir.Path(), path, {"kept", "gone"}, expected), "");
}

// ------------------------------------------------------------- options

TEST(ExcelExportOptions, SavesLoadsComparesAndDescribes) {
  TTempDir dir;
  const std::string file = dir.File("s.uld");
  TExcelExportOptions options;
  options.SheetName = "orders";
  options.SaveType = "Replace";
  options.RecordLimit = 1000;
  options.ReplaceExistFile = true;
  options.SaveToFile(file, "Unload");
  // True is stored as -1.
  EXPECT_NE(ReadFile(file).find("ReplaceExistFile=-1"), std::string::npos);
  TExcelExportOptions loaded;
  loaded.LoadFromFile(file, "Unload");
  EXPECT_TRUE(loaded.SameAs(options));
  EXPECT_EQ(loaded.DescExtra(), "Sheet: orders");
  EXPECT_EQ(loaded.FileExt(), "");

  TExcelExportOptions defaults;
  // Loading from a file that was never written gives the defaults: a limit of 65536 and no
  // replacing of the file.
  defaults.LoadFromFile(dir.File("none.uld"), "Unload");
  EXPECT_EQ(defaults.RecordLimit, 65536);
  EXPECT_FALSE(defaults.ReplaceExistFile);

  struct TCase {
    const char* Text;
    bool Loads;
    bool Value;
  };
  // -1, 2, True and yes load as true, while 0, false and NO load as false. Any other word, such as
  // maybe, makes loading throw.
  const TCase cases[] = {{"-1", true, true}, {"0", true, false}, {"True", true, true}, {"false", true, false},
                         {"2", true, true},  {"yes", true, true},    {"NO", true, false},    {"maybe", false, false}};
  for (const TCase& c : cases) {
    TSessionFile(file).WriteString("Unload", "ReplaceExistFile", c.Text);
    TExcelExportOptions o;
    if (c.Loads) {
      o.LoadFromFile(file, "Unload");
      EXPECT_EQ(o.ReplaceExistFile, c.Value) << c.Text;
    } else {
      EXPECT_THROW(o.LoadFromFile(file, "Unload"), Exception) << c.Text;
    }
  }
}

}  // namespace
}  // namespace qb
