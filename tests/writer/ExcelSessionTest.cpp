/*
 * Runs the built program as a child process with session files against a SQLite database made by a
 * Python script, then checks each output file with a second script. SetUp must run first because
 * it writes both scripts and the database. Run writes an "[Unload]" session, starts the program in
 * the temporary folder and returns its exit status with the log. Check runs check.py against the
 * SQLite query that gives the expected rows and returns an empty string on success.
 */
#include <gtest/gtest.h>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Sessions run by the program itself against a real SQLite file; workbooks
// are read back with openpyxl and xlrd, pages with html.parser, and compared
// with what SQLite stores: integers and reals as numbers (an integer too
// large for a cell's number as its exact text), texts exactly, NULL as no
// value.
class ExcelSessionExport : public ::testing::Test {
protected:
  // The rows hold hard values: the 64-bit integer limits, 1e300 and 5e-324, negative zero, CR LF
  // inside a text, markup characters, control characters, text shaped like _x0041_, NULLs and
  // empty texts.
  void SetUp() override {
    db_ = dir_.File("shop.db");
    WriteFile(dir_.File("make.py"), R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("create table orders(id integer primary key, customer text, total real, qty integer, note varchar(40))")
rows = [
  (1, 'Ann', 12.5, 3, 'plain'),
  (2, 'Bob "the" <Builder> & co', 0.1, -7, 'a,b;c|d'),
  (3, 'two\r\nlines', 1e300, 9223372036854775807, None),
  (4, '', 5e-324, -9223372036854775808, 'tab\there'),
  (5, None, None, None, '  blanks  '),
  (6, '\u00e9t\u00e9 \u4e2d\u6587 \U0001F600', -0.0, 0, ''),
  (7, 'ctl \x01\x1f _x0041_', 123456789012.0, 42, 'y'),
]
c.executemany("insert into orders values (?,?,?,?,?)", rows)
c.execute("create table customers(id integer, name text)")
c.executemany("insert into customers values (?,?)", [(i, 'c%d' % i) for i in range(5)])
c.commit()
)PY");
    // Needs a python3 at /usr/bin with sqlite3, and openpyxl and xlrd for the checks.
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("make.py") + "' '" + db_ + "'"), 0);
    // check.py puts the query's column names as the first expected row and compares cell by cell.
    // An expected empty text may be read back as no value. A real must come back as a number
    // except in HTML, and so must an integer unless it is at least 2**53 in size, where exact text
    // is accepted.
    WriteFile(dir_.File("check.py"), R"PY(
import re, sqlite3, sys
db, path, sheet, sql = sys.argv[1:5]
cur = sqlite3.connect(db).execute(sql)
expected = [tuple(d[0] for d in cur.description)] + cur.fetchall()
def unescape(s):
    return re.sub("_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)
if path.endswith(".html"):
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
    t.feed(open(path, encoding="utf-8-sig", newline="").read())
    rows = [[None if v == "" else v for v in r] for r in t.rows]
elif path.lower().endswith(".xls"):
    import xlrd
    s = xlrd.open_workbook(path).sheet_by_name(sheet)
    rows = [[None if s.cell_type(r, c) == xlrd.XL_CELL_EMPTY else s.cell_value(r, c) for c in range(s.ncols)]
            for r in range(s.nrows)]
else:
    import openpyxl
    s = openpyxl.load_workbook(path)[sheet]
    rows = [[unescape(v) if isinstance(v, str) else v for v in r] for r in s.iter_rows(values_only=True)]
if len(rows) != len(expected): sys.exit("%d rows, expected %d" % (len(rows), len(expected)))
for n, (got, want) in enumerate(zip(rows, expected)):
    got = list(got) + [None] * (len(want) - len(got))
    for g, w in zip(got, want):
        if isinstance(w, str) and w == "" and g is None: continue
        if w is None: ok = g is None
        elif isinstance(w, float): ok = g is not None and float(g) == w and (path.endswith(".html") or not isinstance(g, str))
        elif isinstance(w, int): ok = g is not None and (int(g) == w if not isinstance(g, str) or abs(w) >= 2**53 or path.endswith(".html") else False)
        else: ok = g == w
        if not ok: sys.exit("row %d: %r != %r" % (n, g, w))
)PY");
  }

  // The old log is removed first, so a run that writes no log yields an empty string and not the
  // previous run's text.
  int Run(const std::string& sessionFile, const std::string& lines, std::string* log) {
    WriteFile(dir_.File(sessionFile), "[Unload]\n" + lines);
    const std::string logFile = dir_.File("run.log");
    std::remove(logFile.c_str());
    const int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" + db_ +
                                  "' session='" + dir_.File(sessionFile) + "' logfile='" + logFile + "'");
    *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }

  // The SQL is passed in double quotes because the other arguments use single quotes.
  std::string Check(const std::string& path, const std::string& sheet, const std::string& sql) {
    std::string output;
    const int status = RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' '" + db_ + "' '" + path + "' '" +
                                      sheet + "' \"" + sql + "\"",
                                  &output);
    // A failure with no output still yields a nonempty message, so an empty string always means
    // success.
    return status == 0 ? std::string() : (output.empty() ? "check failed" : output);
  }

  test::TTempDir dir_;
  std::string db_;
};

TEST_F(ExcelSessionExport, EveryValueArrivesThroughASession) {
  const std::string out = dir_.Path();
  struct Case {
    const char* Name;
    const char* File;
    std::string Lines;
    std::vector<std::tuple<std::string, std::string, std::string>> Checks;  // file, sheet, sql
  } cases[] = {
      {"xlsx", "x.uld",
       "SourceType=Table\nDestType=Excel\nSourceTable=orders\nSheetName=orders\nSaveType=Replace\nDestFile=" + out +
           "/o.xlsx\n",
       {{out + "/o.xlsx", "orders", "select * from orders"}}},
      {"xls", "y.uld",
       "SourceType=Table\nDestType=Excel\nSourceTable=orders\nSheetName=orders\nSaveType=Replace\nDestFile=" + out +
           "/o.xls\n",
       {{out + "/o.xls", "orders", "select * from orders"}}},
      {"html", "h.uld", "SourceType=Table\nDestType=Html\nSourceTable=orders\nEncoding=UTF-8\nDestFile=" + out + "/o.html\n",
       {{out + "/o.html", "", "select * from orders"}}},
      {"tables into a workbook each", "a.ula",
       "SourceType=TableSet\nDestType=ExcelSet\nSelectedItems=orders,customers\nFileType=Xlsx (Excel 2007)\n"
       "DestFolder=" + out + "/set\n",
       {{out + "/set/orders.xlsx", "orders", "select * from orders"},
        {out + "/set/customers.xlsx", "customers", "select * from customers"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string log;
    EXPECT_EQ(Run(c.File, c.Lines, &log), 0) << log;
    // Every file a case produces is checked against its own query, with the run's log shown on
    // failure.
    for (const auto& [path, sheet, sql] : c.Checks) EXPECT_EQ(Check(path, sheet, sql), "") << path << "\n" << log;
  }
}

// The extension decides the workbook in any letter case; a kind of workbook
// that cannot be written fails the item and leaves the earlier file alone.
TEST_F(ExcelSessionExport, TheExtensionDecidesTheWorkbookInAnyLetterCase) {
  const std::string out = dir_.Path();
  // Each name is paired with whether an xlsx workbook is expected; the first two bytes of the file
  // tell the kinds apart.
  const std::pair<const char*, bool> kinds[] = {{"o.XLSX", true}, {"o.Xlsx", true}, {"o.XLS", false}};
  for (const auto& [name, excel2007] : kinds) {
    SCOPED_TRACE(name);
    const std::string path = out + "/" + name;
    std::string log;
    EXPECT_EQ(Run("c.uld", "SourceType=Table\nDestType=Excel\nSourceTable=orders\nSheetName=orders\nSaveType=Replace\n"
                           "DestFile=" + path + "\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(ReadFile(path).substr(0, 2), excel2007 ? "PK" : "\xD0\xCF");
    EXPECT_EQ(Check(path, "orders", "select * from orders"), "") << log;
  }
  for (const char* name : {"kept.xlsm", "none.XLSB"}) {
    SCOPED_TRACE(name);
    const std::string path = out + "/" + name;
    // Only "kept.xlsm" has an earlier file; "none.XLSB" has none and must still not exist
    // afterwards.
    const bool earlier = std::string(name) == "kept.xlsm";
    if (earlier) WriteFile(path, "an earlier file");
    std::string log;
    EXPECT_NE(Run("m.uld", "SourceType=Table\nDestType=Excel\nSourceTable=orders\nSheetName=orders\nSaveType=Replace\n"
                           "DestFile=" + path + "\n",
                  &log),
              0);
    // The refusal names the destination and the two accepted extensions.
    EXPECT_NE(log.find("Cannot write \"" + path + "\": the workbook extensions are .xlsx and .xls."), std::string::npos)
        << log;
    EXPECT_EQ(test::FileExists(path), earlier);
    if (earlier) {
      EXPECT_EQ(ReadFile(path), "an earlier file");
    }
    // The run is refused before touching the destination, so no backup is made.
    EXPECT_FALSE(test::FileExists(path + ".bak"));
  }
}

// A text longer than a cell holds is a bad record: the export goes on, the
// record is copied to the bad-record file, and the workbook holds the other
// records whole. The failed record keeps the cells written before its long
// text on its row, as a record that fails part-way always does.
TEST_F(ExcelSessionExport, ATextLongerThanACellIsABadRecord) {
  // The bad-record file goes under the fake user's documents folder.
  test::TFakeUser user;
  // Only row 2 is too long, assuming each emoji counts as two characters: 16384 emoji count 32768.
  // Row 4's 16383 emoji plus "a" and rows 3 and 5 come to exactly 32767.
  WriteFile(dir_.File("long.py"), R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("create table notes(id integer, note text, n integer)")
c.executemany("insert into notes values (?,?,?)", [
  (1, "short", 10),
  (2, "\U0001F600" * 16384, 20),
  (3, "y" * 32767, 30),
  (4, "\U0001F600" * 16383 + "a", 40),
  (5, "\u4e2d" * 32767, 50),
])
c.commit()
)PY");
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("long.py") + "' '" + db_ + "'"), 0);
  const std::string bad = user.Documents() + "/Quillbarrow/notes_bad.csv";
  struct TCase {
    const char* Name;
    std::string Message;
  } cases[] = {
      {"notes.xlsx", "A cell of an Excel 2007 sheet holds at most 32767 characters, this text has 32768."},
      {"notes.xls",
       "A cell of an Excel 97 sheet holds at most 32767 characters, this text has 32768; try Xlsx (Excel 2007) "
       "format."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir_.File(c.Name);
    std::string log;
    // Exit status 1: the run finished with records that could not be converted.
    EXPECT_EQ(Run("n.uld", "SourceType=Table\nDestType=Excel\nSourceTable=notes\nSheetName=notes\nSaveType=Replace\n"
                           "DestFile=" + path + "\n",
                  &log),
              1);
    EXPECT_NE(log.find(c.Message), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("1 rows can not convert"), std::string::npos) << log.substr(0, 2000);
    // The expected query blanks note and n only for id 2, so its id cell, written before the long
    // text, stays on its row.
    EXPECT_EQ(Check(path, "notes",
                    "select id, case id when 2 then null else note end as note, "
                    "case id when 2 then null else n end as n from notes"),
              "");
    std::string output;
    // The script prints the bad file's record count, the last record's id, the code point length
    // of its note, whether that note is exactly the emoji text, and its n.
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"import csv, sys; rows = list(csv.reader(open(sys.argv[1], "
                         "encoding='utf-8-sig', newline=''))); print(len(rows), rows[-1][0], len(rows[-1][1]), "
                         "rows[-1][1] == chr(0x1F600) * 16384, rows[-1][2])\" '" + bad + "'",
                         &output),
              0)
        << output;
    // One bad record, id 2, with all 16384 emoji intact and n 20.
    EXPECT_EQ(output, "1 2 16384 True 20\n");
  }
}

}  // namespace
}  // namespace qb
