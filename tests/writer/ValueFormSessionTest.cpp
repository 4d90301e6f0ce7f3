/*
 * Runs the export program end to end on a small SQLite table whose columns mix storage classes.
 * SetUp builds the database with Python's sqlite3 module. Run writes an [Unload] session file and
 * starts the program on it with a log file. Check writes a Python script that reads the exported
 * file with the standard reader of its format and compares each cell with what the database itself
 * reports. The first test passes every text-carrying format and both spreadsheet formats through
 * Run and then Check. The second exports INSERT statements, replays them into a fresh table and
 * compares typeof() and quote() of every cell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// A small table whose columns hold values of every storage class, BLOBs in
// columns declared otherwise and other values in a BLOB column; exported by
// the program itself in every format and read back with the standard reader
// of the format.
class ValueFormSession : public ::testing::Test {
protected:
  // Each test gets a fresh database in its own temporary directory. Row 4 holds an empty BLOB next
  // to NULLs elsewhere, so a writer that treats the two alike shows up as a mismatch.
  void SetUp() override {
    db_ = dir_.File("mixed.db");
    WriteFile(dir_.File("make.py"), R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("create table mixed (id integer, b blob, n integer, t text, v)")
rows = [
  (1, b"\x00\xff\x10", b"12", b"\xc3\xa9", b"\x12\x34"),  # BLOBs everywhere, some of them UTF-8 or digits
  (2, "text", 7, "plain", 5),                               # a text and a number in the BLOB column
  (3, 5, None, None, None),
  (4, b"", -3, "", 2.5),                                    # an empty BLOB is no NULL
  (5, None, "1,234", "\xe9t\xe9", "x"),                     # a text SQLite could not make a number
  (6, 0.5, 0, b"\xff", b"\xc3"),
]
c.executemany("insert into mixed values (?,?,?,?,?)", rows)
c.commit()
)PY");
    // ASSERT_EQ in SetUp ends the test when the script exits nonzero, so no export runs against a
    // missing or half-made database.
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("make.py") + "' '" + db_ + "'"), 0);
  }

  // The session holds one [Unload] section made of the given key=value lines. The program runs
  // from the temporary directory so that relative paths resolve there. Its exit status is returned
  // and the log text is handed back through log.
  int Run(const std::string& sessionFile, const std::string& lines, std::string* log) {
    WriteFile(dir_.File(sessionFile), "[Unload]\n" + lines);
    const std::string logFile = dir_.File("run.log");
    // The previous log is removed first, so a run that writes no log yields an empty string rather
    // than the text of an earlier run.
    std::remove(logFile.c_str());
    const int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" + db_ +
                                  "' session='" + dir_.File(sessionFile) + "' logfile='" + logFile + "'");
    *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }

  // Reads the file back and compares it with the table; empty when every
  // value arrived as expected.
  std::string Check(const std::string& format, const std::string& path) {
    // The script builds its expectations from the database, not from constants. For each cell it
    // pairs a value with a kind: every value of column b, and any BLOB in another column, becomes
    // hex() with kind hex; NULL becomes None; everything else keeps its value and typeof(). For
    // example, row 2's v holds the integer 5 and must read as "5" in CSV, or as a number equal to
    // 5 in a spreadsheet. In child-element XML, an element carrying an encoding attribute reads as
    // a marker that matches no expectation, so a base64-encoded cell fails the check.
    WriteFile(dir_.File("check.py"), R"PY(
import csv, json, sqlite3, sys
fmt, path, db = sys.argv[1:4]
con = sqlite3.connect(db)
# What each stored value must read as: a BLOB, and every value of the
# column declared BLOB, as the upper-case hexadecimal of its bytes (SQLite's
# own hex()); NULL as None; anything else as it is.
cur = con.execute("select id, hex(b), typeof(b), n, typeof(n), hex(n), t, typeof(t), hex(t), v, typeof(v), hex(v) "
                  "from mixed order by rowid")
expected = []
for r in cur.fetchall():
    row = [(r[0], "integer")]
    row.append((None if r[2] == "null" else r[1], "hex"))
    for value, kind, hexed in (r[3:6], r[6:9], r[9:12]):
        row.append((hexed, "hex") if kind == "blob" else (value, kind))
    expected.append(row)
names = ["id", "b", "n", "t", "v"]

def rows_of_csv(delimiter, quote, encoding):
    with open(path, newline="", encoding=encoding) as f:
        rows = list(csv.reader(f, delimiter=delimiter, quotechar=quote))
    if rows[0] != names: sys.exit("header %r" % rows[0])
    return rows[1:]

if fmt == "csv":
    got = rows_of_csv(",", '"', "utf-8")
elif fmt == "csv16":
    got = rows_of_csv(",", '"', "utf-16")
elif fmt == "txt":
    got = rows_of_csv("|", "'", "utf-8")
elif fmt == "tsv":
    got = rows_of_csv("\t", '"', "utf-8")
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
    got = t.rows[1:]
elif fmt in ("xml", "xmlattr"):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    if fmt == "xml":
        got = [[(child.text or "") if child.get("encoding") is None else "base64!" for child in rec] for rec in root]
    else:
        got = [[rec.get(n) for n in names] for rec in root]
elif fmt == "json":
    got = [[rec[n] for n in names] for rec in json.load(open(path, encoding="utf-8"))]
elif fmt == "xlsx":
    import openpyxl
    got = [list(r) for r in openpyxl.load_workbook(path)["mixed"].iter_rows(values_only=True)][1:]
elif fmt == "xls":
    import xlrd
    s = xlrd.open_workbook(path).sheet_by_name("mixed")
    got = [[None if s.cell_type(r, c) == xlrd.XL_CELL_EMPTY else s.cell_value(r, c) for c in range(s.ncols)]
           for r in range(1, s.nrows)]
else:
    sys.exit("unknown format " + fmt)

text_only = fmt in ("csv", "csv16", "txt", "tsv", "html", "xml", "xmlattr")
problems = []
if len(got) != len(expected):
    problems.append("%d rows, expected %d" % (len(got), len(expected)))
for r, (g_row, e_row) in enumerate(zip(got, expected)):
    g_row = list(g_row) + [None] * (len(e_row) - len(g_row))
    for name, g, (e, kind) in zip(names, g_row, e_row):
        if e is None:
            ok = g in (None, "")
        elif kind in ("hex", "text"):
            ok = g == e  # a string, never a number (or "" for an empty text where the format has no other)
            if fmt in ("xlsx", "xls") and e == "": ok = g in (None, "")
        elif text_only:
            ok = g == str(e)
        else:
            ok = isinstance(g, (int, float)) and not isinstance(g, bool) and float(g) == e or g == str(e)
        if not ok:
            problems.append("row %d %s: file %r, expected %r (%s)" % (r + 1, name, g, e, kind))
print("\n".join(problems))
sys.exit(1 if problems else 0)
)PY");
    // Filled with whatever the script prints: one problem per line, or nothing on success.
    std::string output;
    const int status =
        RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' " + format + " '" + path + "' '" + db_ + "'", &output);
    // The result is empty only when the script exits with 0. Otherwise it is the printed problem
    // list, or a fixed message when nothing came back on the captured output, so a failure never
    // looks like success.
    return status == 0 ? std::string() : (output.empty() ? "check failed" : output);
  }

  // Holds the database, both scripts, the session files and every exported file.
  test::TTempDir dir_;
  std::string db_;
};

// Every format is exported from the same table and read back, so one run covers the whole
// value-forming path of each writer.
TEST_F(ValueFormSession, BlobsAreUpperCaseHexadecimalInEveryTextCarryingFormat) {
  struct TCase {
    const char* format;
    const char* file;
    std::string lines;
  } cases[] = {
      {"csv", "m.csv", "DestType=Csv\nDestDelimiter=,\nDestQuotedBy=\"\nDestHeader=1\nEncoding=UTF-8\n"},
      {"csv16", "m16.csv", "DestType=Csv\nDestDelimiter=,\nDestQuotedBy=\"\nDestHeader=1\nEncoding=Unicode\n"},
      {"txt", "m.txt", "DestType=Txt\nDestDelimiter=|\nDestQuotedBy='\nDestHeader=1\nEncoding=UTF-8\n"},
      {"tsv", "m.tsv", "DestType=Tsv\nDestDelimiter=TAB\nDestQuotedBy=\"\nDestHeader=1\nEncoding=UTF-8\n"},
      {"html", "m.html", "DestType=Html\nEncoding=UTF-8\n"},
      {"xml", "m.xml", "DestType=Xml\nFieldNodeType=Child Element\nEncoding=UTF-8\n"},
      {"xmlattr", "ma.xml", "DestType=Xml\nFieldNodeType=Attribute\nEncoding=UTF-8\n"},
      {"json", "m.json", "DestType=Json\nJsonFormat=Array Without Name\nEncoding=UTF-8\n"},
      {"xlsx", "m.xlsx", "DestType=Excel\nSheetName=mixed\nSaveType=Replace\n"},
      {"xls", "m.xls", "DestType=Excel\nSheetName=mixed\nSaveType=Replace\n"},
  };
  // The same session file m.uld is rewritten for each format. The two Excel cases carry identical
  // lines and differ only in the file name they pass as DestFile.
  for (const TCase& c : cases) {
    // Tags each failure with its format name, because one loop runs all ten formats.
    SCOPED_TRACE(c.format);
    std::string log;
    const std::string path = dir_.File(c.file);
    // A failing export stops the loop there, since Check would only report on a missing file.
    ASSERT_EQ(Run("m.uld", "SourceType=Table\nSourceTable=mixed\nDestFile=" + path + "\n" + c.lines, &log), 0) << log;
    EXPECT_EQ(Check(c.format, path), "") << log;
  }
}

// The SQL file run into a table of the same structure gives back every value
// with its storage class: typeof() and quote() of every cell are those of the
// source.
TEST_F(ValueFormSession, SqlStatementsKeepTheStorageClassOfEveryValue) {
  // An empty text where SQLite could not make a number stays an empty text.
  std::string out;
  // Adds row 7 before the export: an empty BLOB, an empty text, a text whose quote is doubled for
  // SQL, and a negative real, so the SQL writer must quote all four forms.
  ASSERT_EQ(RunCommand("sqlite3 -bail '" + db_ + "' \"insert into mixed values (7, x'', '', 'it''s', -0.25)\"", &out), 0)
      << out;
  std::string log;
  const std::string sql = dir_.File("m.sql");
  ASSERT_EQ(Run("s.uld",
                "SourceType=Table\nSourceTable=mixed\nDestType=Sql\nDestDBType=SQLite\nDestTable=mixed\n"
                "DestMode=Insert\nEncoding=UTF-8\nDestFile=" + sql + "\n",
                &log),
            0)
      << log;
  // The copy declares the same columns as the source, so column affinity treats replayed values
  // the same way in both tables.
  const std::string copy = dir_.File("copy.db");
  // Because of -bail, the first statement that fails to run ends sqlite3 with a nonzero status,
  // and the assertion prints the SQL file.
  ASSERT_EQ(RunCommand("sqlite3 -bail '" + copy + "' 'create table mixed (id integer, b blob, n integer, t text, v)' && "
                       "sqlite3 -bail '" + copy + "' < '" + sql + "'",
                       &out),
            0)
      << out << ReadFile(sql);
  // quote() shows a BLOB as X'..' and text in quotes. A value that changed storage class but kept
  // its text therefore still differs in this output.
  const std::string cells =
      "select id, typeof(b), quote(b), typeof(n), quote(n), typeof(t), quote(t), typeof(v), quote(v) from mixed "
      "order by rowid";
  std::string source;
  std::string copied;
  ASSERT_EQ(RunCommand("sqlite3 '" + db_ + "' \"" + cells + "\"", &source), 0) << source;
  ASSERT_EQ(RunCommand("sqlite3 '" + copy + "' \"" + cells + "\"", &copied), 0) << copied;
  // Both outputs come from the same query in the same row order, so any difference is a cell whose
  // class or value changed.
  EXPECT_EQ(copied, source) << ReadFile(sql);
  // With sqlite3's default "|" separator, row 3 prints "3|integer|5|...". This confirms the source
  // really holds an integer in the BLOB column before its equality with the copy counts for
  // anything.
  EXPECT_NE(source.find("integer|5|"), std::string::npos) << source;  // the fixture holds what it should
}

}  // namespace
}  // namespace qb
