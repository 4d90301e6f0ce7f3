#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/SessionFile.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Reads every output back (Python's csv module, openpyxl) and compares the
// rows they hold together with the rows of the database: each row exactly
// once. Arguments: database, query of the expected rows, kind ("csv" or
// "xlsx"), then the output files. A workbook is read from its one sheet,
// below the header row.
constexpr const char* kCheckScript = R"PY(
import csv, sqlite3, sys
db, query, kind, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
def text(v):
    if v is None: return ''
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
expected = [tuple(text(v) for v in row) for row in sqlite3.connect(db).execute(query)]
got = []
for name in files:
    if kind == 'csv':
        with open(name, newline='', encoding='utf-8') as f:
            got += [tuple(r) for r in csv.reader(f)]
    else:
        import openpyxl
        sheet = openpyxl.load_workbook(name).active
        got += [tuple(text(c) for c in r) for r in sheet.iter_rows(min_row=2, values_only=True)]
if sorted(got) != sorted(expected) or len(set(got)) != len(got):
    print('expected', len(expected), 'rows, the files hold', len(got))
    print('missing', sorted(set(expected) - set(got))[:10])
    print('extra or repeated', [r for r in got if got.count(r) > 1 or r not in expected][:10])
    sys.exit(1)
print('ok', len(got))
)PY";

class IncrementalExport : public ::testing::Test {
protected:
  void SetUp() override {
    db_ = dir_.File("shop.db");
    WriteFile(dir_.File("check.py"), kCheckScript);
  }
  void Sql(const std::string& sql) {
    WriteFile(dir_.File("step.sql"), sql);
    ASSERT_EQ(RunCommand("sqlite3 '" + db_ + "' < '" + dir_.File("step.sql") + "'"), 0) << sql;
  }
  int Run(const std::string& session, std::string* log = nullptr) {
    const std::string logFile = dir_.File("run.log");
    std::remove(logFile.c_str());
    const int status = RunCommand("cd '" + dir_.Path() + "' && timeout -s KILL 120 '" + test::ProgramPath() +
                                  "' sqlite_database='" + db_ + "' session='" + session + "' logfile='" + logFile +
                                  "'");
    if (log) *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }
  // Sets one key of the session's section as the user would edit it.
  void SetKey(const std::string& session, const std::string& key, const std::string& value) {
    TSessionFile(session).WriteString("Unload", key, value);
  }
  std::string Key(const std::string& session, const std::string& key) {
    return TSessionFile(session).ReadString("Unload", key);
  }
  void ExpectRowsOnce(const std::string& query, const std::string& kind, const std::vector<std::string>& files) {
    std::string command = "/usr/bin/python3 '" + dir_.File("check.py") + "' '" + db_ + "' \"" + query + "\" " + kind;
    for (const std::string& file : files) command += " '" + file + "'";
    std::string out;
    EXPECT_EQ(RunCommand(command, &out), 0) << out;
  }
  test::TTempDir dir_;
  std::string db_;
};

// Three runs with rows inserted in between: three files that together hold
// every row once, the position stored after each run in the form of its
// type, and every other line of the session file as it was.
TEST_F(IncrementalExport, ThreeRunsOfATableGiveEveryRowOnce) {
  struct TCase {
    const char* name;
    const char* key;       // IncrementalKey
    const char* create;    // the table t and its first rows
    const char* insert;    // rows added before each later run
    const char* position;  // prefix of the stored position
  };
  const TCase cases[] = {
      {"the rowid", "rowid", "create table t(id integer primary key, name text); insert into t(name) values ('a'),('b');",
       "insert into t(name) values ('c'),('d');", "integer:"},
      {"a text timestamp", "stamp",
       "create table t(stamp text, name text); insert into t values ('2024-01-01 10:00','a'),('2024-01-01 09:00','b');",
       "insert into t select strftime('%Y-%m-%d %H:%M', '2024-01-02', '+' || (select count(*) from t) || ' hours'),"
       " 'n' || (select count(*) from t);",
       "text:"},
      {"a real key", "v", "create table t(v real, name text); insert into t values (0.1,'a'),(0.25,'b');",
       "insert into t select max(v) + 0.1, 'n' || count(*) from t;", "real:"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(db_.c_str());
    Sql(c.create);
    const std::string session = dir_.File("t.uld");
    const std::string head = "[Unload]\r\n; exported every night\r\nSourceType=Table\r\nSourceTable=t\r\nDestType=Csv\r\n";
    WriteFile(session, head + "DestFile=" + dir_.File("out1.csv") + "\r\nIncrementalKey=" + c.key +
                           "\r\nSomethingElse=kept\r\n");
    std::vector<std::string> files;
    for (int run = 1; run <= 3; ++run) {
      const std::string out = dir_.File("out" + std::to_string(run) + ".csv");
      SetKey(session, "DestFile", out);
      if (run > 1) Sql(c.insert);
      std::string log;
      ASSERT_EQ(Run(session, &log), 0) << log;
      files.push_back(out);
      EXPECT_EQ(Key(session, "IncrementalPosition").rfind(c.position, 0), 0u) << Key(session, "IncrementalPosition");
    }
    ExpectRowsOnce("select * from t", "csv", files);
    // The other lines, in their order, with the position added at the end.
    const std::string text = ReadFile(session);
    EXPECT_EQ(text.rfind(head + "DestFile=" + dir_.File("out3.csv") + "\r\nIncrementalKey=" + c.key +
                             "\r\nSomethingElse=kept\r\nIncrementalPosition=" + c.position,
                         0),
              0u)
        << text;
    std::remove(session.c_str());
  }
}

// A run that fails (its output cannot be made) stores nothing: the next run
// repeats its rows. A session
// without the keys runs as before and its file stays byte for byte.
TEST_F(IncrementalExport, AFailedRunStoresNothingAndOldSessionsStayAsTheyWere) {
  Sql("create table t(id integer primary key, name text); insert into t(name) values ('a'),('b');");
  const std::string session = dir_.File("t.uld");
  WriteFile(session, "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Csv\nIncrementalKey=id\nDestFile=" +
                         dir_.File("out1.csv") + "\n");
  ASSERT_EQ(Run(session), 0);
  EXPECT_EQ(Key(session, "IncrementalPosition"), "integer:2");
  Sql("insert into t(name) values ('c');");
  // The output's folder cannot be made: a file takes its name.
  WriteFile(dir_.File("taken"), "");
  SetKey(session, "DestFile", dir_.File("taken/out2.csv"));
  const std::string before = ReadFile(session);
  std::string log;
  EXPECT_EQ(Run(session, &log), 1) << log;
  EXPECT_EQ(ReadFile(session), before);
  SetKey(session, "DestFile", dir_.File("out2.csv"));
  ASSERT_EQ(Run(session, &log), 0) << log;
  EXPECT_EQ(ReadFile(dir_.File("out2.csv")), "3,c\r\n");
  EXPECT_EQ(Key(session, "IncrementalPosition"), "integer:3");

  const std::string plain = dir_.File("plain.uld");
  const std::string text = "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Csv\nDestFile=" + dir_.File("all.csv") + "\n";
  WriteFile(plain, text);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Run(plain, &log), 0) << log;
    EXPECT_EQ(ReadFile(dir_.File("all.csv")), "1,a\r\n2,b\r\n3,c\r\n");
    EXPECT_EQ(ReadFile(plain), text);
  }
}

// A session file in UTF-16 (as some editors save one) stays in UTF-16 with
// the position added.
TEST_F(IncrementalExport, TheSessionFileKeepsItsEncoding) {
  Sql("create table t(id integer primary key, name text); insert into t(name) values ('ä'),('b');");
  const std::string session = dir_.File("t.uld");
  const std::string text = "[Unload]\r\nSourceType=Table\r\nSourceTable=t\r\nDestType=Csv\r\nEncoding=UTF-8\r\n"
                           "IncrementalKey=rowid\r\nDestFile=" + dir_.File("out.csv") + "\r\n";
  const auto utf16 = [](const std::string& ascii) {
    std::string encoded = "\xFF\xFE";
    for (const char c : ascii) encoded += std::string{c, '\0'};
    return encoded;
  };
  WriteFile(session, utf16(text));
  std::string log;
  ASSERT_EQ(Run(session, &log), 0) << log;
  EXPECT_EQ(ReadFile(dir_.File("out.csv")), "1,ä\r\n2,b\r\n");
  EXPECT_EQ(ReadFile(session), utf16(text + "IncrementalPosition=integer:2\r\n"));
}

// A key column whose name holds quotes, brackets and SQL, and key values
// that do too: the name is one identifier and the position a bound value.
// A key the table does not have fails the run and names it.
TEST_F(IncrementalExport, HostileKeyNamesAndValuesAreNeitherSqlNorLost) {
  Sql("create table t(\"k\"\"] ; drop table t; --\" text, n integer);"
      "insert into t values ('a''; drop table t; --', 1), ('b' || char(10) || 'd', 2), ('c\"%41 ', 3);");
  const std::string session = dir_.File("t.uld");
  WriteFile(session, "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Csv\nDestQuotedBy=\"\nDestReplaceCRLF=0\n"
                     "IncrementalKey=k\"] ; drop table t; --\nDestFile=" + dir_.File("out1.csv") + "\n");
  std::string log;
  ASSERT_EQ(Run(session, &log), 0) << log;
  // A position whose blank at the end were lost would take the last row again.
  Sql("insert into t values ('c\"%41  ', 4), ('d' || char(13) || char(10), 5), ('e', 6);");
  SetKey(session, "DestFile", dir_.File("out2.csv"));
  ASSERT_EQ(Run(session, &log), 0) << log;
  ExpectRowsOnce("select * from t", "csv", {dir_.File("out1.csv"), dir_.File("out2.csv")});

  SetKey(session, "IncrementalKey", "nosuch");
  SetKey(session, "DestFile", dir_.File("out3.csv"));
  const std::string before = ReadFile(session);
  EXPECT_EQ(Run(session, &log), 1);
  EXPECT_NE(log.find("Table \"t\" has no column \"nosuch\", the key of the rows added since the last run."),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(session), before);

  Sql("create view v as select * from t;");
  SetKey(session, "SourceTable", "v");
  SetKey(session, "IncrementalKey", "rowid");
  EXPECT_EQ(Run(session, &log), 1);
  EXPECT_NE(log.find("Table \"v\" is a view, which has no rowid: name the key column"), std::string::npos) << log;
}

// New rows land below the earlier ones in the workbook: after three runs its
// sheet holds every row once.
TEST_F(IncrementalExport, AWorkbookAppendedToHoldsEveryRowOnce) {
  Sql("create table t(id integer primary key, name text, price real);"
      "insert into t(name, price) values ('a', 1.5), ('b', 2);");
  const std::string session = dir_.File("t.uld");
  WriteFile(session, "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Excel\nSheetName=rows\nSaveType=Append\n"
                     "IncrementalKey=rowid\nDestFile=" + dir_.File("book.xlsx") + "\n");
  for (int run = 0; run < 3; ++run) {
    if (run) Sql("insert into t(name, price) values ('n', 3), ('m', 4.25);");
    std::string log;
    ASSERT_EQ(Run(session, &log), 0) << log;
  }
  ExpectRowsOnce("select * from t", "xlsx", {dir_.File("book.xlsx")});
  EXPECT_EQ(Key(session, "IncrementalPosition"), "integer:6");
}

// Tables into files of their own: one position per table, each table's files
// together hold its rows once; a table name that is no key name is kept under
// its %XX form.
TEST_F(IncrementalExport, TablesIntoFilesKeepAPositionPerTable) {
  Sql("create table a(x integer primary key, s text); create table \"b=c;[d]\"(y integer primary key, s text);"
      "insert into a(s) values ('1'),('2'); insert into \"b=c;[d]\"(s) values ('3');");
  const std::string session = dir_.File("all.ula");
  WriteFile(session, "[Unload]\nConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=CsvSet\n"
                     "SelectedItems=a,\"b=c;[d]\"\nIncrementalKey=rowid\nDestFolder=" + dir_.File("run1") + "\n");
  for (int run = 1; run <= 3; ++run) {
    ASSERT_EQ(RunCommand("mkdir -p '" + dir_.File("run" + std::to_string(run)) + "'"), 0);
    SetKey(session, "DestFolder", dir_.File("run" + std::to_string(run)));
    if (run == 2) Sql("insert into a(s) values ('4');");
    if (run == 3) Sql("insert into \"b=c;[d]\"(s) values ('5'),('6');");
    std::string log;
    ASSERT_EQ(Run(session, &log), 0) << log;
  }
  EXPECT_EQ(Key(session, "IncrementalPosition.a"), "integer:3");
  EXPECT_EQ(Key(session, "IncrementalPosition.b%3Dc%3B%5Bd%5D"), "integer:3");
  ExpectRowsOnce("select * from a", "csv",
                 {dir_.File("run1/a.csv"), dir_.File("run2/a.csv"), dir_.File("run3/a.csv")});
  ExpectRowsOnce("select * from \\\"b=c;[d]\\\"", "csv",
                 {dir_.File("run1/b=c;[d].csv"), dir_.File("run2/b=c;[d].csv"), dir_.File("run3/b=c;[d].csv")});
}

// Several tables into one file: the positions of all the tables are stored
// together once the file is in place.
TEST_F(IncrementalExport, TablesIntoOneFileKeepAPositionPerTable) {
  Sql("create table a(x integer primary key, s text); create table b(x integer primary key, s text);"
      "insert into a(s) values ('a1'),('a2'); insert into b(s) values ('b1');");
  const std::string session = dir_.File("all.uls");
  WriteFile(session, "[Unload]\nConvertType=TableSetToSelectFile\nSourceType=TableSet\nDestType=Csv\n"
                     "SelectedItems=a,b\nIncrementalKey=rowid\nDestFile=" + dir_.File("one1.csv") + "\n");
  std::vector<std::string> files;
  for (int run = 1; run <= 3; ++run) {
    files.push_back(dir_.File("one" + std::to_string(run) + ".csv"));
    SetKey(session, "DestFile", files.back());
    if (run == 2) Sql("insert into b(s) values ('b2'),('b3');");
    if (run == 3) Sql("insert into a(s) values ('a3'); insert into b(s) values ('b4');");
    std::string log;
    ASSERT_EQ(Run(session, &log), 0) << log;
  }
  EXPECT_EQ(Key(session, "IncrementalPosition.a"), "integer:3");
  EXPECT_EQ(Key(session, "IncrementalPosition.b"), "integer:4");
  ExpectRowsOnce("select * from a union all select * from b", "csv", files);
}

// A query session reads the rows added by a column of its result; it has no
// rowid to offer and says so.
TEST_F(IncrementalExport, AQueryIsFilteredByAColumnOfItsResult) {
  Sql("create table t(id integer primary key, name text, kept integer);"
      "insert into t(name, kept) values ('a', 1), ('b', 0), ('c', 1);");
  const std::string session = dir_.File("q.ulq");
  WriteFile(session, "[Unload]\nSourceType=Query\nDestType=Csv\nSql=select id, name from t where kept = 1 -- kept only\n"
                     "IncrementalKey=id\nDestFile=" + dir_.File("q1.csv") + "\n");
  std::string log;
  ASSERT_EQ(Run(session, &log), 0) << log;
  Sql("insert into t(name, kept) values ('d', 1), ('e', 0);");
  SetKey(session, "DestFile", dir_.File("q2.csv"));
  ASSERT_EQ(Run(session, &log), 0) << log;
  EXPECT_EQ(ReadFile(dir_.File("q1.csv")), "1,a\r\n3,c\r\n");
  EXPECT_EQ(ReadFile(dir_.File("q2.csv")), "4,d\r\n");

  SetKey(session, "IncrementalKey", "rowid");
  EXPECT_EQ(Run(session, &log), 1);
  EXPECT_NE(log.find("The query has no rowid"), std::string::npos) << log;
}

// A run killed while it writes into a pipe, and one whose reader closed the
// pipe early, store nothing.
TEST_F(IncrementalExport, KilledRunsAndPipesClosedEarlyStoreNothing) {
  Sql("create table t(id integer primary key, name text);"
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000)"
      " insert into t(name) select printf('row %08d with some text to fill the pipe', i) from n;");
  const std::string pipe = dir_.File("out.csv");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string session = dir_.File("t.uld");
  WriteFile(session, "[Unload]\nSourceType=Table\nSourceTable=t\nDestType=Csv\nIncrementalKey=rowid\n"
                     "IncrementalPosition=integer:10\nDestFile=" + pipe + "\n");
  const std::string before = ReadFile(session);
  const std::string program = "'" + test::ProgramPath() + "' sqlite_database='" + db_ + "' session='" + session +
                              "' logfile='" + dir_.File("run.log") + "'";
  {
    // A reader that reads nothing: the run waits for room until it is killed.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string out;
    RunCommand("timeout --preserve-status -s TERM 5 " + program + "; echo status=$?", &out);
    EXPECT_NE(out.find("status=143"), std::string::npos) << out;
    char buffer[64] = {};
    EXPECT_GT(::read(reader, buffer, sizeof buffer), 0) << "the run had written rows when it was killed";
    EXPECT_EQ(std::string(buffer, 8), "11,row 0");
    ::close(reader);
    EXPECT_EQ(ReadFile(session), before);
  }
  {
    std::string out;
    RunCommand(program + " & pid=$!; head -c 100 '" + pipe + "' > /dev/null; wait $pid; echo status=$?", &out);
    EXPECT_EQ(out.find("status=0"), std::string::npos) << out << ReadFile(dir_.File("run.log"));
    EXPECT_EQ(ReadFile(session), before);
  }
}

}  // namespace
}  // namespace qb
