/*
 * Tests the XML writer and its export options directly, without running the program. Single-value
 * cases go through OneValue, which cuts out of Line() just the text that SetValue or SetNullValue
 * adds to a one-column record. Whole-file tests drive BeforeWork, NewRecord, SetValue, Write and
 * AfterWork through WriteRows and compare the bytes written, or parse the file with Python's
 * xml.etree. ToXmlName and TXmlExportOptions are checked on their own: name escaping, root and
 * record names derived from a table name, session-file keys and writer setup.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "base/SessionFile.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/MarkupTestUtil.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/XmlExportOptions.h"
#include "writer/XmlWriter.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::TValueRow;
using test::WriteRows;

// Bytes as Python's bytes.hex() writes them.
std::string LowerHex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // c >> 4 picks the high nibble and c & 15 the low one, so the byte 0x3C becomes "3c". Unlike
    // test::Hex there is no separator and the digits are lower case, matching what the Python
    // one-liner prints.
    out += "0123456789abcdef"[c >> 4];
    out += "0123456789abcdef"[c & 15];
  }
  return out;
}

// A writer of the given columns and source types for path.
void SetUpXmlWriter(TXmlWriter& writer, const std::string& path, const std::string& encoding,
                    const std::vector<std::string>& names, const std::vector<TFieldType>& types,
                    const std::string& table = "t") {
  writer.SetFileName(path);
  writer.SetEncoding(encoding);
  TTableStruct source;
  source.SetTable(table);
  source.SetSelectedNames(names);
  // Stops at the shorter list, so a column without a type keeps the struct's default.
  // NamesThatAreNoXmlNames relies on this by passing no types at all.
  for (std::size_t i = 0; i < names.size() && i < types.size(); ++i) source.FieldTypes().Set(names[i], types[i]);
  // The writer takes its column names and its table name from the struct; the table name becomes
  // the record element's name.
  writer.InitBySourceTableStruct(source);
}

struct TValueCase {
  const char* name;
  // Either "Child Element" or "Attribute"; OneValue picks the closing text from it.
  const char* nodeType;
  // Chooses the form of the value: the cases show ftWideMemo and ftBlob going into CDATA in
  // child-element mode, while ftWideString is escaped.
  TFieldType type;
  const char* encoding;
  // std::nullopt makes OneValue call SetNullValue instead of SetValue.
  std::optional<std::string> value;
  std::string expected;  // what the value adds to the record
};

// The text one value adds to a record of one column "v" (in attribute mode
// including what Write adds before "/>").
std::string OneValue(const TValueCase& c) {
  TTempDir dir;
  TXmlWriter writer;
  // The table name "r" names the record, which is why the closing text below is "</r>".
  SetUpXmlWriter(writer, dir.File("v.xml"), c.encoding, {"v"}, {c.type}, "r");
  writer.SetFieldNodeType(c.nodeType);
  writer.BeforeWork();
  writer.NewRecord();
  // Right after NewRecord, Line() holds only the record's opening text. After Write it holds that
  // opening, then the value, then the closing text, so the value lies between the two.
  const std::string start = writer.Line();
  if (c.value)
    writer.SetValue(0, *c.value);
  else
    writer.SetNullValue(0);
  writer.Write();
  const std::string line = writer.Line();
  writer.AfterWork();
  // Child-element records close with an indented end tag, attribute records with "/>". In
  // attribute mode the space that Write puts before "/>" stays in the result, as the expected
  // strings show.
  const std::string end = std::string(c.nodeType) == "Child Element" ? "  </r>\r\n" : "/>\r\n";
  // A line that does not begin with the opening text, or is too short to hold both ends, is
  // returned whole. The mismatch then shows the actual line instead of failing on a bad substr.
  if (line.compare(0, start.size(), start) != 0 || line.size() < start.size() + end.size()) return "bad line: " + line;
  // For the double-quote attribute case, the line is the opening, then v="x&quot;y" followed by a
  // space, then "/>\r\n", and only the middle part is returned.
  return line.substr(start.size(), line.size() - start.size() - end.size());
}

TEST(XmlWriter, ValuesEveryEscapeAndFallback) {
  const char* child = "Child Element";
  const char* attr = "Attribute";
  // In element text the five entities are escaped and CR becomes &#13;, while LF and TAB stay raw.
  // A control character, NUL, invalid UTF-8 or U+FFFF switches the whole value to base64 with an
  // encoding attribute. Under ANSI, characters are written as numeric references. A LOB's "]]>" is
  // split across two CDATA sections. In attributes, TAB, LF and CR become references and a base64
  // value adds a marker attribute.
  const TValueCase cases[] = {
      {"plain", child, ftWideString, "UTF-8", "abc", "    <v>abc</v>\r\n"},
      {"less-than and ampersand", child, ftWideString, "UTF-8", "a<b&c", "    <v>a&lt;b&amp;c</v>\r\n"},
      {"all five entities", child, ftWideString, "UTF-8", "&<>'\"", "    <v>&amp;&lt;&gt;&apos;&quot;</v>\r\n"},
      {"entity text escaped once", child, ftWideString, "UTF-8", "&amp;", "    <v>&amp;amp;</v>\r\n"},
      {"CDATA end in plain text", child, ftWideString, "UTF-8", "]]>", "    <v>]]&gt;</v>\r\n"},
      {"empty value: start and end tag", child, ftWideString, "UTF-8", "", "    <v></v>\r\n"},
      {"NULL as the empty value", child, ftWideString, "UTF-8", std::nullopt, "    <v></v>\r\n"},
      {"non-ASCII and beyond the BMP", child, ftWideString, "UTF-8", "\xC3\xA9\xF0\x9F\x98\x80",
       "    <v>\xC3\xA9\xF0\x9F\x98\x80</v>\r\n"},
      {"CR kept as reference, LF and TAB raw", child, ftWideString, "UTF-8", "a\r\nb\tc", "    <v>a&#13;\nb\tc</v>\r\n"},
      {"control character: base64", child, ftWideString, "UTF-8", "\x01", "    <v encoding=\"base64\">AQ==</v>\r\n"},
      {"NUL: base64", child, ftWideString, "UTF-8", std::string("a\0b", 3), "    <v encoding=\"base64\">YQBi</v>\r\n"},
      {"bytes that are no UTF-8: base64", child, ftWideString, "UTF-8", "\xFF", "    <v encoding=\"base64\">/w==</v>\r\n"},
      {"U+FFFF: base64", child, ftWideString, "UTF-8", "\xEF\xBF\xBF", "    <v encoding=\"base64\">77+/</v>\r\n"},
      {"ANSI: character references", child, ftWideString, "ANSI", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80<",
       "    <v>&#xE9;&#x20AC;&#x1F600;&lt;</v>\r\n"},
      {"text LOB in CDATA", child, ftWideMemo, "UTF-8", "x", "    <v><![CDATA[x]]></v>\r\n"},
      {"binary LOB in CDATA", child, ftBlob, "UTF-8", "ab", "    <v><![CDATA[ab]]></v>\r\n"},
      {"markup raw inside CDATA", child, ftWideMemo, "UTF-8", "<&>\"'", "    <v><![CDATA[<&>\"']]></v>\r\n"},
      {"empty LOB: no CDATA", child, ftWideMemo, "UTF-8", "", "    <v></v>\r\n"},
      {"NULL LOB: no CDATA", child, ftWideMemo, "UTF-8", std::nullopt, "    <v></v>\r\n"},
      {"CDATA end split over two sections", child, ftWideMemo, "UTF-8", "a]]>b",
       "    <v><![CDATA[a]]]]><![CDATA[>b]]></v>\r\n"},
      {"brackets that end no CDATA", child, ftWideMemo, "UTF-8", "]] ]>]", "    <v><![CDATA[]] ]>]]]></v>\r\n"},
      {"CR in CDATA as reference between sections", child, ftWideMemo, "UTF-8", "a\rb",
       "    <v><![CDATA[a]]>&#13;<![CDATA[b]]></v>\r\n"},
      {"control character in a LOB: base64", child, ftWideMemo, "UTF-8", "\x02", "    <v encoding=\"base64\">Ag==</v>\r\n"},
      {"ANSI in CDATA: reference between sections", child, ftWideMemo, "ANSI", "\xC3\xA9",
       "    <v><![CDATA[]]>&#xE9;<![CDATA[]]></v>\r\n"},
      {"attribute: double quote", attr, ftWideString, "UTF-8", "x\"y", "v=\"x&quot;y\" "},
      {"attribute: TAB, LF, CR as references", attr, ftWideString, "UTF-8", "a\tb\nc\rd", "v=\"a&#9;b&#10;c&#13;d\" "},
      {"attribute: LOB escaped, no CDATA", attr, ftWideMemo, "UTF-8", "<a]]>", "v=\"&lt;a]]&gt;\" "},
      {"attribute: empty", attr, ftWideString, "UTF-8", "", "v=\"\" "},
      {"attribute: NULL", attr, ftWideString, "UTF-8", std::nullopt, "v=\"\" "},
      {"attribute: base64 and its marker", attr, ftWideString, "UTF-8", "\x01", "v=\"AQ==\" base64=\"v\" "},
  };
  // Each case is independent and reports its name, so one failing escape does not hide the others.
  for (const TValueCase& c : cases) EXPECT_EQ(OneValue(c), c.expected) << c.name;
}

TEST(XmlWriter, DefaultNamesChildElementsWholeFile) {
  TTempDir dir;
  TXmlWriter writer;
  SetUpXmlWriter(writer, dir.File("o.xml"), "UTF-8", {"id", "name"}, {ftLargeint, ftWideString}, "orders");
  // The NULL in the second row becomes an empty start/end tag pair, as in the single-value case.
  WriteRows(writer, {{"1", "x"}, {"2", std::nullopt}});
  // The file ends right after the root end tag, with no CRLF following it.
  EXPECT_EQ(ReadFile(dir.File("o.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n"
            "  <orders>\r\n    <id>1</id>\r\n    <name>x</name>\r\n  </orders>\r\n"
            "  <orders>\r\n    <id>2</id>\r\n    <name></name>\r\n  </orders>\r\n"
            "</DataSet>");
  // Although the records were named "orders", the record name reads empty after the run, whereas
  // the root name and node type keep their defaults.
  EXPECT_EQ(writer.RecordName(), "");  // taken afresh by the next run
  EXPECT_EQ(writer.RootName(), "DataSet");
  EXPECT_EQ(writer.FieldNodeType(), "Child Element");
}

TEST(XmlWriter, AttributeModeAndEmptyTable) {
  TTempDir dir;
  {
    TXmlWriter writer;
    SetUpXmlWriter(writer, dir.File("a.xml"), "UTF-8", {"id", "name"}, {ftLargeint, ftWideString}, "orders");
    // Names set explicitly replace both the default root and the name taken from the table.
    writer.SetFieldNodeType("Attribute");
    writer.SetRootName("Orders");
    writer.SetRecordName("Order");
    WriteRows(writer, {{"1", "x"}});
    EXPECT_EQ(ReadFile(dir.File("a.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Orders>\r\n  <Order id=\"1\" name=\"x\" />\r\n</Orders>");
  }
  {
    TXmlWriter writer;
    // With no rows, the root is opened and closed with nothing between.
    SetUpXmlWriter(writer, dir.File("e.xml"), "UTF-8", {"id"}, {ftLargeint}, "");
    WriteRows(writer, {});
    EXPECT_EQ(ReadFile(dir.File("e.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n</DataSet>");
  }
  {  // no table name: records are named "Record"
    TXmlWriter writer;
    SetUpXmlWriter(writer, dir.File("r.xml"), "UTF-8", {"id"}, {ftLargeint}, "");
    WriteRows(writer, {{"5"}});
    EXPECT_NE(ReadFile(dir.File("r.xml")).find("  <Record>\r\n    <id>5</id>\r\n  </Record>\r\n"), std::string::npos);
  }
}

TEST(XmlWriter, NamesThatAreNoXmlNames) {
  struct TCase {
    const char* name;
    bool nonAscii;
    const char* expected;
  };
  // A character that may not appear becomes _xHHHH_, with the code point in upper-case hex: four
  // digits, or eight beyond the BMP. A digit or '-' is escaped only in first position, and ':'
  // always. An empty name becomes "_". With nonAscii false every non-ASCII character is escaped,
  // and an invalid byte is escaped by its own value.
  const TCase cases[] = {
      {"id", true, "id"},
      {"odd name", true, "odd_x0020_name"},
      {"1st", true, "_x0031_st"},
      {"-x.y-1", true, "_x002D_x.y-1"},
      {"a:b", true, "a_x003A_b"},
      {"", true, "_"},
      {"a\"q<&'", true, "a_x0022_q_x003C__x0026__x0027_"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9", false, "_x00E9_t_x00E9_"},
      {"\xF3\xB0\x80\x80", true, "_x000F0000_"},
      {"\xFF", true, "_x00FF_"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", true, "\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ToXmlName(c.name, c.nonAscii), c.expected) << c.name;

  // Attribute names of one record are made unique; element names need not be.
  TTempDir dir;
  TXmlWriter writer;
  // Types are empty, so every column keeps the default type. The table name contains a space to
  // show record names escaped as well.
  SetUpXmlWriter(writer, dir.File("d.xml"), "UTF-8", {"a", "a", "a_2", "base64"}, {}, "my table");
  writer.SetFieldNodeType("Attribute");
  WriteRows(writer, {{"1", "2", "3", "\x01"}});
  // The second "a" becomes a_2, so the real a_2 collides and becomes a_2_2. The base64 marker
  // attribute would clash with the column "base64", so it is written as "_base64", and its value
  // names the base64-encoded column.
  EXPECT_EQ(ReadFile(dir.File("d.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n"
            "  <my_x0020_table a=\"1\" a_2=\"2\" a_2_2=\"3\" base64=\"AQ==\" _base64=\"base64\" />\r\n</DataSet>");
}

TEST(XmlWriter, DeclarationFollowsTheEncodingAndParses) {
  struct TCase {
    const char* encoding;
    const char* declared;
    std::string_view bom;
  };
  // ANSI declares ISO-8859-1 and both UTF-16 forms declare UTF-16; the byte order marks are the
  // standard little- and big-endian ones. An empty encoding writes little-endian UTF-16 without a
  // mark.
  const TCase cases[] = {
      {"ANSI", "ISO-8859-1", ""},
      {"UTF-8", "UTF-8", ""},
      {"UTF-8 + BOM", "UTF-8", "\xEF\xBB\xBF"},
      {"Unicode", "UTF-16", "\xFF\xFE"},
      {"Unicode Big Endian", "UTF-16", "\xFE\xFF"},
      {"", "UTF-16", ""},  // written as UTF-16 little-endian without a mark
  };
  // Mixes non-ASCII text, a character beyond the BMP, "<" and CRLF. A raw CRLF would come back as
  // LF after parsing, so the value only survives intact if CR is written as a reference.
  const std::string value = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80<\r\n";
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string path = dir.File("x.xml");
    TXmlWriter writer;
    SetUpXmlWriter(writer, path, c.encoding, {"v"}, {ftWideString});
    WriteRows(writer, {{value}});
    const std::string bytes = ReadFile(path);
    // An empty mark compares an empty prefix, so that line checks only that nothing is expected.
    EXPECT_EQ(bytes.substr(0, c.bom.size()), c.bom) << c.encoding;
    std::string output;
    const int status = test::RunCommand(
        "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "print(r[0][0].text.encode('utf-8').hex())\" '" + path + "'",
        &output, true);
    EXPECT_EQ(status, 0) << c.encoding << ": " << output;
    // print adds the trailing newline; the hex compares the parsed text byte for byte in UTF-8.
    EXPECT_EQ(output, LowerHex(value) + "\n") << c.encoding;
    // In UTF-16 files the declaration is stored as two-byte characters, so a byte search for its
    // ASCII text applies only to the ANSI and UTF-8 cases.
    if (std::string(c.encoding) == "ANSI" || std::string(c.encoding).find("UTF-8") != std::string::npos) {
      EXPECT_NE(bytes.find(std::string("encoding=\"") + c.declared + "\""), std::string::npos) << c.encoding;
    }
  }
}

TEST(XmlWriter, SetSourceNameDerivesRootAndRecord) {
  struct TCase {
    const char* table;
    const char* root;
    const char* record;
  };
  // The cases fix the derivation. Without a final "s" the root gets a plural ("Company" gives
  // "Companies", "Staff" gives "Staffs"), and a name ending in "s" is kept. The record comes from
  // the table name as listed, for example "Categories" gives "category" and "SERIES" gives "sery".
  // An empty name leaves both empty.
  const TCase cases[] = {
      {"Categories", "Categories", "category"}, {"Orders", "Orders", "Order"},   {"Company", "Companies", "Company"},
      {"ITEM", "ITEMS", "ITEM"},                {"Staff", "Staffs", "Staff"},    {"COMPANY", "COMPANIES", "COMPANY"},
      {"BUSINESSES", "BUSINESSES", "BUSINESSE"}, {"SERIES", "SERIES", "sery"},   {"", "", ""},
  };
  for (const TCase& c : cases) {
    TXmlExportOptions options;
    options.SetSourceName(c.table);
    EXPECT_EQ(options.RootName, c.root) << c.table;
    EXPECT_EQ(options.RecordName, c.record) << c.table;
  }
}

TEST(XmlExportOptions, KeysRoundTripAndConfigureTheWriter) {
  TTempDir dir;
  const std::string file = dir.File("s.uld");
  TXmlExportOptions saved;
  saved.RootName = "Root";
  saved.RecordName = "Row";
  saved.FieldNodeType = "Attribute";
  // Writes the options as key=value lines into the named section, which the find calls below look
  // for.
  saved.SaveToFile(file, "Unload");
  const std::string text = ReadFile(file);
  for (const char* line : {"RootName=Root", "RecordName=Row", "FieldNodeType=Attribute"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  TXmlExportOptions loaded;
  loaded.LoadFromFile(file, "Unload");
  // SameAs compares the three names; the next two steps show that one changed name breaks it and
  // Assign restores it.
  EXPECT_TRUE(loaded.SameAs(saved));
  loaded.RecordName = "Other";
  EXPECT_FALSE(loaded.SameAs(saved));
  loaded.Assign(saved);
  EXPECT_TRUE(loaded.SameAs(saved));
  EXPECT_EQ(loaded.FileExt(), "xml");

  TXmlExportOptions empty;
  // Loading from a file that does not exist leaves all three names empty.
  empty.LoadFromFile(dir.File("none.uld"), "Unload");
  EXPECT_EQ(empty.RootName + empty.RecordName + empty.FieldNodeType, "");

  loaded.TableStruct().SetSelectedNames({"x", "y"});
  // CreateWriter must come first: XmlWriter() is checked for null before ConfigWriter copies the
  // names and selected columns into it.
  loaded.CreateWriter();
  ASSERT_NE(loaded.XmlWriter(), nullptr);
  loaded.ConfigWriter();
  EXPECT_EQ(loaded.XmlWriter()->RootName(), "Root");
  EXPECT_EQ(loaded.XmlWriter()->RecordName(), "Row");
  EXPECT_EQ(loaded.XmlWriter()->FieldNodeType(), "Attribute");
  EXPECT_EQ(loaded.XmlWriter()->FieldNames(), (std::vector<std::string>{"x", "y"}));
}

// Every stored value of a table with every storage class and the awkward
// characters reads back with xml.etree, row for row.
TEST(XmlWriter, AwkwardTableReadsBackWithPython) {
  TTempDir dir;
  const std::string db = dir.File("awkward.db");
  test::MakeAwkwardDatabase(db);
  struct TCase {
    const char* nodeType;
    const char* encoding;
  };
  // Five runs cover both node types and every encoding at least once.
  for (const TCase& c : {TCase{"Child Element", "UTF-8"}, TCase{"Attribute", "UTF-8 + BOM"},
                         TCase{"Child Element", "ANSI"}, TCase{"Attribute", "Unicode"},
                         TCase{"Child Element", "Unicode Big Endian"}}) {
    // Each run overwrites the same file, so the check always reads the current run's output.
    const std::string path = dir.File("awkward.xml");
    TXmlExportOptions options;
    options.FieldNodeType = c.nodeType;
    options.CreateWriter();
    options.Writer()->SetFileName(path);
    options.Writer()->SetEncoding(c.encoding);
    // File name and encoding are set on the writer before ConfigWriter, and ConfigWriter leaves
    // them in place.
    options.ConfigWriter();
    test::ExportTable(*options.Writer(), db, "awkward");
    std::string output;
    const int status = test::RunMarkupCheck("xml '" + path + "' '" + db + "' awkward '" + c.nodeType + "' '" +
                                                c.encoding + "' 's,b,a\"q<1'",
                                            output);
    EXPECT_EQ(status, 0) << c.nodeType << " " << c.encoding << "\n" << output;
  }
}

// Several tables into one file: one declaration and root, the record name
// and column names of the first table.
TEST(XmlWriter, SeveralTablesIntoOneFile) {
  TTempDir dir;
  const std::string db = dir.File("awkward.db");
  test::MakeAwkwardDatabase(db);
  const std::string path = dir.File("set.xml");
  TXmlWriter writer;
  writer.SetFileName(path);
  writer.SetEncoding("UTF-8");
  // One writer serves both exports, passing true, false the first time and false, true the second.
  // The check below expects a single file with one root holding the records of both.
  test::ExportTable(writer, db, "awkward", true, false);
  test::ExportTable(writer, db, "awkward", false, true);
  std::string output;
  const int status = test::RunCommand(
      "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
      "print(r.tag, len(r), set(e.tag for e in r))\" '" + path + "'",
      &output, true);
  EXPECT_EQ(status, 0) << output;
  // Root tag DataSet with 100 records in all, every record named after the first table.
  EXPECT_EQ(output, "DataSet 100 {'awkward'}\n");
}

}  // namespace
}  // namespace qb
