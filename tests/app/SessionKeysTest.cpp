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

// "Encoding" in its usual spellings, any letter case: the bytes of the file
// are those of the encoding meant. A name that is no encoding fails the item
// with a message naming it, and the run ends non-zero.
TEST_F(SessionKeys, EncodingNamesInTheirUsualSpellings) {
  Sql("update t set b = 'caf\u00e9' where a = 1");
  const std::string utf8 = "1,caf\xC3\xA9\r\n2,y\r\n";
  // The same text in UTF-16 (its characters are all below 256).
  auto utf16 = [](const std::string& latin1, bool bigEndian) {
    std::string out;
    for (const char c : latin1) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string utf16le = utf16("1,caf\xE9\r\n2,y\r\n", false);
  const std::string utf16be = utf16("1,caf\xE9\r\n2,y\r\n", true);
  struct Case {
    const char* encoding;
    std::string expected;
  } cases[] = {
      {"UTF-8", utf8},
      {"utf-8", utf8},
      {"UTF8", utf8},
      {"utf8", utf8},
      {"UTF-8 + BOM", "\xEF\xBB\xBF" + utf8},
      {"utf-8+bom", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 BOM", "\xEF\xBB\xBF" + utf8},
      {"ansi", "1,caf\xE9\r\n2,y\r\n"},
      {"Unicode", "\xFF\xFE" + utf16le},
      {"unicode", "\xFF\xFE" + utf16le},
      {"UTF-16", "\xFF\xFE" + utf16le},
      {"UTF-16LE", utf16le},
      {"Unicode Big Endian", "\xFE\xFF" + utf16be},
      {"utf-16be", utf16be},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    std::string log;
    std::remove(dir_.File("e.csv").c_str());
    EXPECT_EQ(Run("e.uld",
                  std::string("SourceType=Table\nDestType=Csv\nSourceTable=t\nColumns=1|2\nDestFile=e.csv\n"
                              "Encoding=") + c.encoding + "\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(Out("e.csv"), c.expected);
  }
  std::string log, errors;
  EXPECT_NE(Run("e.uld", "SourceType=Table\nDestType=Csv\nSourceTable=t\nDestFile=bad.csv\nEncoding=latin-9\n", &log,
                &errors),
            0);
  const std::string message =
      "Unknown encoding \"latin-9\"; the encodings are ANSI, UTF-8, UTF-8 + BOM, Unicode and Unicode Big Endian.";
  EXPECT_NE(log.find(message), std::string::npos) << log;
  EXPECT_NE(errors.find(message), std::string::npos) << errors;
  EXPECT_FALSE(FileExists(dir_.File("bad.csv")));
}

// Yes/no keys take numbers, true/false and yes/no in any letter case; any
// other text keeps the key's default.
TEST_F(SessionKeys, YesNoKeysAcceptWords) {
  const std::string session = "SourceType=Table\nDestType=Csv\nSourceTable=t\nColumns=1|2\nEncoding=UTF-8\n"
                              "DestFile=h.csv\nDestQuotedBy=\"\nDestDelimiter=,\n";
  const std::string header = "\"a\",\"b\"\r\n";
  const std::string rows = "\"1\",\"x\"\r\n\"2\",\"y\"\r\n";
  struct Case {
    std::string lines;
    std::string expected;
  } cases[] = {
      {"DestHeader=-1\n", header + rows},
      {"DestHeader=True\n", header + rows},
      {"DestHeader=true\n", header + rows},
      {"DestHeader=YES\n", header + rows},
      {"DestHeader=yes\n", header + rows},
      {"DestHeader=0\nHeader=Yes\n", header + rows},
      {"DestHeader=False\n", rows},
      {"DestHeader=no\n", rows},
      {"DestHeader=perhaps\n", rows},
      {"DestHeader=yes\nDestTrailing=TRUE\n", "\"a\",\"b\",\r\n\"1\",\"x\",\r\n\"2\",\"y\",\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string log;
    EXPECT_EQ(Run("h.uld", session + c.lines, &log), 0) << log;
    EXPECT_EQ(Out("h.csv"), c.expected);
  }
  // "UseUnicode" in the older files: yes is Unicode, no is ANSI.
  for (const auto& [word, bom] : std::vector<std::pair<std::string, std::string>>{{"Yes", "\xFF\xFE"}, {"no", ""}}) {
    SCOPED_TRACE(word);
    std::string log;
    EXPECT_EQ(Run("u.uld",
                  "SourceType=Table\nDestType=Csv\nSourceTable=t\nColumns=1\nDestFile=u.csv\nUseUnicode=" + word + "\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(Out("u.csv").substr(0, bom.size() + 1), bom + "1");
  }
}

// The older keys that name the columns choose them, in their order, as
// "SelectedColumnNames" does.
TEST_F(SessionKeys, OlderColumnNameKeysChooseTheColumns) {
  const std::string session = "SourceType=Table\nDestType=Csv\nSourceTable=t\nEncoding=UTF-8\nDestFile=s.csv\n"
                              "DestDelimiter=,\nDestHeader=1\n";
  struct Case {
    const char* lines;
    const char* expected;
  } cases[] = {
      {"SelectedFields=c,a\n", "c,a\r\np,1\r\nq,2\r\n"},
      {"SelectedFields=\"c\",\"a\"\n", "c,a\r\np,1\r\nq,2\r\n"},
      {"UnloadFields=b,c\n", "b,c\r\nx,p\r\ny,q\r\n"},
      {"SelectedFields=b\nUnloadFields=c\n", "b\r\nx\r\ny\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string log;
    EXPECT_EQ(Run("s.uld", session + c.lines, &log), 0) << log;
    EXPECT_EQ(Out("s.csv"), c.expected);
  }
}

// When a session stores column names, the names decide what is read: stored
// positions that no longer match the table (a column was dropped or added
// since the session was saved) do not move the output to other columns. A
// stored name the table no longer has fails the item with a message naming it.
TEST_F(SessionKeys, StoredNamesDecideOverStoredPositions) {
  const std::string session = "SourceType=Table\nDestType=Csv\nSourceTable=t\nEncoding=UTF-8\nDestFile=n.csv\n"
                              "DestDelimiter=,\nDestHeader=1\n";
  // Saved when t was (a, b, c): columns 2 and 3, b and c.
  const std::string saved = "Columns=2|3\nSelectedColumnNames=b|c\n";
  struct Case {
    const char* name;
    const char* change;  // what happened to t since
    std::string lines;
    const char* expected;
  } cases[] = {
      {"unchanged table", "", saved, "b,c\r\nx,p\r\ny,q\r\n"},
      {"a column before them dropped", "alter table t drop column a;", saved, "b,c\r\nx,p\r\ny,q\r\n"},
      {"a column added before them", "create table u(z, a integer, b text, c text); insert into u select 0, * from t;"
       " drop table t; alter table u rename to t;", saved, "b,c\r\nx,p\r\ny,q\r\n"},
      {"names without positions", "", "SelectedColumnNames=c|A\n", "c,a\r\np,1\r\nq,2\r\n"},
      {"positions alone still choose", "", "Columns=3|1\n", "c,a\r\np,1\r\nq,2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDatabase();
    if (*c.change) Sql(c.change);
    std::string log;
    EXPECT_EQ(Run("n.uld", session + c.lines, &log), 0) << log;
    EXPECT_EQ(Out("n.csv"), c.expected);
  }

  MakeDatabase();
  Sql("alter table t drop column b;");
  std::remove(dir_.File("n.csv").c_str());
  std::string log, errors;
  EXPECT_NE(Run("n.uld", session + saved, &log, &errors), 0);
  const std::string message = "Table \"t\" has no column \"b\", chosen in the session.";
  EXPECT_NE(log.find(message), std::string::npos) << log;
  EXPECT_NE(errors.find(message), std::string::npos) << errors;
  EXPECT_FALSE(FileExists(dir_.File("n.csv")));
}

// Similar tables into one file: each table's columns are matched by name to
// the first table's, whose names head the file. A table that lacks some of
// them fails with a message naming them; the other tables are written.
TEST_F(SessionKeys, SimilarTablesAreMatchedByName) {
  Sql("create table t2(c text, a integer, b text, extra text); insert into t2 values ('r', 3, 'z', 'e');"
      "create table t3(a integer, c text); insert into t3 values (4, 's');");
  const std::string session = "ConvertType=TableSetToSelectFile\nSourceType=TableSet\nDestType=Csv\nEncoding=UTF-8\n"
                              "DestFile=all.csv\nDestDelimiter=,\nDestHeader=1\nErrorsToAllow=0\n";
  struct Case {
    const char* name;
    std::string lines;
    bool succeeds;
    const char* expected;
  } cases[] = {
      {"same columns in another order", "SelectedItems=t,t2\n", true, "a,b,c\r\n1,x,p\r\n2,y,q\r\n3,z,r\r\n"},
      {"chosen columns", "SelectedItems=t,t2\nColumns=3|1\nSelectedColumnNames=c|a\n", true,
       "c,a\r\np,1\r\nq,2\r\nr,3\r\n"},
      {"chosen by position only", "SelectedItems=t,t2\nColumns=3|1\n", true, "c,a\r\np,1\r\nq,2\r\nr,3\r\n"},
      {"a table that lacks a column", "SelectedItems=t,t3,t2\n", false,
       "a,b,c\r\n1,x,p\r\n2,y,q\r\n3,z,r\r\n"},
      {"a table that has every chosen column", "SelectedItems=t,t3\nColumns=1|3\n", true,
       "a,c\r\n1,p\r\n2,q\r\n4,s\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir_.File("all.csv").c_str());
    std::string log, errors;
    const int status = Run("all.uls", session + c.lines, &log, &errors);
    EXPECT_EQ(status == 0, c.succeeds) << log;
    EXPECT_EQ(Out("all.csv"), c.expected);
    if (!c.succeeds) {
      const std::string message = "Table \"t3\" lacks the column \"b\" that every table of the session writes into "
                                  "the one file.";
      EXPECT_NE(log.find(message), std::string::npos) << log;
      EXPECT_NE(errors.find(message), std::string::npos) << errors;
    }
  }
}

// Tables whose names give one file name each get a file of their own, and
// the log says which table went where.
TEST_F(SessionKeys, TablesThatMapToOneFileNameGetFilesOfTheirOwn) {
  Sql("create table [a/b](v text); insert into [a/b] values ('slash');"
      "create table a_b(v text); insert into a_b values ('underscore');"
      "create table a_b_2(v text); insert into a_b_2 values ('two');"
      "create table [A\\B](v text); insert into [A\\B] values ('backslash');");
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> logged;
  } cases[] = {
      {"delimited text", "DestType=CsvSet\nEncoding=UTF-8\nDestFolder=out1\nDestDelimiter=,\n",
       {{"out1/a_b.csv", "slash\r\n"}, {"out1/a_b_2.csv", "underscore\r\n"}, {"out1/a_b_2_2.csv", "two\r\n"},
        {"out1/A_B_3.csv", "backslash\r\n"}},
       {"Table \"a_b\" is written to \"a_b_2.csv\", since \"a_b.csv\" is the file of table \"a/b\".",
        "Table \"a_b_2\" is written to \"a_b_2_2.csv\", since \"a_b_2.csv\" is the file of table \"a_b\".",
        "Table \"A\\B\" is written to \"A_B_3.csv\", since \"A_B.csv\" is the file of table \"a/b\"."}},
      {"json", "DestType=JsonSet\nEncoding=UTF-8\nDestFolder=out2\n",
       {{"out2/a_b.json", ""}, {"out2/a_b_2.json", ""}, {"out2/a_b_2_2.json", ""}, {"out2/A_B_3.json", ""}},
       {"Table \"a_b\" is written to \"a_b_2.json\", since \"a_b.json\" is the file of table \"a/b\"."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    EXPECT_EQ(Run("set.ula",
                  "ConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nSelectedItems=a/b,a_b,a_b_2,A\\B\n" +
                      c.lines,
                  &log),
              0)
        << log;
    for (const auto& [file, content] : c.files) {
      EXPECT_TRUE(FileExists(dir_.File(file))) << file;
      if (!content.empty()) {
        EXPECT_EQ(Out(file), content);
      }
    }
    for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

// Excel files of a tables-to-files session: without a folder they go to the
// folder the other kinds use; "FileType" ignores letter case; an unknown
// file type fails and names the file types.
TEST_F(SessionKeys, ExcelFilesFolderAndFileType) {
  test::TFakeUser user;  // the program inherits its documents folder
  const std::string session = "ConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=ExcelSet\n"
                              "SelectedItems=t\n";
  struct Case {
    const char* name;
    std::string lines;
    std::string file;
  } cases[] = {
      {"no folder", "FileType=Xlsx (Excel 2007)\n", user.Documents() + "/export_tables/t.xlsx"},
      {"empty folder", "DestFolder=\nFileType=Xls (Excel)\n", user.Documents() + "/export_tables/t.xls"},
      {"file type in other letter case", "DestFolder=x1\nFileType=xlsx (excel 2007)\n", dir_.File("x1/t.xlsx")},
      {"file type as its extension", "DestFolder=x2\nFileType=XLSX\n", dir_.File("x2/t.xlsx")},
      {"no file type", "DestFolder=x3\n", dir_.File("x3/t.xls")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    EXPECT_EQ(Run("x.ula", session + c.lines, &log), 0)
        << log;
    EXPECT_TRUE(FileExists(c.file)) << c.file << "\n" << log;
  }
  std::string log, errors;
  EXPECT_NE(Run("x.ula", session + "DestFolder=x4\nFileType=Xlsm\n", &log, &errors), 0);
  const std::string message = "TExcelFolderContainOptions.LoadFromFile, unknown \"FileType\" \"Xlsm\": the file types "
                              "are \"Xls (Excel)\" and \"Xlsx (Excel 2007)\".";
  EXPECT_NE(log.find(message), std::string::npos) << log;
  EXPECT_NE(errors.find(message), std::string::npos) << errors;
  EXPECT_FALSE(FileExists(dir_.File("x4")));
}

// A set session that selects no table, and a command line that names
// nothing to run, end non-zero with a message; a misspelt parameter name is
// reported on standard error.
TEST_F(SessionKeys, NothingToRunIsAnErrorAndUnknownParametersAreReported) {
  std::string log, errors;
  EXPECT_NE(Run("none.ula", "ConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=CsvSet\nDestFolder=o\n",
                &log, &errors),
            0);
  EXPECT_NE(log.find("The session selects no tables."), std::string::npos) << log;
  EXPECT_NE(errors.find("The session selects no tables."), std::string::npos) << errors;
  EXPECT_NE(Run("none.uls", "ConvertType=TableSetToSelectFile\nSourceType=TableSet\nDestType=Csv\nDestFile=o.csv\n",
                &log, &errors),
            0);
  EXPECT_NE(errors.find("The session selects no tables."), std::string::npos) << errors;

  const std::string nothing = "[error]\tNothing to run: give a session, a workspace or an SQL file (session=, "
                              "workspace=, sql=, source_sql= or dest_sql=).";
  struct Case {
    const char* args;
    int status;  // 0 or not
    std::vector<std::string> errors;
  } cases[] = {
      {"sqlite_database=shop.db", 1, {nothing}},
      {"sqlite_database=shop.db sesion=one.uld", 1,
       {"[warn]\tUnknown parameter \"sesion\" is ignored; the parameters are session, workspace, logfile, sql, "
        "source_sql, dest_sql, dest_file, sqlite_database, database, sqlite_password, password, sqlite_password_file, "
        "sqlite_unicode, sqlite_cipher.",
        nothing}},
      {"logfile=run.log", 1, {nothing}},
      {"sqlite_database=shop.db session=one.uld Colour=blue session", 0,
       {"[warn]\tUnknown parameter \"Colour\" is ignored;",
        "[warn]\tParameter \"session\" is not of the form name=value and is ignored."}},
      {"SQLITE_DATABASE=shop.db SESSION=one.uld my_server_x=1", 0, {}},
  };
  WriteFile(dir_.File("one.uld"),
            "[Unload]\nSourceType=Table\nDestType=Csv\nSourceTable=t\nColumns=1\nDestFile=one.csv\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    const int status = RunCommand("{ cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' " + c.args +
                                      " 2>&1 >/dev/null; }",
                                  &out, false);
    EXPECT_EQ(status != 0, c.status != 0) << out;
    for (const std::string& error : c.errors) EXPECT_NE(out.find(error), std::string::npos) << error << "\n" << out;
    if (c.errors.empty()) {
      EXPECT_EQ(out, "");
    }
  }
}

}  // namespace
}  // namespace qb
