#include <gtest/gtest.h>

#include <cstdio>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Hand-written session files run by the program against a small SQLite
// database: what the keys say, in the spellings people write them, is what
// the output files hold, and what cannot be done ends the run non-zero with a
// message that names the cause.
class SessionKeys : public ::testing::Test {
protected:
  void SetUp() override { MakeDatabase(); }

  // The database t(a, b, c) of two rows, made anew.
  void MakeDatabase() {
    db_ = dir_.File("shop.db");
    std::remove(db_.c_str());
    ASSERT_EQ(RunCommand("sqlite3 '" + db_ +
                         "' \"create table t(a integer, b text, c text);"
                         " insert into t values (1, 'x', 'p'), (2, 'y', 'q');\""),
              0);
  }

  // Writes the session's "Unload" section and runs it; the status of the run,
  // the log file's text and standard error.
  int Run(const std::string& sessionFile, const std::string& lines, std::string* log = nullptr,
          std::string* errors = nullptr) {
    WriteFile(dir_.File(sessionFile), "[Unload]\n" + lines);
    const std::string logFile = dir_.File("run.log");
    std::remove(logFile.c_str());
    std::string err;
    const int status = RunCommand("{ cd '" + dir_.Path() + "' && '" + test::ProgramPath() +
                                      "' sqlite_database=shop.db session=" + sessionFile +
                                      " logfile=run.log 2>&1 >/dev/null; }",
                                  &err, false);
    if (log) *log = FileExists(logFile) ? ReadFile(logFile) : "";
    if (errors) *errors = err;
    return status;
  }
  std::string Out(const std::string& name) {
    const std::string path = dir_.File(name);
    return FileExists(path) ? ReadFile(path) : "(no file " + name + ")";
  }
  void Sql(const std::string& sql) { ASSERT_EQ(RunCommand("sqlite3 '" + db_ + "' \"" + sql + "\""), 0); }

  test::TTempDir dir_;
  std::string db_;
};

// Without either delimiter key a delimited-text session takes its kind's
// preset; a key given empty on purpose keeps its meaning.
TEST_F(SessionKeys, DelimiterPresetOfTheKindWhenNoDelimiterKeyIsGiven) {
  const std::string columns = "Columns=1|2\nEncoding=UTF-8\n";
  const std::string table = "SourceType=Table\nSourceTable=t\n";
  struct Case {
    const char* name;
    const char* file;
    std::string lines;
    const char* out;
    std::string expected;
  } cases[] = {
      {"Tsv", "a.uld", table + "DestType=Tsv\nDestFile=a.tsv\n", "a.tsv", "1\tx\r\n2\ty\r\n"},
      {"Csv", "a.uld", table + "DestType=Csv\nDestFile=a.csv\n", "a.csv", "1,x\r\n2,y\r\n"},
      {"Txt", "a.uld", table + "DestType=Txt\nDestFile=a.txt\n", "a.txt", "1|x\r\n2|y\r\n"},
      {"tables into files, Tsv", "a.ula",
       "ConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=TsvSet\nSelectedItems=t\nMapColumns=1\n"
       "DestFolder=set\n",
       "set/t.tsv", "1\tx\r\n2\ty\r\n"},
      {"older file type key", "a.uld", table + "DestType=Txt\nFileType=csv\nDestFile=c.txt\n", "c.txt",
       "1,x\r\n2,y\r\n"},
      {"empty delimiter given on purpose", "a.uld", table + "DestType=Tsv\nDestDelimiter=\nDestFile=d.tsv\n", "d.tsv",
       "1x\r\n2y\r\n"},
      {"older key given", "a.uld", table + "DestType=Tsv\nDelimiter=;\nDestFile=e.tsv\n", "e.tsv", "1;x\r\n2;y\r\n"},
      {"delimiter key given", "a.uld", table + "DestType=Tsv\nDestDelimiter=WHITESPACE\nDestFile=f.tsv\n", "f.tsv",
       "1 x\r\n2 y\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    EXPECT_EQ(Run(c.file, columns + c.lines, &log), 0) << log;
    EXPECT_EQ(Out(c.out), c.expected);
  }
}

}  // namespace
}  // namespace qb
