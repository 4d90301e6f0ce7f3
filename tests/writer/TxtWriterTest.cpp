/*
 * Tests the text writer: how a single value is escaped and quoted, how lines, header and trailing
 * delimiter are joined, which delimiter names are translated, and how unquoted numbers depend on
 * the source column types. Values enter a record through NewRecord then SetValue or SetNullValue,
 * and Line returns the joined record; the file helpers set a name, an encoding and field names and
 * write whole rows. Several checks read the written file back with Python's csv module in
 * different encodings and compare every cell as hexadecimal bytes.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::TValueRow;
using test::WriteRows;

// One escape case: the quote text, whether line breaks are replaced, the value (nullopt for NULL)
// and the expected line.
struct TEscapeCase {
  const char* name;
  const char* quote;
  bool replaceCRLF;
  std::optional<std::string> value;
  std::string expected;
};

// The line one value makes in a one-column file (without its CR LF).
std::string OneValueLine(const TEscapeCase& c) {
  // No file or delimiter is set, so Line returns just the one quoted value.
  TTxtWriter writer;
  writer.SetFieldNames({"v"});
  writer.SetQuote(c.quote);
  writer.SetReplaceCRLF(c.replaceCRLF);
  writer.NewRecord();
  if (c.value)
    writer.SetValue(0, *c.value);
  else
    writer.SetNullValue(0);
  return writer.Line();
}

// Worked cases: "\r\n\r\n\n\r\r\n" is CR LF, CR LF, LF, CR, CR LF, five breaks and five spaces,
// while LF then CR count as two. With "<<" the value "a<b<<c<<<" doubles each whole "<<" found
// left to right and leaves the last single "<", giving "c" followed by seven "<" including the
// closing quote. With a quote of two double-quote characters, a lone double quote in the value is
// not doubled.
TEST(TxtWriter, EscapingOfEveryCharacterItTouches) {
  const TEscapeCase cases[] = {
      {"plain", "\"", true, "abc", "\"abc\""},
      {"inner double quote doubled", "\"", true, "b\"c", "\"b\"\"c\""},
      {"only double quotes", "\"", true, "\"\"", "\"\"\"\"\"\""},
      {"CR LF becomes one space", "\"", true, "a\r\nb", "\"a b\""},
      {"lone CR becomes a space", "\"", true, "a\rb", "\"a b\""},
      {"lone LF becomes a space", "\"", true, "first line\nsecond line", "\"first line second line\""},
      {"LF CR are two line breaks", "\"", true, "a\n\rb", "\"a  b\""},
      {"CR LF pairs and lone breaks in a row", "\"", true, "\r\n\r\n\n\r\r\n", "\"     \""},
      {"line break at the end", "\"", true, "a\r", "\"a \""},
      {"quote and line break together", "\"", true, "x\"\r\ny\"", "\"x\"\" y\"\"\""},
      {"empty value", "\"", true, "", "\"\""},
      {"NULL", "\"", true, std::nullopt, "\"\""},
      {"non-ASCII", "\"", true, "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "\"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\""},
      {"delimiter and tab inside", "\"", true, "a,b\tc", "\"a,b\tc\""},
      {"line break kept without replacement", "\"", false, "a\r\nb\nc\rd", "\"a\r\nb\nc\rd\""},
      {"quote still doubled without replacement", "\"", false, "\"", "\"\"\"\""},
      {"single quote doubled", "'", true, "O'Brien's", "'O''Brien''s'"},
      {"double quote unchanged inside single quotes", "'", true, "say \"hi\"", "'say \"hi\"'"},
      {"no quote leaves quotes and delimiters bare", "", true, "a,\"b\"", "a,\"b\""},
      {"no quote still replaces line breaks", "", true, "a\r\nb", "a b"},
      {"no quote, NULL", "", true, std::nullopt, ""},
      {"two-character quote doubled where all of it stands", "<<", true, "a<b<<c<<<", "<<a<b<<<<c<<<<<<<"},
      {"two-character quote, one character of it alone", "\"\"", true, "b\"c", "\"\"b\"c\"\""},
      {"multi-byte quote doubled", "\xC2\xAB", true, "x\xC2\xABy", "\xC2\xABx\xC2\xAB\xC2\xABy\xC2\xAB"},
      {"bytes that are not UTF-8 pass through", "\"", true, "\xFF\x80", "\"\xFF\x80\""},
  };
  for (const TEscapeCase& c : cases) EXPECT_EQ(OneValueLine(c), c.expected) << c.name;
}

// Writes rows into a fresh file with the writer as the test set it up and
// returns the file's bytes.
std::string WriteFileWith(TTxtWriter& writer, const std::vector<std::string>& names, const std::vector<TValueRow>& rows) {
  TTempDir dir;
  test::SetUpTxtWriter(writer, dir.File("out.txt"), "UTF-8", names);
  WriteRows(writer, rows);
  return ReadFile(dir.File("out.txt"));
}

TEST(TxtWriter, LinesHeaderAndTrailingDelimiter) {
  {
    TTxtWriter writer;
    writer.SetDelimiter(",");
    writer.SetQuote("\"");
    // Without a header only the data line is written, and the empty third value still gets its
    // quotes.
    EXPECT_EQ(WriteFileWith(writer, {"a", "b", "c"}, {{"a", "b\"c", ""}}), "\"a\",\"b\"\"c\",\"\"\r\n");
  }
  {
    TTxtWriter writer;
    writer.SetDelimiter("|");
    writer.SetQuote("'");
    writer.SetHeader(true);
    writer.SetTrailing(true);
    // Trailing puts a delimiter after the last value of the header and of every line; NULL is
    // written as an empty quoted value.
    EXPECT_EQ(WriteFileWith(writer, {"id", "na\"me"}, {{"1", "x"}, {"2", std::nullopt}}),
              "'id'|'na\"me'|\r\n'1'|'x'|\r\n'2'|''|\r\n");
  }
  {  // header names are escaped as values are
    TTxtWriter writer;
    writer.SetDelimiter(",");
    writer.SetQuote("\"");
    writer.SetHeader(true);
    EXPECT_EQ(WriteFileWith(writer, {"c\"d", "e\r\nf\ng"}, {}), "\"c\"\"d\",\"e f g\"\r\n");
  }
  {  // and kept as they are where values are
    TTxtWriter writer;
    writer.SetDelimiter(",");
    writer.SetQuote("\"");
    writer.SetReplaceCRLF(false);
    writer.SetHeader(true);
    EXPECT_EQ(WriteFileWith(writer, {"c\"d", "e\r\nf"}, {}), "\"c\"\"d\",\"e\r\nf\"\r\n");
  }
  {  // texts of any length
    TTxtWriter writer;
    writer.SetDelimiter("||");
    writer.SetQuote("<<");
    // Delimiter and quote of two characters are written whole.
    EXPECT_EQ(WriteFileWith(writer, {"a", "b"}, {{"1", "2"}}), "<<1<<||<<2<<\r\n");
  }
  {  // no rows, no header: nothing but what the encoding starts with
    TTxtWriter writer;
    writer.SetDelimiter(",");
    // UTF-8 without BOM starts with nothing, so an empty table gives an empty file.
    EXPECT_EQ(WriteFileWith(writer, {"a"}, {}), "");
  }
}

// Only the upper-case words TAB and WHITESPACE are translated; any other text, the empty one
// included, is used as it stands.
TEST(TxtWriter, DelimiterNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"TAB", "\t"}, {"WHITESPACE", " "}, {"whitespace", "whitespace"}, {"Tab", "Tab"}, {"", ""}, {";", ";"},
  };
  for (const auto& [name, delimiter] : cases) {
    TTxtWriter writer;
    writer.SetDelimiter(name);
    EXPECT_EQ(writer.Delimiter(), delimiter) << name;
    EXPECT_EQ(WriteFileWith(writer, {"a", "b"}, {{"1", "2"}}), std::string("1") + delimiter + "2\r\n") << name;
  }
  // SetRawDelimiter skips the name translation, and SetQuoteChar stores the UTF-8 of one code
  // point, so U+00AB becomes C2 AB.
  TTxtWriter raw;
  raw.SetRawDelimiter("TAB");
  EXPECT_EQ(raw.Delimiter(), "TAB");
  raw.SetQuoteChar(U'"');
  EXPECT_EQ(raw.Quote(), "\"");
  raw.SetQuoteChar(U'\u00AB');
  EXPECT_EQ(raw.Quote(), "\xC2\xAB");
}

// With QuotedNumber off only the integer column is written bare, and its text is left exactly as
// given, even an empty value, a quote or CR LF, as row three shows; the BCD column is still
// quoted.
TEST(TxtWriter, UnquotedNumbersAreWrittenExactlyAsTheyAre) {
  TTableStruct source;
  source.SetSelectedNames({"id", "name", "amount"});
  source.FieldTypes().Set("id", ftInteger);
  source.FieldTypes().Set("name", ftString);
  source.FieldTypes().Set("amount", ftFMTBcd);  // not numeric for the writers
  TTempDir dir;
  TTxtWriter writer;
  writer.SetFileName(dir.File("n.csv"));
  writer.SetEncoding("UTF-8");
  writer.SetDelimiter(",");
  writer.SetQuote("\"");
  writer.SetQuotedNumber(false);
  writer.InitBySourceTableStruct(source);
  WriteRows(writer, {{"12", "x", "1.5"}, {"", "\"y\"", ""}, {"1\"\r\n2", "z", "3"}, {std::nullopt, std::nullopt, "4"}});
  EXPECT_EQ(ReadFile(dir.File("n.csv")),
            "12,\"x\",\"1.5\"\r\n"
            ",\"\"\"y\"\"\",\"\"\r\n"
            "1\"\r\n2,\"z\",\"3\"\r\n"
            ",\"\",\"4\"\r\n");
}

// No quote has been set, so the default quote is empty and the line is bare.
TEST(TxtWriter, MissingSourceTypeFailsTheRecordOnlyWhenNumbersAreUnquoted) {
  TTxtWriter writer;
  writer.SetFieldNames({"a", "b"});
  writer.SetSourceFieldNames({"a", "b"});
  writer.SetDelimiter(",");
  writer.NewRecord();
  writer.SetValue(0, "1");  // QuotedNumber is on: no look-up at all
  writer.SetValue(1, "2");
  EXPECT_EQ(writer.Line(), "1,2");

  // From here each value needs its source column type, and none is known yet, so SetValue throws.
  writer.SetQuotedNumber(false);
  writer.NewRecord();
  EXPECT_THROW(writer.SetValue(0, "1"), Exception);
  // The failed record leaves nothing behind in the next one.
  writer.NewRecord();  // the next record starts clean
  EXPECT_EQ(writer.Line(), "");

  TTableStruct source;
  source.SetSelectedNames({"a", "b"});
  // The type stored under "A" answers for column "a", so value 0 succeeds below while column "b"
  // has no type.
  source.FieldTypes().Set("A", ftLargeint);
  writer.InitBySourceTableStruct(source);  // types now known for "a" only
  writer.NewRecord();
  writer.SetValue(0, "7");
  try {
    writer.SetValue(1, "8");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTxtWriter.SetValue, no field type for source column 1 [b]");
  }
  // An index past both columns throws as well.
  EXPECT_THROW(writer.SetValue(5, "9"), Exception);
}

// Reads a delimited file with Python's csv module and returns each row as
// the hexadecimal UTF-8 of its cells ("-" for an empty cell).
std::vector<std::string> ReadWithPythonCsv(const std::string& path, const std::string& encoding,
                                           const std::string& delimiter = ",") {
  // The script prints each cell's bytes as hexadecimal so tabs, quotes and line breaks inside
  // cells cannot split the printed lines.
  TTempDir dir;
  test::WriteFile(dir.File("read.py"),
                  "import csv, sys\n"
                  "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                  "    for row in csv.reader(f, delimiter=sys.argv[3]):\n"
                  "        print(' '.join(c.encode('utf-8').hex() or '-' for c in row))\n");
  std::string output;
  const int status = test::RunCommand("/usr/bin/python3 '" + dir.File("read.py") + "' '" + path + "' " + encoding +
                                          " '" + delimiter + "'",
                                      &output, false);
  EXPECT_EQ(status, 0) << output;
  std::vector<std::string> rows;
  std::size_t start = 0;
  // Each row is one printed line ending in "\n"; text after the last newline would be dropped.
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(output.substr(start, end - start));
  return rows;
}

// Gives the same format as the Python script, with "-" for an empty cell, so rows compare as plain
// strings.
std::string HexCells(const std::vector<std::string>& cells) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::string& cell : cells) {
    if (!out.empty()) out += ' ';
    if (cell.empty()) out += '-';
    for (unsigned char c : cell) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Each row holds its index, four awkward values chosen by (i*7 + c*5) mod 18 and a run of i mod
// 300 copies of one letter; for i = 1 the picks are 7, 12, 17 and 4: "lone\nfeed", the CJK text,
// "\r\n" and "with \"quotes\"".
std::vector<TValueRow> AwkwardRows() {
  const std::vector<std::optional<std::string>> awkward = {
      "plain",         "",           std::nullopt,        "with,comma",   "with \"quotes\"", "\"",
      "line\r\nbreak", "lone\nfeed", "lone\rreturn",      " spaced ",     "tab\there",       "Gr\xC3\xBC\xC3\x9F" "e",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\x98\x80", "'single'", "-12.50", "0001", "\r\n",
  };
  std::vector<TValueRow> rows;
  for (int i = 0; i < 3000; ++i) {  // several buffers' worth
    TValueRow row;
    row.push_back(std::to_string(i));
    for (int c = 0; c < 4; ++c) row.push_back(awkward[(i * 7 + c * 5) % awkward.size()]);
    row.push_back(std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
    rows.push_back(row);
  }
  return rows;
}

// Python's utf-16 codec takes the byte order from a leading BOM, so both UTF-16 files can match
// only if each starts with one. Read-back must give the header plus every row, with NULL as an
// empty cell.
TEST(TxtWriter, CsvReadsBackWithPythonRowForRow) {
  const std::vector<std::string> names = {"n", "c\"1", "\"c2\"", "c,3", "c4", "long"};
  const std::vector<TValueRow> rows = AwkwardRows();
  struct TCase {
    const char* encoding;
    const char* pythonEncoding;
    bool replaceCRLF;
  };
  for (const TCase& c : {TCase{"UTF-8 + BOM", "utf-8-sig", false}, TCase{"UTF-8", "utf-8", true},
                         TCase{"Unicode", "utf-16", false}, TCase{"Unicode Big Endian", "utf-16", true}}) {
    TTempDir dir;
    const std::string path = dir.File("data.csv");
    TTxtExportOptions options;  // as a CSV page leaves it, with the header on
    options.Delimiter = ",";
    options.QuotedBy = "\"";
    options.Header = true;
    options.ReplaceCRLF = c.replaceCRLF;
    options.TableStruct().SetSelectedNames(names);
    // The writer must exist before its file name and encoding are set, and ConfigWriter then
    // copies the page's settings onto it.
    options.CreateWriter();
    options.Writer()->SetFileName(path);
    options.Writer()->SetEncoding(c.encoding);
    options.ConfigWriter();
    options.TxtWriter()->SetSourceFieldNames(names);
    WriteRows(*options.Writer(), rows);

    const std::vector<std::string> read = ReadWithPythonCsv(path, c.pythonEncoding);
    ASSERT_EQ(read.size(), rows.size() + 1) << c.encoding;
    EXPECT_EQ(read[0], HexCells(names)) << c.encoding;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> expected;
      for (const auto& value : rows[r]) {
        std::string text = value.value_or("");  // NULL is written as the empty value
        if (c.replaceCRLF) {
          // Every line break is one space: CR LF, a lone CR, a lone LF.
          for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
          for (char& ch : text)
            if (ch == '\r' || ch == '\n') ch = ' ';
        }
        expected.push_back(text);
      }
      ASSERT_EQ(read[r + 1], HexCells(expected)) << c.encoding << " row " << r;
    }
  }
}

TEST(TxtWriter, TsvWithTabDelimiterReadsBackWithPython) {
  // The guard fixes the ANSI code page to CP1252, so the UTF-8 "é" is written as one CP1252 byte
  // and reads back as the same UTF-8; the tab inside "x\ty" is inside quotes, so it does not split
  // the cell.
  test::TAnsiCodePageGuard codePage("CP1252");
  TTempDir dir;
  const std::string path = dir.File("data.tsv");
  TTxtWriter writer;
  test::SetUpTxtWriter(writer, path, "ANSI", {"a", "b"});
  writer.SetDelimiter("TAB");
  writer.SetQuoteChar(U'"');
  WriteRows(writer, {{"caf\xC3\xA9", "x\ty"}, {"\"q\"", std::nullopt}});
  EXPECT_EQ(ReadWithPythonCsv(path, "cp1252", "\t"),
            std::vector<std::string>({HexCells({"caf\xC3\xA9", "x\ty"}), HexCells({"\"q\"", ""})}));
}

}  // namespace
}  // namespace qb
