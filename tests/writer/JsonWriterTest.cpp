/*
 * Tests the JSON writer. The tests cover how each value becomes a member (bare numbers and
 * Booleans, embedded JSON, escaped text, base64 for binaries, ISO 8601 for dates), driven by
 * column type, date format and locale. They also cover the whole-file layouts, member and array
 * names, several tables in one file, and the saved export options. Most tests build a source
 * structure with SetUpJsonWriter and pass it to InitBySourceTableStruct. OneValue writes a single
 * record in the line layout and returns the member's value from Line. TDetectorGuard turns on date
 * detection for sampled columns, and two tests export a generated database and check the file with
 * Python.
 */
#include <gtest/gtest.h>

#include "format/DateFormatParser.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/MarkupTestUtil.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/JsonExportOptions.h"
#include "writer/JsonWriter.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::TValueRow;
using test::WriteRows;

// Types are paired with names by position; names beyond the type list get no source type, which
// MissingSourceTypeFailsTheRecord relies on.
void SetUpJsonWriter(TJsonWriter& writer, const std::string& path, const std::string& encoding,
                     const std::vector<std::string>& names, const std::vector<TFieldType>& types,
                     const std::string& table = "t") {
  writer.SetFileName(path);
  writer.SetEncoding(encoding);
  TTableStruct source;
  source.SetTable(table);
  source.SetSelectedNames(names);
  for (std::size_t i = 0; i < names.size() && i < types.size(); ++i) source.FieldTypes().Set(names[i], types[i]);
  writer.InitBySourceTableStruct(source);
}

// Installs the date format detection of the table structures while it lives.
class TDetectorGuard {
public:
  // Installs a factory that makes a TDetector and keeps the factory it replaced; the destructor
  // puts that one back, so detection stays on only while the guard lives.
  TDetectorGuard()
      : previous_(SetDateFormatDetectorFactory([](const std::string&) -> std::unique_ptr<TColumnDateFormatDetector> {
          return std::make_unique<TDetector>();
        })) {}
  ~TDetectorGuard() { SetDateFormatDetectorFactory(std::move(previous_)); }

private:
  class TDetector : public TColumnDateFormatDetector {
  public:
    // Each detector forwards to its own date-format parser, created once when the detector is
    // made.
    std::string DetectColumnFormat(const TSampleRows& rows, int column) override {
      return parser_->DetectColumnFormat(rows, static_cast<std::size_t>(column));
    }
    std::string FormatName(const std::string& format) override { return parser_->FormatName(format); }

  private:
    std::unique_ptr<TDateFormatParser> parser_ = CreateDateFormatParser();
  };
  TDateFormatDetectorFactory previous_;
};

// One value rule: a case name, the column's source type, the encoding, the value (empty optional
// for NULL), the expected member value, and an optional date format.
struct TValueCase {
  const char* name;
  TFieldType type;  // ftUnknown: the column has no source type at all
  const char* encoding;
  std::optional<std::string> value;
  std::string expected;  // the member's value as written
  // An empty string means the column has no date format.
  const char* dateFormat = "";
};

// The member value one column "v" gets in the line layout.
std::string OneValue(const TValueCase& c) {
  TTempDir dir;
  TJsonWriter writer;
  TTableStruct dest;
  dest.SetSelectedNames({"v"});
  // The date format is set on the destination structure under the column's name "v".
  if (*c.dateFormat) dest.DateFormats().Set("v", c.dateFormat);
  writer.SetDestTableStruct(&dest);
  if (c.type == ftUnknown)
    SetUpJsonWriter(writer, dir.File("v.json"), c.encoding, {"v"}, {});
  else
    SetUpJsonWriter(writer, dir.File("v.json"), c.encoding, {"v"}, {c.type});
  // The line layout writes each record as {"v":...} followed by CR LF, which the end of this
  // function strips.
  writer.SetJsonFormat("JSON Lines");
  writer.BeforeWork();
  writer.NewRecord();
  if (c.value)
    writer.SetValue(0, *c.value);
  else
    writer.SetNullValue(0);
  writer.Write();
  // Line holds the text of the record just written.
  std::string line = writer.Line();
  writer.AfterWork();
  const std::string start = "{\"v\":", end = "}\r\n";
  // Returns a marked string instead of throwing, so a mismatch shows the whole line in the case's
  // failure message.
  if (line.compare(0, start.size(), start) != 0 || line.size() < start.size() + end.size()) return "bad line: " + line;
  return line.substr(start.size(), line.size() - start.size() - end.size());
}

TEST(JsonWriter, ValuesEveryRule) {
  // 100 levels of nesting are still accepted as embedded JSON, while 600 are quoted as text.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const std::string nested = std::string(100, '[') + std::string(100, ']');
  const TValueCase cases[] = {
      {"text", ftWideString, "UTF-8", "abc", "\"abc\""},
      {"quote and backslash", ftWideString, "UTF-8", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters escaped", ftWideString, "UTF-8", std::string("l\r\n\t\b\f\x01\x1f\x7f\0", 10),
       "\"l\\r\\n\\t\\b\\f\\u0001\\u001f\x7f\\u0000\""},
      {"empty text", ftWideString, "UTF-8", "", "\"\""},
      {"NULL text", ftWideString, "UTF-8", std::nullopt, "null"},
      {"NULL integer", ftLargeint, "UTF-8", std::nullopt, "null"},
      {"NULL without any type", ftUnknown, "UTF-8", std::nullopt, "null"},
      {"empty integer", ftLargeint, "UTF-8", "", "null"},
      {"integer bare", ftLargeint, "UTF-8", "-12", "-12"},
      {"real bare", ftFloat, "UTF-8", "1.5e-07", "1.5e-07"},
      {"infinity quoted", ftFloat, "UTF-8", "inf", "\"inf\""},
      {"leading zeros quoted", ftInteger, "UTF-8", "007", "\"007\""},
      {"hexadecimal quoted", ftInteger, "UTF-8", "0x1F", "\"0x1F\""},
      {"blank around a number quoted", ftInteger, "UTF-8", " 5", "\" 5\""},
      {"currency with comma quoted", ftCurrency, "UTF-8", "3,5", "\"3,5\""},
      {"Boolean number", ftBoolean, "UTF-8", "1", "1"},
      {"Boolean word", ftBoolean, "UTF-8", "true", "true"},
      {"Boolean other word quoted", ftBoolean, "UTF-8", "yes", "\"yes\""},
      {"number in a text column quoted", ftWideString, "UTF-8", "42", "\"42\""},
      {"embedded object", ftWideString, "UTF-8", "{\"a\": [1, {\"b\": null}]}", "{\"a\": [1, {\"b\": null}]}"},
      {"embedded array", ftWideMemo, "UTF-8", "[1,2]", "[1,2]"},
      {"embedded JSON in a numeric column", ftLargeint, "UTF-8", "[3]", "[3]"},
      {"braces that are no JSON", ftWideString, "UTF-8", "{x}", "\"{x}\""},
      {"brackets that are no JSON", ftWideString, "UTF-8", "[draft] note]", "\"[draft] note]\""},
      {"two arrays are no JSON", ftWideString, "UTF-8", "[1] [2]", "\"[1] [2]\""},
      {"line break inside embedded string", ftWideString, "UTF-8", "[\"a\nb\"]", "\"[\\\"a\\nb\\\"]\""},
      {"deep but allowed nesting", ftWideString, "UTF-8", nested, nested},
      {"nesting too deep quoted", ftWideString, "UTF-8", deep, "\"" + deep + "\""},
      {"non-ASCII raw", ftWideString, "UTF-8", "\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA8", "\"\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA8\""},
      {"ANSI: \\u escapes", ftWideString, "ANSI", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\\u00e9\\u20ac\\ud83d\\ude00\""},
      {"ANSI: embedded JSON escaped", ftWideString, "ANSI", "[\"\xC3\xA9\"]", "[\"\\u00e9\"]"},
      {"no UTF-8: base64", ftBlob, "UTF-8", std::string("\x00\xFF", 2), "{\"$base64\":\"AP8=\"}"},
      {"date to ISO 8601", ftWideString, "UTF-8", "2024-01-31 13:45:00", "\"2024-01-31T13:45:00.000Z\"",
       "yyyy-mm-dd hh24:mi:ss"},
      {"date 1900-01-01 is a date", ftWideString, "UTF-8", "1900-01-01 00:00:00", "\"1900-01-01T00:00:00.000Z\"",
       "yyyy-mm-dd hh24:mi:ss"},
      {"date that does not fit kept as text", ftWideString, "UTF-8", "unknown", "\"unknown\"",
       "yyyy-mm-dd hh24:mi:ss"},
      {"not fitting text that names 1900 kept as text", ftWideString, "UTF-8", "about 1900", "\"about 1900\"",
       "yyyy-mm-dd hh24:mi:ss"},
      {"date with a format of the date only", ftWideString, "UTF-8", "2019-03-20", "\"2019-03-20T00:00:00.000Z\"",
       "yyyy-mm-dd"},
      {"empty date: empty text", ftWideString, "UTF-8", "", "\"\"", "yyyy-mm-dd hh24:mi:ss"},
      {"NULL date", ftWideString, "UTF-8", std::nullopt, "null", "yyyy-mm-dd hh24:mi:ss"},
      {"date in a numeric column quoted", ftLargeint, "UTF-8", "2024-01-31 13:45:00",
       "\"2024-01-31T13:45:00.000Z\"", "yyyy-mm-dd hh24:mi:ss"},
      {"Not A Date", ftWideString, "UTF-8", "2024-01-31", "\"2024-01-31\"", "Not A Date"},
      {"date in another form read in its own", ftWideString, "UTF-8", "31/01/2024 13:45:00",
       "\"2024-01-31T13:45:00.000Z\"", "yyyy-mm-dd hh24:mi:ss"},
      {"date read by detection", ftWideString, "UTF-8", "Jan 5, 2024", "\"2024-01-05T00:00:00.000Z\"",
       "Auto Detect"},
      {"impossible date kept as text", ftWideString, "UTF-8", "2024-02-30", "\"2024-02-30\"", "yyyy-mm-dd"},
      {"a number is no date", ftWideString, "UTF-8", "45322", "\"45322\"", "yyyy-mm-dd"},
  };
  for (const TValueCase& c : cases) EXPECT_EQ(OneValue(c), c.expected) << c.name;
}

TEST(JsonWriter, DecimalCommaOfFloatColumnsOnly) {
  // With a comma as the locale's decimal separator, only float columns turn the comma into a
  // point, and only the first comma; currency and text columns keep theirs.
  TLocaleInfo info = ClassicLocale();
  info.DecimalSeparator = ',';
  TLocaleOverride locale(info);
  EXPECT_EQ(OneValue({"float", ftFloat, "UTF-8", "3,5", "3.5"}), "3.5");
  EXPECT_EQ(OneValue({"float, first comma only", ftFloat, "UTF-8", "1,2,3", "\"1.2,3\""}), "\"1.2,3\"");
  EXPECT_EQ(OneValue({"currency keeps its comma", ftCurrency, "UTF-8", "3,5", ""}), "\"3,5\"");
  EXPECT_EQ(OneValue({"text keeps its comma", ftWideString, "UTF-8", "3,5", ""}), "\"3,5\"");
}

TEST(JsonWriter, MissingSourceTypeFailsTheRecord) {
  TTempDir dir;
  TJsonWriter writer;
  // Only "a" gets a type, so "b" has none.
  SetUpJsonWriter(writer, dir.File("m.json"), "UTF-8", {"a", "b"}, {ftLargeint});
  writer.SetJsonFormat("JSON Lines");
  writer.BeforeWork();
  writer.NewRecord();
  writer.SetValue(0, "1");
  // A plain value for the untyped column throws, and so does an index beyond the columns.
  EXPECT_THROW(writer.SetValue(1, "x"), Exception);
  EXPECT_THROW(writer.SetValue(7, "x"), Exception);
  writer.NewRecord();  // the next record starts clean
  writer.SetValue(0, "2");
  writer.SetValue(1, "[1]");  // embedded JSON needs no type
  writer.Write();
  writer.AfterWork();
  EXPECT_EQ(ReadFile(dir.File("m.json")), "{\"a\":2,\"b\":[1]}\r\n");
}

TEST(JsonWriter, LayoutsWholeFiles) {
  struct TCase {
    const char* layout;
    const char* encoding;
    std::vector<TValueRow> rows;
    std::string expected;
  };
  // "Array With Name" wraps the records in an object keyed by the table name "orders". Both array
  // layouts keep a blank line when there are no records. "JSON Lines" with no records gives an
  // empty file, and the MongoDB layout writes the same lines.
  const TCase cases[] = {
      {"Array With Name", "ANSI", {{"1", "x"}, {"2", "y"}},
       "{\r\n\t\"orders\":\r\n\t[\r\n"
       "\t\t{\r\n\t\t\t\"id\":1,\r\n\t\t\t\"name\":\"x\"\r\n\t\t},\r\n"
       "\t\t{\r\n\t\t\t\"id\":2,\r\n\t\t\t\"name\":\"y\"\r\n\t\t}\r\n"
       "\t]\r\n}"},
      {"Array With Name", "UTF-8", {}, "{\r\n\t\"orders\":\r\n\t[\r\n\r\n\t]\r\n}"},
      {"Array Without Name", "UTF-8", {{"1", "x"}, {"2", std::nullopt}},
       "[\r\n\t{\r\n\t\t\"id\":1,\r\n\t\t\"name\":\"x\"\r\n\t},\r\n\t{\r\n\t\t\"id\":2,\r\n\t\t\"name\":null\r\n\t}\r\n]"},
      {"Array Without Name", "UTF-8", {}, "[\r\n\r\n]"},
      {"One By One", "UTF-8", {{"1", "x"}, {"2", "y"}},
       "{\r\n\t\"id\":1,\r\n\t\"name\":\"x\"\r\n},\r\n{\r\n\t\"id\":2,\r\n\t\"name\":\"y\"\r\n}\r\n"},
      {"JSON Lines", "UTF-8", {{"1", "x"}, {"2", "y"}}, "{\"id\":1,\"name\":\"x\"}\r\n{\"id\":2,\"name\":\"y\"}\r\n"},
      {"MongoDB Export Format", "UTF-8", {{"1", "x"}}, "{\"id\":1,\"name\":\"x\"}\r\n"},
      {"JSON Lines", "UTF-8", {}, ""},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    TJsonWriter writer;
    // The table "orders" supplies the array name.
    SetUpJsonWriter(writer, dir.File("o.json"), c.encoding, {"id", "name"}, {ftLargeint, ftWideString}, "orders");
    writer.SetJsonFormat(c.layout);
    WriteRows(writer, c.rows);
    EXPECT_EQ(ReadFile(dir.File("o.json")), c.expected) << c.layout << " rows " << c.rows.size();
  }
}

// Several tables into one file keep the first table's columns; a later table
// with fewer columns still gives records without a dangling comma.
TEST(JsonWriter, LaterTableWithFewerColumnsStaysValid) {
  struct TCase {
    const char* layout;
    std::string expected;
  };
  const TCase cases[] = {
      {"Array With Name",
       "{\r\n\t\"orders\":\r\n\t[\r\n"
       "\t\t{\r\n\t\t\t\"id\":1,\r\n\t\t\t\"name\":\"x\",\r\n\t\t\t\"price\":2\r\n\t\t},\r\n"
       "\t\t{\r\n\t\t\t\"id\":7,\r\n\t\t\t\"name\":\"y\"\r\n\t\t}\r\n"
       "\t]\r\n}"},
      {"Array Without Name",
       "[\r\n\t{\r\n\t\t\"id\":1,\r\n\t\t\"name\":\"x\",\r\n\t\t\"price\":2\r\n\t},\r\n"
       "\t{\r\n\t\t\"id\":7,\r\n\t\t\"name\":\"y\"\r\n\t}\r\n]"},
      {"One By One",
       "{\r\n\t\"id\":1,\r\n\t\"name\":\"x\",\r\n\t\"price\":2\r\n},\r\n"
       "{\r\n\t\"id\":7,\r\n\t\"name\":\"y\"\r\n}\r\n"},
      {"JSON Lines", "{\"id\":1,\"name\":\"x\",\"price\":2}\r\n{\"id\":7,\"name\":\"y\"}\r\n"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string path = dir.File("o.json");
    TJsonWriter writer;
    // The first table has three columns; the second has two.
    SetUpJsonWriter(writer, path, "UTF-8", {"id", "name", "price"}, {ftLargeint, ftWideString, ftFloat}, "orders");
    writer.SetJsonFormat(c.layout);
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, "1");
    writer.SetValue(1, "x");
    writer.SetValue(2, "2");
    writer.Write();
    TTableStruct second;
    second.SetTable("archive");
    second.SetSelectedNames({"id", "name"});
    second.FieldTypes().Set("id", ftLargeint);
    second.FieldTypes().Set("name", ftWideString);
    // Switching tables between records keeps the file open and the first table's names, so the
    // second record ends at "name" with no trailing comma.
    writer.InitBySourceTableStruct(second);
    writer.NewRecord();
    writer.SetValue(0, "7");
    writer.SetValue(1, "y");
    writer.Write();
    writer.AfterWork();
    EXPECT_EQ(ReadFile(path), c.expected) << c.layout;
  }
}

TEST(JsonWriter, UnicodeFileLosesNoCharacterAtTheEnd) {
  TTempDir dir;
  TJsonWriter writer;
  SetUpJsonWriter(writer, dir.File("u.json"), "Unicode", {"id"}, {ftLargeint});
  writer.SetJsonFormat("Array Without Name");
  WriteRows(writer, {{"1"}, {"2"}});
  const std::string bytes = ReadFile(dir.File("u.json"));
  std::string expected = "\xFF\xFE";
  // After the FF FE mark, each ASCII character is followed by a zero byte, up to and including the
  // closing "]".
  for (char c : std::string("[\r\n\t{\r\n\t\t\"id\":1\r\n\t},\r\n\t{\r\n\t\t\"id\":2\r\n\t}\r\n]")) {
    expected += c;
    expected += '\0';
  }
  EXPECT_EQ(test::Hex(bytes), test::Hex(expected));
}

TEST(JsonWriter, ArrayNameAndMemberNames) {
  TTempDir dir;
  {  // no array name: the table's
    TJsonWriter writer;
    SetUpJsonWriter(writer, dir.File("a.json"), "UTF-8", {"id"}, {ftLargeint}, "orders");
    WriteRows(writer, {});
    EXPECT_EQ(writer.ArrayName(), "orders");
  }
  {  // nor a table name: the file name without folder and extension
    TJsonWriter writer;
    // With an empty table name, "export.2024.json" loses only its folder and last extension.
    SetUpJsonWriter(writer, dir.File("export.2024.json"), "UTF-8", {"id"}, {ftLargeint}, "");
    writer.SetJsonFormat("Array With Name");
    WriteRows(writer, {});
    EXPECT_EQ(writer.ArrayName(), "export.2024");
  }
  {  // names escaped; a repeated name does not hide the earlier member
    TJsonWriter writer;
    // A repeated "x" becomes "x_2", and the real "x_2" that follows becomes "x_2_2". With no types
    // every value is quoted, and the line layout ignores the array name.
    SetUpJsonWriter(writer, dir.File("n.json"), "UTF-8", {"a\"b\\", "x", "x", "x_2"}, {}, "");
    writer.SetJsonFormat("JSON Lines");
    writer.SetArrayName("unused");
    WriteRows(writer, {{"1", "2", "3", "4"}});
    EXPECT_EQ(ReadFile(dir.File("n.json")), "{\"a\\\"b\\\\\":\"1\",\"x\":\"2\",\"x_2\":\"3\",\"x_2_2\":\"4\"}\r\n");
  }
  {  // the array name is escaped
    TJsonWriter writer;
    SetUpJsonWriter(writer, dir.File("q.json"), "UTF-8", {"id"}, {ftLargeint}, "my \"table\"");
    writer.SetJsonFormat("Array With Name");
    WriteRows(writer, {});
    EXPECT_EQ(ReadFile(dir.File("q.json")), "{\r\n\t\"my \\\"table\\\"\":\r\n\t[\r\n\r\n\t]\r\n}");
  }
}

// Without source types the destination structure's numeric columns decide;
// the sample decides them (and the date columns) when one is read. Lists are
// looked up under the source name, not the mapped destination name.
TEST(JsonWriter, SampleAndColumnMapDecideWithoutSourceTypes) {
  // Reading a sample needs date detection installed for the test's lifetime.
  TDetectorGuard detector;
  TTempDir dir;
  TJsonWriter writer;
  TTableStruct dest;
  dest.SetSelectedNames({"n", "d", "t"});
  writer.SetDestTableStruct(&dest);
  writer.SetFileName(dir.File("s.json"));
  writer.SetEncoding("UTF-8");
  writer.SetJsonFormat("JSON Lines");
  // With no source types, the writer asks for a sample.
  ASSERT_TRUE(writer.NeedReadSourceSample());
  TTableStruct source;
  source.SetSelectedNames({"n", "d", "t"});
  writer.InitBySourceTableStruct(source);
  // From the sample, "n" is found numeric and added to the destination's NumericColumns, "d" is
  // found to be a date, and "t" stays text.
  writer.ReadSourceSample({{"1", "2024-01-31 13:45:00", "abc"}, {"2.5", "2024-02-01 00:00:00", "x"}});
  EXPECT_TRUE(dest.NumericColumns().Contains("n"));
  // The "7" in "t" stays quoted text; an empty "n" becomes null and an empty "d" becomes empty
  // text.
  WriteRows(writer, {{"3", "2024-03-01 08:00:00", "7"}, {"", "", ""}});
  EXPECT_EQ(ReadFile(dir.File("s.json")),
            "{\"n\":3,\"d\":\"2024-03-01T08:00:00.000Z\",\"t\":\"7\"}\r\n{\"n\":null,\"d\":\"\",\"t\":\"\"}\r\n");

  // A map that renames: the format set for the destination name is not used.
  TTempDir dir2;
  TJsonWriter mapped;
  TTableStruct map;
  map.SetSelectedNames({"when"});
  map.DateFormats().Set("when", "yyyy-mm-dd hh24:mi:ss");
  // The map renames "d" to "when". The date format is set under "when", but lists are looked up
  // under the source name "d", so the value stays text.
  mapped.SetDestTableStruct(&map);
  mapped.SetFileName(dir2.File("m.json"));
  mapped.SetEncoding("UTF-8");
  mapped.SetJsonFormat("JSON Lines");
  TTableStruct src;
  src.SetSelectedNames({"d"});
  src.FieldTypes().Set("d", ftWideString);
  mapped.InitBySourceTableStruct(src);
  WriteRows(mapped, {{"2024-01-31 13:45:00"}});
  EXPECT_EQ(ReadFile(dir2.File("m.json")), "{\"when\":\"2024-01-31 13:45:00\"}\r\n");
}

TEST(JsonExportOptions, KeysRoundTripAndConfigureTheWriter) {
  TTempDir dir;
  const std::string file = dir.File("s.uld");
  TJsonExportOptions fresh;
  // Loading from a file that does not exist leaves the defaults in place.
  fresh.LoadFromFile(dir.File("none.uld"), "Unload");
  EXPECT_EQ(fresh.JsonFormat, "Array With Name");
  EXPECT_EQ(fresh.ArrayName, "");

  TJsonExportOptions saved;
  saved.JsonFormat = "JSON Lines";
  saved.ArrayName = "rows";
  saved.SaveToFile(file, "Unload");
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("JsonFormat=JSON Lines"), std::string::npos);
  EXPECT_NE(text.find("ArrayName=rows"), std::string::npos);
  TJsonExportOptions loaded;
  loaded.LoadFromFile(file, "Unload");
  EXPECT_TRUE(loaded.SameAs(saved));
  // Setting the source name also sets ArrayName, so the options no longer match the saved ones.
  loaded.SetSourceName("orders");
  EXPECT_EQ(loaded.ArrayName, "orders");
  EXPECT_FALSE(loaded.SameAs(saved));
  loaded.Assign(saved);
  EXPECT_TRUE(loaded.SameAs(saved));
  EXPECT_EQ(loaded.FileExt(), "json");

  loaded.TableStruct().SetSelectedNames({"x"});
  loaded.CreateWriter();
  loaded.ConfigWriter();
  ASSERT_NE(loaded.JsonWriter(), nullptr);
  EXPECT_EQ(loaded.JsonWriter()->JsonFormat(), "JSON Lines");
  EXPECT_EQ(loaded.JsonWriter()->ArrayName(), "rows");
  EXPECT_EQ(loaded.JsonWriter()->FieldNames(), std::vector<std::string>{"x"});
}

// Every stored value of a table with every storage class and the awkward
// characters reads back with Python's json module, row for row, in every
// layout.
TEST(JsonWriter, AwkwardTableReadsBackWithPython) {
  TTempDir dir;
  const std::string db = dir.File("awkward.db");
  test::MakeAwkwardDatabase(db);
  struct TCase {
    const char* layout;
    const char* encoding;
    const char* pythonEncoding;
  };
  for (const TCase& c : {TCase{"Array With Name", "UTF-8", "utf-8"}, TCase{"Array Without Name", "UTF-8 + BOM", "utf-8-sig"},
                         TCase{"One By One", "Unicode", "utf-16"}, TCase{"JSON Lines", "ANSI", "ascii"},
                         TCase{"MongoDB Export Format", "Unicode Big Endian", "utf-16"}}) {
    const std::string path = dir.File("awkward.json");
    TJsonExportOptions options;
    options.JsonFormat = c.layout;
    options.CreateWriter();
    options.Writer()->SetFileName(path);
    options.Writer()->SetEncoding(c.encoding);
    options.ConfigWriter();
    test::ExportTable(*options.Writer(), db, "awkward");
    std::string output;
    const int status = test::RunMarkupCheck(
        "json '" + path + "' '" + db + "' awkward '" + c.layout + "' " + c.pythonEncoding, output);
    EXPECT_EQ(status, 0) << c.layout << " " << c.encoding << "\n" << output;
  }
}

TEST(JsonWriter, SeveralTablesIntoOneFile) {
  TTempDir dir;
  const std::string db = dir.File("awkward.db");
  test::MakeAwkwardDatabase(db);
  const std::string path = dir.File("set.json");
  TJsonWriter writer;
  writer.SetFileName(path);
  writer.SetEncoding("UTF-8");
  writer.SetJsonFormat("Array With Name");
  // Two exports of the same table into one "Array With Name" file must still give a single member
  // "awkward", which Python reads with 100 records.
  test::ExportTable(writer, db, "awkward", true, false);
  test::ExportTable(writer, db, "awkward", false, true);
  std::string output;
  const int status = test::RunCommand(
      "/usr/bin/python3 -c \"import sys, json; d = json.load(open(sys.argv[1])); print(list(d), len(d['awkward']))\" '" +
          path + "'",
      &output, true);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "['awkward'] 100\n");
}

}  // namespace
}  // namespace qb
