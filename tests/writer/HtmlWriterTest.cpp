/*
 * Tests the HTML table writer: its fixed page head, the escaping of cell and header text, the
 * charset it declares for each encoding, character references on ANSI pages, and a round trip
 * through Python's html.parser. It also tests the export options that create and configure the
 * writer. Each writer test sets file name, encoding and field names through SetUpHtmlWriter,
 * writes rows with WriteRows, and then searches the file text for the expected markup.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "tests/common/TestEnv.h"
#include "tests/writer/ExcelTestUtil.h"
#include "tests/writer/WriterTestUtil.h"
#include "writer/HtmlExportOptions.h"
#include "writer/HtmlWriter.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::TValueRow;
using test::WriteRows;

// The exact page start that comes before the header row, with CR LF line ends; its charset matches
// the UTF-8 encoding of the test that uses it.
const char* const kHead =
    "<html>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n"
    "<style type=\"text/css\">\r\n"
    "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}\r\n"
    "body,td { font-size: 12px; line-height:22px; color: #000000;}\r\n"
    "table { width: 90%; border-collapse: collapse; }\r\n"
    "td { border: 1px outset #D1D7DC;}\r\n"
    "</style>\r\n"
    "<body>\r\n"
    "<br />\r\n"
    "<table>\r\n";

// Field names are set directly here, with no source table structure.
void SetUpHtmlWriter(THtmlWriter& writer, const std::string& path, const std::string& encoding,
                     const std::vector<std::string>& names) {
  writer.SetFileName(path);
  writer.SetEncoding(encoding);
  writer.SetFieldNames(names);
}

TEST(HtmlWriter, EmptyTableGivesHeadHeaderRowAndClosingTags) {
  TTempDir dir;
  THtmlWriter writer;
  SetUpHtmlWriter(writer, dir.File("t.html"), "UTF-8", {"id", "a<b"});
  WriteRows(writer, {});
  // The header row is escaped like any cell, and the file ends right after "</html>" with no final
  // line break.
  EXPECT_EQ(ReadFile(dir.File("t.html")), std::string(kHead) +
                                              "<tr>\r\n<td>id</td>\r\n<td>a&lt;b</td>\r\n</tr>\r\n"
                                              "</table>\r\n</body>\r\n</html>");
}

TEST(HtmlWriter, EscapesEverySpecialCharacterAndKeepsEmptyCells) {
  struct TCase {
    std::string Value, Cell;
  };
  // All five special characters are escaped, the apostrophe as &#39;. Text that already looks like
  // a reference is escaped again, non-ASCII text passes through raw under UTF-8, and an empty
  // value gives an empty cell.
  const TCase cases[] = {
      {"plain", "<td>plain</td>"},
      {"a & b", "<td>a &amp; b</td>"},
      {"<script>x</script>", "<td>&lt;script&gt;x&lt;/script&gt;</td>"},
      {"\"q\" 'a'", "<td>&quot;q&quot; &#39;a&#39;</td>"},
      {"", "<td></td>"},
      {"\xc3\xbc \xe4\xb8\xad", "<td>\xc3\xbc \xe4\xb8\xad</td>"},
      {"&amp;", "<td>&amp;amp;</td>"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    THtmlWriter writer;
    SetUpHtmlWriter(writer, dir.File("t.html"), "UTF-8", {"v"});
    WriteRows(writer, {{c.Value}});
    const std::string html = ReadFile(dir.File("t.html"));
    // The search includes the closing tags that follow, so it matches the single data row rather
    // than the header row.
    EXPECT_NE(html.find("<tr>\r\n" + c.Cell + "\r\n</tr>\r\n</table>"), std::string::npos) << c.Value << "\n" << html;
  }
}

TEST(HtmlWriter, DeclaresTheCharacterSetOfItsEncoding) {
  struct TCase {
    const char* Encoding;
    const char* Charset;
  };
  test::TAnsiCodePageGuard ansi("CP1252");
  // Under ANSI the declared charset is the web name of the pinned code page.
  const TCase cases[] = {{"UTF-8", "UTF-8"},
                         {"UTF-8 + BOM", "UTF-8"},
                         {"Unicode", "UTF-16LE"},
                         {"Unicode Big Endian", "UTF-16BE"},
                         {"ANSI", "windows-1252"}};
  for (const TCase& c : cases) EXPECT_EQ(HtmlCharsetOf(c.Encoding), c.Charset) << c.Encoding;
}

// An "ANSI" page keeps every character: those of the code page as its bytes,
// the others as character references (never "?").
TEST(HtmlWriter, AnsiPageWritesMissingCharactersAsReferences) {
  struct TCase {
    std::string Value, Cell;
  };
  test::TAnsiCodePageGuard ansi("CP1252");
  // Characters in the code page become its bytes. Any other character, inside or outside the BMP,
  // becomes a hex character reference, while a literal "?" in the input stays as it is.
  const TCase cases[] = {
      {"plain", "<td>plain</td>"},
      {"Zo\xc3\xab \xe2\x82\xac", "<td>Zo\xeb \x80</td>"},
      {"\xe4\xb8\xad<\xe6\x96\x87>", "<td>&#x4E2D;&lt;&#x6587;&gt;</td>"},
      {"a \xf0\x9f\x98\x80 & ?", "<td>a &#x1F600; &amp; ?</td>"},
      {"\xc4\x80\xc3\xa9", "<td>&#x100;\xe9</td>"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    THtmlWriter writer;
    // The field name also holds a character outside the code page, so the header row checks
    // references as well.
    SetUpHtmlWriter(writer, dir.File("t.html"), "ANSI", {"v\xe4\xb8\xad"});
    WriteRows(writer, {{c.Value}});
    const std::string html = ReadFile(dir.File("t.html"));
    EXPECT_NE(html.find("<td>v&#x4E2D;</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr>\r\n" + c.Cell + "\r\n</tr>\r\n</table>"), std::string::npos) << c.Value << "\n" << html;
  }
}

// What a standard HTML parser reads back is the table of values.
TEST(HtmlWriter, ParsesBackIntoTheSameTable) {
  TTempDir dir;
  const std::vector<std::string> names = {"id", "note & <more>", "quote\""};
  // A NULL is expected to read back as empty text (value_or below); the other values hold
  // markup-like text, existing references, a tab and characters outside the BMP.
  const std::vector<TValueRow> rows = {
      {"1", "a < b > c & d", "\"double\" and 'single'"},
      {"2", std::nullopt, ""},
      {"3", "</td></tr></table><b>not markup</b>", "\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80"},
      {"4", "&lt; stays literal", "tab\there"},
  };
  for (const char* encoding : {"UTF-8 + BOM", "Unicode"}) {
    THtmlWriter writer;
    const std::string path = dir.File("p.html");
    SetUpHtmlWriter(writer, path, encoding, names);
    WriteRows(writer, rows);
    // Builds the expected table as JSON, with the header row first and then each data row, for the
    // Python side to load.
    std::string expected = "[[" ;
    for (std::size_t i = 0; i < names.size(); ++i) expected += (i ? ", " : "") + test::JsonString(names[i]);
    expected += "]";
    for (const TValueRow& row : rows) {
      expected += ", [";
      for (std::size_t i = 0; i < row.size(); ++i) expected += (i ? ", " : "") + test::JsonString(row[i].value_or(""));
      expected += "]";
    }
    expected += "]";
    test::WriteFile(dir.File("expected.json"), expected);
    std::string output;
    // The script picks UTF-16 when the file starts with the FF FE mark, and UTF-8 with an optional
    // mark otherwise. It fails on any tag found inside a cell and exits with 0 only when the
    // parsed rows equal the expected JSON.
    const int status = test::RunPython(dir.Path(), R"PY(
import json, sys
from html.parser import HTMLParser
raw = open(")PY" + path + R"PY(", "rb").read()
text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("utf-8-sig")
class Table(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        elif tag == "td": self.cell = ""
        elif self.cell is not None: raise SystemExit("markup inside a cell: " + tag)
    def handle_endtag(self, tag):
        if tag == "td": self.rows[-1].append(self.cell.replace("\r\n", "\n")); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
parser = Table()
parser.feed(text)
expected = json.load(open(")PY" + dir.File("expected.json") + R"PY(", encoding="utf-8"))
if parser.rows != expected:
    print(parser.rows)
    sys.exit(1)
)PY",
                                       &output);
    EXPECT_EQ(status, 0) << encoding << ": " << output;
  }
}

TEST(HtmlExportOptions, HasNoSettingsAndConfiguresItsWriter) {
  TTempDir dir;
  THtmlExportOptions options;
  EXPECT_EQ(options.FileExt(), "html");
  EXPECT_TRUE(options.SameAs(THtmlExportOptions()));
  // ConfigWriter throws before CreateWriter has made a writer.
  EXPECT_THROW(options.ConfigWriter(), Exception);
  options.TableStruct().SetSelectedNames({"x", "y"});
  options.CreateWriter();
  options.Writer()->SetFileName(dir.File("o.html"));
  options.Writer()->SetEncoding("UTF-8");
  options.ConfigWriter();
  EXPECT_EQ(options.Writer()->FieldNames(), (std::vector<std::string>{"x", "y"}));
  options.SaveToFile(dir.File("s.uld"), "Unload");
  // With no settings of its own, SaveToFile writes no file.
  EXPECT_FALSE(test::FileExists(dir.File("s.uld")));
}

}  // namespace
}  // namespace qb
