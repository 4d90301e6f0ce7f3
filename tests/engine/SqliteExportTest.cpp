/*
 * Runs the built program as a child process on real SQLite databases made by Python scripts, then
 * reads the files it writes back with Python's own readers. The fixture builds the database and a
 * checker script in a temporary folder before each test. Run writes a session file and starts the
 * program there, and Check compares one output file with what a SQL query returns. The tests cover
 * each session kind, a row window, write and source failures, and values of several megabytes
 * written as CSV, JSON and XML.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Sessions run by the program itself against a real SQLite file; the files
// are read back with Python's csv module and compared with what SQLite
// stores, value by value (integers exactly, reals as the same number, texts
// exactly, NULL as the empty text).
class SqliteExport : public ::testing::Test {
protected:
  // SetUp runs before every test, so each test gets a fresh database in its own folder. Orders
  // holds eight rows of edge values: quotes, delimiters, a CR LF, the largest and smallest
  // integers, extreme reals, NULLs, an empty text and non-ASCII letters. Archive holds 250 rows
  // with ids 100 to 349 and a NULL note each, and customers holds five rows.
  void SetUp() override {
    db_ = dir_.File("shop.db");
    WriteFile(dir_.File("make.py"),
              "import sqlite3, sys\n"
              "c = sqlite3.connect(sys.argv[1])\n"
              "c.execute('create table orders(id integer primary key, customer text, total real, qty integer, note varchar(40))')\n"
              "rows = [\n"
              "  (1, 'Ann', 12.5, 3, 'plain'),\n"
              "  (2, 'Bob \"the\" Builder', 0.1, -7, 'a,b;c|d'),\n"
              "  (3, 'two\\r\\nlines', 1e300, 9223372036854775807, None),\n"
              "  (4, '', 5e-324, -9223372036854775808, 'tab\\there'),\n"
              "  (5, None, None, None, '  blanks  '),\n"
              "  (6, '\\u00e9t\\u00e9 \\u4e2d\\u6587 \\U0001F600', -0.0, 0, ''),\n"
              "  (7, 'x', 123456789012.0, 42, 'y'),\n"
              "  (8, 'z', 1.5e-07, 1, 'w'),\n"
              "]\n"
              "c.executemany('insert into orders values (?,?,?,?,?)', rows)\n"
              "c.execute('create table archive(id integer, customer text, total real, qty integer, note varchar(40))')\n"
              "c.executemany('insert into archive values (?,?,?,?,?)', [(100+i, 'old%d' % i, i/3, i, None) for i in range(250)])\n"
              "c.execute('create table customers(id integer, name text)')\n"
              "c.executemany('insert into customers values (?,?)', [(i, 'c%d' % i) for i in range(5)])\n"
              "c.commit()\n");
    // ASSERT ends the test here if the database could not be made, since every later check reads
    // it.
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("make.py") + "' '" + db_ + "'"), 0);
    // The checker reads with utf-8-sig, so a leading byte-order mark is dropped, and then compares
    // cell by cell. A NULL matches only an empty cell, and a real matches any text that parses to
    // the same double, so -0.0 passes as 0. An integer must parse exactly and a text must be
    // equal, so an empty text and a NULL both arrive as empty cells. With header set, it first
    // compares row 0 with the query's column names.
    WriteFile(dir_.File("check.py"),
              "import csv, sqlite3, sys\n"
              "db, path, sql, header = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'\n"
              "rows = list(csv.reader(open(path, newline='', encoding='utf-8-sig')))\n"
              "cur = sqlite3.connect(db).execute(sql)\n"
              "names = [d[0] for d in cur.description]\n"
              "expected = cur.fetchall()\n"
              "if header:\n"
              "    if rows[0] != names: sys.exit('header %r != %r' % (rows[0], names))\n"
              "    rows = rows[1:]\n"
              "if len(rows) != len(expected): sys.exit('%d rows, expected %d' % (len(rows), len(expected)))\n"
              "for n, (got, want) in enumerate(zip(rows, expected)):\n"
              "    if len(got) != len(want): sys.exit('row %d: %r' % (n, got))\n"
              "    for g, w in zip(got, want):\n"
              "        ok = (g == '') if w is None else (float(g) == w if isinstance(w, float) else\n"
              "             (int(g) == w if isinstance(w, int) else g == w))\n"
              "        if not ok: sys.exit('row %d: %r != %r' % (n, g, w))\n");
  }

  // Runs a session file through the program; returns its exit status.
  int Run(const std::string& sessionFile, const std::string& lines, std::string* log = nullptr) {
    // Every session file starts with the [Unload] section; the caller gives only its keys.
    WriteFile(dir_.File(sessionFile), "[Unload]\n" + lines);
    const std::string logFile = dir_.File("run.log");
    // The old log is removed so that a run that writes none yields an empty log rather than an
    // earlier run's text.
    std::remove(logFile.c_str());
    // The program runs from the fixture folder and takes its database, session and log file as
    // name=value arguments. Each path is wrapped in single quotes, so none may contain one.
    const int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" + db_ +
                                  "' session='" + dir_.File(sessionFile) + "' logfile='" + logFile + "'");
    if (log) *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }

  // Returns an empty string when the file matches the query, otherwise the checker's message, or
  // "check failed" when it printed nothing. The SQL is passed inside double quotes, so it must not
  // hold any.
  std::string Check(const std::string& csv, const std::string& sql, bool header = false) {
    std::string output;
    const int status = RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' '" + db_ + "' '" + csv + "' \"" +
                                      sql + "\" " + (header ? "1" : "0"),
                                  &output);
    return status == 0 ? std::string() : (output.empty() ? "check failed" : output);
  }

  test::TTempDir dir_;
  std::string db_;
};

// These are the options every CSV session here shares: comma delimiter, double-quote quoting, line
// breaks kept and UTF-8 with a byte-order mark. Because line breaks are kept, the CR LF of orders
// row 3 must come back exactly. The checker's utf-8-sig read strips the byte-order mark.
const char* kCsv = "DestDelimiter=,\nDestQuotedBy=\"\nDestReplaceCRLF=0\nEncoding=UTF-8 + BOM\n";

TEST_F(SqliteExport, EveryKindOfSessionCarriesEveryStoredValue) {
  const std::string out = dir_.Path();
  // Each case is one session file whose extension follows its source type, and checks lists every
  // file the run must produce.
  struct Case {
    const char* name;
    const char* file;
    std::string lines;
    std::vector<std::tuple<std::string, std::string, bool>> checks;  // csv, sql, header
  } cases[] = {
      {"one table", "t.uld", "SourceType=Table\nDestType=Csv\nSourceTable=orders\nDestHeader=1\nDestFile=" + out + "/o.csv\n",
       {{out + "/o.csv", "select * from orders", true}}},
      {"chosen columns of a table", "c.uld",
       "SourceType=Table\nDestType=Csv\nSourceTable=orders\nColumns=5|2\nSelectedColumnNames=note|customer\nDestFile=" +
           out + "/c.csv\n",
       {{out + "/c.csv", "select note, customer from orders", false}}},
      {"a query", "q.ulq",
       "SourceType=Query\nDestType=Csv\nSql=select id, total * 2 as twice, note from orders where id > 2 order by id desc;\n"
       "DestHeader=1\nDestFile=" + out + "/q.csv\n",
       {{out + "/q.csv", "select id, total * 2 as twice, note from orders where id > 2 order by id desc", true}}},
      {"two tables into one file", "s.uls",
       "SourceType=TableSet\nDestType=Csv\nSelectedItems=orders,archive\nDestFile=" + out + "/all.csv\n",
       {{out + "/all.csv", "select * from orders union all select * from archive", false}}},
      {"tables into a file each", "a.ula",
       "SourceType=TableSet\nDestType=CsvSet\nSelectedItems=orders,customers\nDestFolder=" + out + "/set\n",
       {{out + "/set/orders.csv", "select * from orders", false},
        {out + "/set/customers.csv", "select * from customers", false}}},
  };
  // Columns=5|2 picks the fifth and then the second column of orders, note then customer, which is
  // what the check's query selects. The two-table case expects 258 rows, 8 from orders and then
  // 250 from archive, with no header between them. The set case expects one file per table, named
  // after the table, in DestFolder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    // kCsv is appended after the case's own keys. The log is printed on failure so the program's
    // messages show next to the failed expectation.
    EXPECT_EQ(Run(c.file, c.lines + kCsv, &log), 0) << log;
    for (const auto& [csv, sql, header] : c.checks) EXPECT_EQ(Check(csv, sql, header), "") << csv << "\n" << log;
  }
}

TEST_F(SqliteExport, RowWindowAndErrorsEndTheProgramAsTheyShould) {
  std::string log;
  // SkipRows=10 with LoadRows=20 keeps rows 11 to 30 of archive, ids 110 to 129, which is what
  // LIMIT 20 OFFSET 10 returns from the same table.
  ASSERT_EQ(Run("w.uld", std::string("SourceType=Table\nDestType=Csv\nSourceTable=archive\nLoadRowsType=Part\n"
                                     "SkipRows=10\nLoadRows=20\nDestFile=") +
                             dir_.File("w.csv") + "\n" + kCsv,
                &log),
            0)
      << log;
  EXPECT_EQ(Check(dir_.File("w.csv"), "select * from archive limit 20 offset 10"), "");
  // The log must report exactly the 20 rows written, not the 250 in the table.
  EXPECT_NE(log.find("] 20 records    Elapsed: "), std::string::npos) << log;

  // A full disk: the item fails with the system's message and the program
  // says so with its exit status.
  EXPECT_NE(Run("full.uld", std::string("SourceType=Table\nDestType=Csv\nSourceTable=archive\nDestFile=/dev/full\n") + kCsv,
                &log),
            0);
  // Writing to /dev/full fails with ENOSPC. The log must quote the system's message for it, mark
  // the output as incomplete and never report success, and the exit status checked above must be
  // nonzero.
  EXPECT_NE(log.find("] Cannot write file \"/dev/full\": No space left on device"), std::string::npos) << log;
  EXPECT_NE(log.find("] Incomplete output, it does not hold every row: To File: /dev/full"), std::string::npos) << log;
  EXPECT_EQ(log.find("] Succeeded"), std::string::npos) << log;
}

// A source that fails part-way: the item fails, its output is given up so the
// earlier file stays, and the log counts no rows as written (a full disk
// keeps none either).
TEST_F(SqliteExport, AnItemThatFailsPartWayCountsTheRowsItWrote) {
  // abs() of the smallest integer raises "integer overflow" on the row of id
  // 300, after the 200 rows of ids 100 to 299.
  const std::string failing =
      "Sql=select id, customer from archive where abs(case when id = 300 then -9223372036854775808 else id end) > 0\n";
  // written is the row count the log must report, and file is the output path to look for, empty
  // when there is none.
  struct TCase {
    const char* name;
    std::string lines;
    std::string file;
    long long written;
  } cases[] = {
      {"delimited text", "SourceType=Query\nDestType=Csv\n" + failing + "DestFile=" + dir_.File("part.csv") + "\n",
       dir_.File("part.csv"), 0},
      {"workbook", "SourceType=Query\nDestType=Excel\nSheetName=part\nSaveType=Replace\n" + failing +
                       "DestFile=" + dir_.File("part.xlsx") + "\n",
       dir_.File("part.xlsx"), 0},
      // Without a byte-order mark nothing reaches the disk before the end:
      // the rows read were all lost with the last write.
      {"a full disk", "SourceType=Query\nDestType=Csv\n" + failing + "DestFile=/dev/full\nEncoding=UTF-8\n", "", 0},
  };
  // In each case the run must exit nonzero, the log must carry SQLite's overflow message and the
  // total must read 0. The trailing CR LF ends the match at the number, so a longer count cannot
  // pass.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    EXPECT_NE(Run("part.ulq", c.lines + kCsv, &log), 0) << log;
    EXPECT_NE(log.find("integer overflow"), std::string::npos) << log;
    EXPECT_NE(log.find("] Total Convert Records: " + std::to_string(c.written) + "\r\n"), std::string::npos) << log;
    // No file existed at these paths before the run, so giving the output up must leave no file at
    // all, and the log must say so for that path.
    if (!c.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.file)) << log;
      EXPECT_NE(log.find("] Output not written, the earlier file stays as it was: To File: " + c.file),
                std::string::npos)
          << log;
    }
  }
}

// A text and a BLOB of a few megabytes (the text with quotes, markup, line
// breaks and non-ASCII letters) arrive whole in the formats a standard
// reader takes back (SQL holds too many line breaks for SQLite to run it): the values are written in parts while their record is
// made, the BLOB from its bytes.
TEST_F(SqliteExport, LargeValuesArriveWhole) {
  // The large database is kept apart from shop.db so the fixture's tables stay small.
  const std::string db = dir_.File("large.db");
  // random.seed(7) makes the text and the BLOB the same on every run. The text draws 700000 pieces
  // from a list that holds quotes, markup, CR LF, tabs and multi-byte letters, and the BLOB holds
  // 1500000 random bytes. A second, small row follows.
  WriteFile(dir_.File("make_large.py"),
            "import sqlite3, sys, random\n"
            "random.seed(7)\n"
            "c = sqlite3.connect(sys.argv[1])\n"
            "c.execute('create table big(id integer primary key, v text, b blob)')\n"
            "text = ''.join(random.choice(['a', '\"', \"'\", '<', '&', ']]>', '\\r\\n', '\\t', '\\u00e9', '\\u20ac', "
            "'\\U0001F600', 'xyz ']) for _ in range(700000))\n"
            "blob = bytes(random.getrandbits(8) for _ in range(1500000))\n"
            "c.execute('insert into big values (1, ?, ?)', (text, blob))\n"
            "c.execute(\"insert into big values (2, 'small', x'00ff')\")\n"
            "c.commit()\n");
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("make_large.py") + "' '" + db + "'"), 0);
  // The checker expects each record as its id in text, the exact text value and the BLOB as
  // upper-case hex. It lifts csv's field size limit, which is far smaller than these fields. It
  // collects as a JSON record any object holding a v key at any depth, and reads each child of the
  // XML root as one record with id, v and b elements.
  WriteFile(dir_.File("check_large.py"),
            "import csv, json, sqlite3, sys\n"
            "import xml.etree.ElementTree as ET\n"
            "db, path, kind = sys.argv[1:4]\n"
            "want = [(str(i), v, b.hex().upper()) for i, v, b in sqlite3.connect(db).execute('select * from big order by id')]\n"
            "csv.field_size_limit(sys.maxsize)\n"
            "if kind == 'csv':\n"
            "    got = [tuple(r) for r in csv.reader(open(path, newline='', encoding='utf-8-sig'))]\n"
            "elif kind == 'json':\n"
            "    data = json.load(open(path, encoding='utf-8'))\n"
            "    records = []\n"
            "    def walk(x):\n"
            "        if isinstance(x, dict) and 'v' in x: records.append(x)\n"
            "        elif isinstance(x, dict): [walk(y) for y in x.values()]\n"
            "        elif isinstance(x, list): [walk(y) for y in x]\n"
            "    walk(data)\n"
            "    got = [(str(r['id']), r['v'], r['b']) for r in records]\n"
            "else:\n"
            "    root = ET.parse(path).getroot()\n"
            "    got = [(r.find('id').text, r.find('v').text, r.find('b').text) for r in root]\n"
            "if got != want:\n"
            "    sys.exit('%d records; first difference in record %s' % (len(got), next((n for n, (g, w) in "
            "enumerate(zip(got, want)) if g != w), None)))\n");
  const std::string out = dir_.Path();
  // Each kind writes big.<kind> in the fixture folder. The CSV here carries no byte-order mark,
  // which the checker's utf-8-sig read accepts as well.
  const std::pair<const char*, std::string> cases[] = {
      {"csv", "DestType=Csv\nDestDelimiter=,\nDestQuotedBy=\"\nDestReplaceCRLF=0\nEncoding=UTF-8\n"},
      {"json", "DestType=Json\nEncoding=UTF-8\n"},
      {"xml", "DestType=Xml\nEncoding=UTF-8\n"},
  };
  const std::string program = "'" + test::ProgramPath() + "' sqlite_database='" + db + "'";
  for (const auto& [kind, lines] : cases) {
    SCOPED_TRACE(kind);
    const std::string file = out + "/big." + kind;
    WriteFile(dir_.File("big.uld"), "[Unload]\nSourceType=Table\nSourceTable=big\nDestFile=" + file + "\n" + lines);
    // ASSERT ends the test at the first kind the program fails to export, since there would be no
    // file for the checker to read.
    ASSERT_EQ(RunCommand("cd '" + out + "' && " + program + " session='" + dir_.File("big.uld") + "'"), 0);
    std::string output;
    EXPECT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("check_large.py") + "' '" + db + "' '" + file + "' " + kind,
                         &output),
              0)
        << output;
  }
}

}  // namespace
}  // namespace qb
