/*
 * Checks that the date formats and NullIf texts of a session's column map come through when the
 * program itself exports a SQLite table, by reading every output format back with Python's
 * standard reader for that format. SetUp builds the table ev with a Python script and writes the
 * checker kCheck as check.py next to it. Run writes a session file from key=value lines, runs the
 * program on it and returns its status and log. Check runs check.py on an output file, and Python
 * runs any script in the same folder. Each test exports through Run, then asserts on Check, and
 * the workbook test also inspects the files with Python.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// The column map's date formats and NullIf texts ("Fields" of the session),
// exported by the program itself in every format and read back with the
// standard reader of the format.
//
// Columns of the table ev and their entries in the map:
//   id    integer, "Not A Date", no NullIf       (unaffected)
//   d     text, "dd/mm/yyyy", NullIf "NULL"      (dates stored as ISO texts)
//   ts    text, "mm/dd/yy hh:mi:ss AM", "NULL"   (date and time, a fraction)
//   note  text, no date format, no NullIf        (a text "NULL" stays a text)
//   qty   text, no date format, NullIf "N/A"     (matched in any letter case)
const char* const kFields =
    "Fields=id##Not A Date#|d##dd/mm/yyyy#NULL|ts##mm/dd/yy hh:mi:ss AM#NULL|note###|qty###N/A\n";

// What each value must read back as: in the text formats the texts (N for
// NULL; a NullIf match kept as it is stored, since their NULL is the empty
// text), in workbooks the dates where dates has one, in JSON those dates as
// ISO 8601 texts.
const char* const kCheck = R"PY(
import csv, datetime, json, sys, zipfile
fmt, path = sys.argv[1:3]
D = datetime.datetime
N = None
# Per row: id, d, ts, note, qty; the text files' date texts, then the dates.
texts = [
    ["1", "31/01/2024", "01/31/24 10:20:30 AM", "NULL", "5"],
    ["2", "not a date", "02/29/24 11:59:58 PM", "x", N],
    ["3", N, N, "", N],
    ["4", "05/01/2024", "2024-13-01 00:00:00", "y", N],
    ["5", "5/1/2024", "01/31/24 1:05:00 pm", "z", "7"],  # in the column's format already: as stored
]
dates = {(0, 1): D(2024, 1, 31), (0, 2): D(2024, 1, 31, 10, 20, 30), (1, 2): D(2024, 2, 29, 23, 59, 58, 250000),
         (3, 1): D(2024, 1, 5), (4, 1): D(2024, 1, 5), (4, 2): D(2024, 1, 31, 13, 5)}
codes = {1: "dd/mm/yyyy", 2: "mm/dd/yy hh:mm:ss AM/PM"}
names = ["id", "d", "ts", "note", "qty"]
# NullIf matches, which formats without a NULL of their own keep.
kept = {(1, 4): "n/a", (2, 1): "null", (2, 4): "N/A"}
problems = []

def same(r, c, got, want):
    if got != want:
        problems.append("row %d %s: file %r, expected %r" % (r + 1, names[c], got, want))

def check_texts(rows, null):
    if len(rows) != len(texts):
        sys.exit("%d rows, expected %d" % (len(rows), len(texts)))
    for r, (g_row, e_row) in enumerate(zip(rows, texts)):
        for c, (g, e) in enumerate(zip(g_row, e_row)):
            same(r, c, g, kept.get((r, c), null if e is None else e))

def delimited(delimiter, quote):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=delimiter, quotechar=quote))
    if rows[0] != names: sys.exit("header %r" % rows[0])
    check_texts(rows[1:], "")

if fmt == "csv":
    delimited(",", '"')
elif fmt == "txt":
    delimited("|", "'")
elif fmt == "tsv":
    delimited("\t", '"')
elif fmt == "html":
    from html.parser import HTMLParser
    class Table(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.rows, self.cell = [], None
        def handle_starttag(self, tag, attrs):
            if tag == "tr": self.rows.append([])
            elif tag == "td": self.cell = ""
        def handle_endtag(self, tag):
            if tag == "td": self.rows[-1].append(self.cell); self.cell = None
        def handle_data(self, data):
            if self.cell is not None: self.cell += data
    t = Table()
    t.feed(open(path, encoding="utf-8", newline="").read())
    check_texts(t.rows[1:], "")
elif fmt == "xml":
    import xml.etree.ElementTree as ET
    check_texts([[child.text or "" for child in rec] for rec in ET.parse(path).getroot()], "")
elif fmt == "xmlattr":
    import xml.etree.ElementTree as ET
    check_texts([[rec.get(n) for n in names] for rec in ET.parse(path).getroot()], "")
elif fmt == "json":
    # JSON writes dates as ISO 8601 texts, NULL as null.
    iso = {key: value.isoformat(timespec="milliseconds") + "Z" for key, value in dates.items()}
    want = [[iso.get((r, c), v) for c, v in enumerate(row)] for r, row in enumerate(texts)]
    want = [[int(row[0])] + row[1:] for row in want]
    got = [[rec[n] for n in names] for rec in json.load(open(path, encoding="utf-8"))]
    for r, (g_row, e_row) in enumerate(zip(got, want)):
        for c, (g, e) in enumerate(zip(g_row, e_row)):
            same(r, c, g, e)
elif fmt in ("xlsx", "xls"):
    # Date cells hold the date (to the millisecond) and show the column's
    # format; other values are numbers (id), texts, or no value for NULL.
    cells = []
    if fmt == "xlsx":
        import openpyxl
        for row in list(openpyxl.load_workbook(path)["ev"].iter_rows())[1:]:
            cells.append([(c.value, c.is_date, c.number_format) for c in row])
    else:
        import xlrd
        book = xlrd.open_workbook(path, formatting_info=True)
        s = book.sheet_by_name("ev")
        for r in range(1, s.nrows):
            line = []
            for c in range(s.ncols):
                cell = s.cell(r, c)
                code = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                if cell.ctype == xlrd.XL_CELL_DATE:
                    line.append((xlrd.xldate_as_datetime(cell.value, book.datemode), True, code))
                elif cell.ctype == xlrd.XL_CELL_EMPTY:
                    line.append((None, False, code))
                else:
                    line.append((cell.value, False, code))
            cells.append(line)
        # Without formatting information xlrd tells date cells by their format as well.
        plain = xlrd.open_workbook(path).sheet_by_name("ev")
        if plain.cell_type(1, 1) != xlrd.XL_CELL_DATE: problems.append("xlrd does not see a date cell")
    if len(cells) != len(texts): sys.exit("%d rows, expected %d" % (len(cells), len(texts)))
    for r, (g_row, e_row) in enumerate(zip(cells, texts)):
        g_row = list(g_row) + [(None, False, "General")] * (len(e_row) - len(g_row))
        for c, ((value, is_date, code), e) in enumerate(zip(g_row, e_row)):
            if (r, c) in dates:
                ok = is_date and abs(value - dates[(r, c)]) < datetime.timedelta(milliseconds=1) and code == codes[c]
                if not ok: problems.append("row %d %s: %r %r %r, expected the date %r shown as %r" %
                                           (r + 1, names[c], value, is_date, code, dates[(r, c)], codes[c]))
            elif c == 0:
                same(r, c, (value, is_date), (float(e), False))
            else:
                same(r, c, (value, is_date), (e, False))
else:
    sys.exit("unknown format " + fmt)
print("\n".join(problems))
sys.exit(1 if problems else 0)
)PY";

// Every test gets its own temporary folder holding ev.db, check.py and the exported files; both
// Run and Python cd into it, so relative names such as "book.xls" in the inline scripts resolve
// there.
class ColumnFormsSession : public ::testing::Test {
protected:
  void SetUp() override {
    db_ = dir_.File("ev.db");
    // The rows are set against kFields: "not a date" in d and "2024-13-01 00:00:00" in ts are not
    // valid dates and must come back as stored; "null" in d and "n/a"/"N/A" in qty match NullIf in
    // another letter case; and note's "NULL" stays a text because note has no NullIf.
    WriteFile(dir_.File("make.py"), R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("create table ev (id integer, d text, ts text, note text, qty text)")
c.executemany("insert into ev values (?,?,?,?,?)", [
    (1, "2024-01-31", "2024-01-31 10:20:30", "NULL", "5"),
    (2, "not a date", "2024-02-29T23:59:58.250", "x", "n/a"),
    (3, "null", None, "", "N/A"),
    (4, "Jan 5, 2024", "2024-13-01 00:00:00", "y", None),
    (5, "5/1/2024", "01/31/24 1:05:00 pm", "z", "7"),
])
c.commit()
)PY");
    // A fatal failure in SetUp keeps the test body from running, so a missing python3 or sqlite3
    // fails once here instead of in every case on an absent table.
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("make.py") + "' '" + db_ + "'"), 0);
    // Written once per test and reused by every Check call.
    WriteFile(dir_.File("check.py"), kCheck);
  }

  // Prefixes the lines with "[Unload]\n", so callers pass only key=value lines, and reuses one
  // session file name across runs. It returns the program's exit status and sets *log to the log
  // file's text, or to empty if the run wrote none.
  int Run(const std::string& sessionFile, const std::string& lines, std::string* log) {
    WriteFile(dir_.File(sessionFile), "[Unload]\n" + lines);
    const std::string logFile = dir_.File("run.log");
    // Deleting the previous log means a run that writes no log reports an empty log, not the text
    // of an earlier case.
    std::remove(logFile.c_str());
    const int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" + db_ +
                                  "' session='" + dir_.File(sessionFile) + "' logfile='" + logFile + "'");
    *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }

  // Runs the reader of the format; empty when every value read back as expected.
  std::string Check(const std::string& format, const std::string& path) {
    std::string output;
    const int status =
        RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' " + format + " '" + path + "'", &output);
    // A failing status with no captured output still gives a non-empty string, so the EXPECT_EQ
    // against "" fails either way.
    return status == 0 ? std::string() : (output.empty() ? "check failed" : output);
  }

  // Runs a Python program on the folder; its output, or the failure.
  std::string Python(const std::string& program) {
    WriteFile(dir_.File("program.py"), program);
    std::string output;
    const int status =
        RunCommand("cd '" + dir_.Path() + "' && /usr/bin/python3 '" + dir_.File("program.py") + "'", &output);
    // The "failed: " prefix keeps a failing script's output from ever matching the text a test
    // expects.
    return status == 0 ? output : "failed: " + output;
  }

  test::TTempDir dir_;
  std::string db_;
};

// Exports ev with kFields into all nine formats, each from its own session, and checks every
// value. SCOPED_TRACE labels each failure with the format word.
TEST_F(ColumnFormsSession, DateFormatsAndNullIfInEveryFormat) {
  // format is the word check.py dispatches on; file is the output name in the temp folder; lines
  // are the destination settings of that format.
  struct TCase {
    const char* format;
    const char* file;
    // The xlsx and xls cases carry the same lines, so only the extension of DestFile tells them
    // apart.
    std::string lines;
  } cases[] = {
      {"csv", "ev.csv", "DestType=Csv\nDestDelimiter=,\nDestQuotedBy=\"\nDestHeader=1\nEncoding=UTF-8\n"},
      {"txt", "ev.txt", "DestType=Txt\nDestDelimiter=|\nDestQuotedBy='\nDestHeader=1\nEncoding=UTF-8\n"},
      {"tsv", "ev.tsv", "DestType=Tsv\nDestDelimiter=TAB\nDestQuotedBy=\"\nDestHeader=1\nEncoding=UTF-8\n"},
      {"html", "ev.html", "DestType=Html\nEncoding=UTF-8\n"},
      {"xml", "ev.xml", "DestType=Xml\nFieldNodeType=Child Element\nEncoding=UTF-8\n"},
      {"xmlattr", "eva.xml", "DestType=Xml\nFieldNodeType=Attribute\nEncoding=UTF-8\n"},
      {"json", "ev.json", "DestType=Json\nJsonFormat=Array Without Name\nEncoding=UTF-8\n"},
      {"xlsx", "ev.xlsx", "DestType=Excel\nSheetName=ev\nSaveType=Replace\n"},
      {"xls", "ev.xls", "DestType=Excel\nSheetName=ev\nSaveType=Replace\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.format);
    std::string log;
    const std::string path = dir_.File(c.file);
    // ASSERT stops at the first export that fails, because Check would only read a missing file;
    // Check uses EXPECT so the remaining formats still run.
    ASSERT_EQ(Run("ev.uld", "SourceType=Table\nSourceTable=ev\nDestFile=" + path + "\n" + c.lines + kFields, &log), 0)
        << log;
    EXPECT_EQ(Check(c.format, path), "") << log;
  }
}

// A workbook that holds other sheets keeps their number formats when a sheet
// with date cells is written into it, and exporting again adds no second
// copy of the formats it added the first time.
TEST_F(ColumnFormsSession, WorkbooksKeepTheFormatsOfTheirOtherSheets) {
  // Office Open XML packages of three kinds: written by openpyxl; with every
  // element prefixed and no number formats; with no styles part at all.
  ASSERT_EQ(Python(R"PY(
import datetime, openpyxl, zipfile
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "other"
ws["A1"] = datetime.datetime(2020, 5, 6, 7, 8)
ws["A1"].number_format = "yyyy/mm/dd hh:mm"
ws["B1"] = 1.5
ws["B1"].number_format = "0.000"
wb.save("made.xlsx")
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def package(name, styles):
    with zipfile.ZipFile(name, "w") as z:
        types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                 '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
        if styles:
            types += '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        z.writestr("[Content_Types].xml", types + "</Types>")
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
        z.writestr("xl/workbook.xml", '<x:workbook xmlns:x="%s" xmlns:r="%s"><x:sheets>'
                   '<x:sheet name="other" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>' % (main, rel))
        rels = '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>' % rel
        if styles:
            rels += '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/>' % rel
            z.writestr("xl/styles.xml", '<x:styleSheet xmlns:x="%s"><x:fonts count="1"><x:font/></x:fonts>'
                       '<x:fills count="1"><x:fill><x:patternFill patternType="none"/></x:fill></x:fills>'
                       '<x:borders count="1"><x:border/></x:borders>'
                       '<x:cellStyleXfs count="1"><x:xf/></x:cellStyleXfs><x:cellXfs count="2"><x:xf/>'
                       '<x:xf numFmtId="14" applyNumberFormat="1"/></x:cellXfs></x:styleSheet>' % main)
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % rels)
        cell = '<x:c r="A1" s="1"><x:v>43957</x:v></x:c>' if styles else '<x:c r="A1"><x:v>7</x:v></x:c>'
        z.writestr("xl/worksheets/sheet1.xml", '<x:worksheet xmlns:x="%s"><x:sheetData><x:row r="1">%s</x:row>'
                   '</x:sheetData></x:worksheet>' % (main, cell))
package("prefixed.xlsx", True)
package("bare.xlsx", False)
)PY"),
            "");
  // Covers three starting workbooks: one saved by openpyxl, one whose elements all carry a
  // namespace prefix, and one with no styles part.
  struct TCase {
    const char* file;
    // The expected text must match exactly what the inspect script prints for openpyxl's reading
    // of the sheet's first row, both before and after the exports.
    const char* otherCells;  // repr of (value, number format) of sheet "other", row 1
  } cases[] = {
      {"made.xlsx", "[(datetime.datetime(2020, 5, 6, 7, 8), 'yyyy/mm/dd hh:mm'), (1.5, '0.000')]"},
      {"prefixed.xlsx", "[(datetime.datetime(2020, 5, 6, 0, 0), 'mm-dd-yy')]"},
      {"bare.xlsx", "[(7, 'General')]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_.File(c.file);
    // The same session is used for both runs on a workbook, so the second export replaces sheet ev
    // rather than adding another one.
    const std::string session = "SourceType=Table\nSourceTable=ev\nDestFile=" + path +
                                "\nDestType=Excel\nSheetName=ev\nSaveType=Replace\n" + kFields;
    std::string log;
    ASSERT_EQ(Run("book.uld", session, &log), 0) << log;
    EXPECT_EQ(Check("xlsx", path), "") << log;
    // The regexes "numFmt " and "xf " need a space after the name, so they count the numFmt and xf
    // element tags that have attributes, not the numFmts or cellXfs containers. styles[0] raises
    // when the package has no styles part, so bare.xlsx passes only if the export created one.
    const std::string inspect = R"PY(
import openpyxl, re, warnings, zipfile
warnings.simplefilter("ignore")  # a package without the default cell style
book = openpyxl.load_workbook(")PY" + std::string(c.file) + R"PY(")
print(book.sheetnames, [(cell.value, cell.number_format) for cell in next(book["other"].iter_rows())])
with zipfile.ZipFile(")PY" + std::string(c.file) + R"PY(") as z:
    styles = [n for n in z.namelist() if "styles" in n]
    print(len(re.findall("numFmt ", z.read(styles[0]).decode())), len(re.findall("xf ", z.read(styles[0]).decode())))
)PY";
    // The first printed line holds the sheet names and the other sheet's cells; the second holds
    // the two counts, which are checked only by the comparison after the second run.
    const std::string first = Python(inspect);
    // After the first export the sheet order must be other, then ev, and the other sheet's values
    // and number formats must be unchanged.
    EXPECT_EQ(first.substr(0, first.find('\n')), std::string("['other', 'ev'] ") + c.otherCells);
    ASSERT_EQ(Run("book.uld", session, &log), 0) << log;
    EXPECT_EQ(Check("xlsx", path), "") << log;
    // Identical output after a second export means the same sheets and cells, and the same numFmt
    // and xf counts, so no format added the first time was added again.
    EXPECT_EQ(Python(inspect), first);
  }

  // Excel 97: the workbook is written anew; the cells of the sheets it keeps
  // keep their number formats.
  const std::string xls = dir_.File("book.xls");
  // Both xls runs write into book.xls with SaveType=Replace: first sheet ev with kFields, then
  // sheet plain without them.
  std::string log;
  ASSERT_EQ(Run("a.uld",
                "SourceType=Table\nSourceTable=ev\nDestFile=" + xls + "\nDestType=Excel\nSheetName=ev\nSaveType=Replace\n" +
                    kFields,
                &log),
            0)
      << log;
  // Without kFields the second run gives its columns no date formats, so sheet plain must have no
  // date cells.
  ASSERT_EQ(Run("b.uld",
                "SourceType=Table\nSourceTable=ev\nDestFile=" + xls + "\nDestType=Excel\nSheetName=plain\nSaveType=Replace\n",
                &log),
            0)
      << log;
  // check.py opens sheet ev by name, so this checks that the dates and formats from the first run
  // survive the second run writing the workbook anew.
  EXPECT_EQ(Check("xls", xls), "") << log;
  // Sheet order ev then plain; row 1 of plain in xlrd type codes, where 2 is a number and 1 is
  // text: id is a number and the other four columns are texts. The last value is the total length
  // of the workbook's xf list.
  EXPECT_EQ(Python(R"PY(
import xlrd
book = xlrd.open_workbook("book.xls", formatting_info=True)
s = book.sheet_by_name("plain")
print(book.sheet_names(), [s.cell_type(1, c) for c in range(s.ncols)], len(book.xf_list))
)PY"),
            "['ev', 'plain'] [2, 1, 1, 1, 1] 18\n");
}

}  // namespace
}  // namespace qb
