#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Exports run by the program as a shell pipeline runs it: into a pipe, a
// redirected file, a compressed file, and a pipe whose reader leaves early.
class StandardOutputRun : public ::testing::Test {
protected:
  void SetUp() override {
    db_ = dir_.File("shop.db");
    // Enough rows that the export outgrows a pipe's buffer many times over.
    ASSERT_EQ(RunCommand("sqlite3 '" + db_ +
                         "' \"create table t(id integer, name text, price real);"
                         " with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000)"
                         " insert into t select i, 'item ' || i || ' \xc3\xa4,' || char(34) || 'q' || char(34), i * 0.25 from n;"
                         " create table u(id integer); insert into u values (1);\""),
              0);
    WriteFile(dir_.File("t.uld"), "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=t.csv\n"
                                  "Encoding=UTF-8\nDestDelimiter=,\nDestQuotedBy=\"\nDestHeader=1\n");
    WriteFile(dir_.File("t.ulx.uld"), "[Unload]\nSourceType=Table\nDestType=Excel\nSourceTable=t\nDestFile=t.xlsx\n"
                                      "SheetName=data\n");
    WriteFile(dir_.File("tu.uls"), "[Unload]\nSourceType=TableSet\nDestType=Csv\nSelectedItems=t,u\nDestFile=-\n");
  }
  // Runs the program in the folder through /bin/sh: "PROGRAM" in the command
  // is the program with the database; returns the status of the shell.
  int Shell(const std::string& command) {
    std::string program = "timeout -s KILL 120 '" + test::ProgramPath() + "' sqlite_database='" + db_ + "'";
    std::string line = command;
    line.replace(line.find("PROGRAM"), 7, program);
    return RunCommand("cd '" + dir_.Path() + "' && " + line, nullptr, false);
  }
  // The CSV file read back with Python's csv module against the table in
  // the database, read with Python's sqlite3 module; empty when equal.
  std::string CompareWithTable(const std::string& csvFile) {
    WriteFile(dir_.File("compare.py"), R"PY(
import csv, sqlite3, sys
rows = list(csv.reader(open(sys.argv[2], encoding="utf-8", newline="")))
want = [[str(a), b, c] for a, b, c in sqlite3.connect(sys.argv[1]).execute("select id, name, price from t order by rowid")]
if rows[:1] != [["id", "name", "price"]] or len(rows) != len(want) + 1:
    print("header:", rows[:1], "rows:", len(rows) - 1, "expected:", len(want)); sys.exit(1)
bad = [(i, r, w) for i, (r, w) in enumerate(zip(rows[1:], want)) if r[:2] != w[:2] or float(r[2]) != w[2]]
print(bad[:3]); sys.exit(1 if bad else 0)
)PY");
    std::string output;
    const int status = RunCommand("/usr/bin/python3 '" + dir_.File("compare.py") + "' '" + db_ + "' '" + csvFile + "'",
                                  &output);
    return status == 0 ? std::string() : output;
  }
  test::TTempDir dir_;
  std::string db_;
};

// dest_file=- writes the export, and nothing else, to standard output: into a
// pipe and into a redirected file it is the file export byte for byte; a
// compressed dest_file reads back with gzip and zstd as the same bytes.
TEST_F(StandardOutputRun, PipeFileAndCompressedOutputsEqualTheFileExport) {
  ASSERT_EQ(Shell("PROGRAM session=t.uld logfile=file.log 2>file.err"), 0) << ReadFile(dir_.File("file.err"));
  const std::string exported = ReadFile(dir_.File("t.csv"));
  EXPECT_EQ(CompareWithTable(dir_.File("t.csv")), "");

  ASSERT_EQ(Shell("PROGRAM session=t.uld dest_file=- logfile=pipe.log 2>pipe.err | cat > piped.csv"), 0);
  EXPECT_EQ(ReadFile(dir_.File("piped.csv")), exported);
  EXPECT_EQ(ReadFile(dir_.File("pipe.err")), "");
  EXPECT_NE(ReadFile(dir_.File("pipe.log")).find("t.uld"), std::string::npos);

  ASSERT_EQ(Shell("PROGRAM session=t.uld dest_file=- 2>redirect.err > redirected.csv"), 0);
  EXPECT_EQ(ReadFile(dir_.File("redirected.csv")), exported);
  // No backup, no temporary file beside "-" or the redirected file.
  EXPECT_FALSE(test::FileExists(dir_.File("-")));
  EXPECT_FALSE(test::FileExists(dir_.File("redirected.csv.bak")));

  ASSERT_EQ(Shell("PROGRAM session=t.uld dest_file=- 2>/dev/null | gzip > viagzip.csv.gz"), 0);
  ASSERT_EQ(Shell("PROGRAM session=t.uld dest_file=t.csv.gz 2>/dev/null"), 0);
  ASSERT_EQ(Shell("PROGRAM session=t.uld dest_file=t.csv.zst 2>/dev/null"), 0);
  ASSERT_EQ(Shell("PROGRAM session=t.uld dest_file=t.csv.gz 2>/dev/null"), 0);
  ASSERT_EQ(RunCommand("cd '" + dir_.Path() + "' && gzip -dc viagzip.csv.gz > a.csv && gzip -dc t.csv.gz > b.csv && "
                       "zstd -dcq t.csv.zst > c.csv && gzip -dc t.csv.gz.bak > d.csv"),
            0);
  for (const char* unpacked : {"a.csv", "b.csv", "c.csv", "d.csv"}) EXPECT_EQ(ReadFile(dir_.File(unpacked)), exported) << unpacked;
  // The session's own DestFile is not touched by a run with dest_file.
  EXPECT_EQ(ReadFile(dir_.File("t.csv")), exported);
  EXPECT_FALSE(test::FileExists(dir_.File("t.csv.bak")));
}

// A reader that leaves early: the run ends with the message and status 1,
// not silently by SIGPIPE.
TEST_F(StandardOutputRun, ClosedPipeEndsTheRunWithAMessage) {
  ASSERT_EQ(Shell("{ PROGRAM session=t.uld dest_file=- logfile=run.log 2>run.err; echo $? > status; } | head -c 100 "
                  "> head.out"),
            0);
  EXPECT_EQ(ReadFile(dir_.File("status")), "1\n");
  EXPECT_EQ(ReadFile(dir_.File("head.out")).size(), 100u);
  EXPECT_NE(ReadFile(dir_.File("run.err")).find("Cannot write to standard output: Broken pipe"), std::string::npos)
      << ReadFile(dir_.File("run.err"));
  EXPECT_NE(ReadFile(dir_.File("run.log")).find("Cannot write to standard output: Broken pipe"), std::string::npos);
}

// A workbook goes to standard output whole, once it is complete.
TEST_F(StandardOutputRun, WorkbookToStandardOutput) {
  ASSERT_EQ(Shell("PROGRAM session=t.ulx.uld dest_file=- 2>x.err | cat > piped.xlsx"), 0) << ReadFile(dir_.File("x.err"));
  std::string output;
  ASSERT_EQ(RunCommand("/usr/bin/python3 -c \"import openpyxl, sys; ws = openpyxl.load_workbook(sys.argv[1]).active; "
                       "print(ws.title, ws.max_row, ws.cell(60001, 1).value, ws.cell(60001, 2).value)\" '" +
                           dir_.File("piped.xlsx") + "'",
                       &output),
            0);
  EXPECT_EQ(output, "data 60001 60000 item 60000 \xc3\xa4,\"q\"\n");
}

// A log file that is standard output too would mix into the export.
TEST_F(StandardOutputRun, LogFileThatIsStandardOutputIsRefused) {
  EXPECT_EQ(Shell("PROGRAM session=t.uld dest_file=- logfile=same.out 2>same.err >same.out"), 1);
  EXPECT_EQ(ReadFile(dir_.File("same.out")), "");
  EXPECT_NE(ReadFile(dir_.File("same.err"))
                .find("The log file same.out is standard output, which takes the export: give another logfile."),
            std::string::npos)
      << ReadFile(dir_.File("same.err"));
}

// What standard output cannot take is refused before anything is written.
TEST_F(StandardOutputRun, RefusedWithAMessage) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"session=tu.uls", "Standard output (\"-\") takes the export of one item; the session tu.uls has 2 items."},
      {"workspace=ws.txt dest_file=-", "dest_file names the output of one session: it is not given with workspace."},
  };
  WriteFile(dir_.File("ws.txt"), "t.uld\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Shell(std::string("{ PROGRAM ") + c.args + " 2>refused.err; echo $? > status; } | cat > refused.out"), 0);
    EXPECT_EQ(ReadFile(dir_.File("status")), "1\n");
    EXPECT_EQ(ReadFile(dir_.File("refused.out")), "");
    EXPECT_NE(ReadFile(dir_.File("refused.err")).find(c.message), std::string::npos) << ReadFile(dir_.File("refused.err"));
  }
}

}  // namespace
}  // namespace qb
