#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// Texts in many scripts, quotes of both kinds, line breaks and bytes that are
// no UTF-8, exported by the program itself: every file reads back with a
// standard reader, and what the run could not write exactly it says per item.
class TextRemarksSession : public ::testing::Test {
protected:
  void SetUp() override {
    db_ = dir_.File("names.db");
    WriteFile(dir_.File("make.py"), R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("create table names (id integer, name text, note text)")
rows = [
  (1, "O'Brien", 'say "hi", twice'),
  (2, "\u0416\u0443\u043a\u043e\u0432", "caf\u00e9"),          # Cyrillic; a text CP1252 has
  (3, "\u65e5\u672c\u8a9e \U0001F600", "a\r\nb"),               # CJK and an emoji; a line break
  (4, "\u0391\u03b8\u03ae\u03bd\u03b1", None),                  # Greek
  (5, "plain", "x,y"),
]
c.executemany("insert into names values (?,?,?)", rows)
# Bytes that are no UTF-8, stored as text.
c.execute("insert into names values (6, 'ok', CAST(X'61FF62C3' AS TEXT))")
c.commit()
)PY");
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + dir_.File("make.py") + "' '" + db_ + "'"), 0);
  }

  int Run(const std::string& lines, std::string* log) {
    WriteFile(dir_.File("s.uld"), "[Unload]\nSourceType=Table\nSourceTable=names\nDestHeader=-1\n" + lines);
    const std::string logFile = dir_.File("run.log");
    std::remove(logFile.c_str());
    const int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" + db_ +
                                  "' session='" + dir_.File("s.uld") + "' logfile='" + logFile + "' 2>/dev/null");
    *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }

  // The file read back with Python's csv module given the quote and the
  // encoding, compared with the table (expected texts as Python computes
  // them from the database); empty when every value matches.
  std::string Check(const std::string& path, const std::string& quote, const std::string& encoding,
                    const std::string& how) {
    WriteFile(dir_.File("check.py"), R"PY(
import csv, sqlite3, sys
path, quote, encoding, how, db = sys.argv[1:6]
quote = bytes.fromhex(quote).decode()
con = sqlite3.connect(db)
con.text_factory = bytes
expected = []
for row in con.execute("select id, name, note from names order by rowid"):
    cells = []
    for v in row:
        if v is None: v = ""
        elif isinstance(v, int): v = str(v)
        else:
            v = v.decode("utf-8", "replace")
            if how == "ansi": v = v.encode("cp1252", "replace").decode("cp1252")
        cells.append(v.replace("\r\n", " "))
    expected.append(cells)
with open(path, newline="", encoding=encoding) as f:
    got = list(csv.reader(f, quotechar=quote))
if got[0] != ["id", "name", "note"]: sys.exit("header %r" % got[0])
if got[1:] != expected: sys.exit("rows %r != %r" % (got[1:], expected))
)PY");
    std::string hex;
    for (const unsigned char c : quote) {
      static const char* const kHex = "0123456789abcdef";
      hex += kHex[c >> 4];
      hex += kHex[c & 15];
    }
    std::string output;
    const int status = RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' '" + path + "' " + hex + " " +
                                      encoding + " " + how + " '" + db_ + "' 2>&1",
                                  &output, false);
    return status == 0 ? "" : "status " + std::to_string(status) + ": " + output;
  }

  test::TTempDir dir_;
  std::string db_;
};

TEST_F(TextRemarksSession, EveryQuoteIsDoubledInsideValuesAndReadsBack) {
  for (const char* quote : {"\"", "'", "~"}) {
    std::string log;
    const std::string path = dir_.File("q.csv");
    ASSERT_EQ(Run("DestType=Csv\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy=" + std::string(quote) +
                      "\nDestFile=" + path + "\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(Check(path, quote, "utf-8", "utf8"), "") << quote << "\n" << log;
  }
  const std::string text = ReadFile(dir_.File("q.csv.bak"));
  EXPECT_NE(text.find("'O''Brien'"), std::string::npos) << text;
}

TEST_F(TextRemarksSession, InvalidUtf8BecomesTheReplacementCharacterAndTheRunSaysSo) {
  std::string log;
  const std::string path = dir_.File("u.csv");
  ASSERT_EQ(Run("DestType=Csv\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy=\"\nDestFile=" + path + "\n", &log), 0)
      << log;
  EXPECT_EQ(Check(path, "\"", "utf-8", "utf8"), "") << log;
  // "a", FF, "b", a lead byte cut off at the end: two replacements.
  EXPECT_NE(ReadFile(path).find("\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""), std::string::npos);
  EXPECT_NE(log.find("2 invalid UTF-8 sequences were written as U+FFFD, the first at record 6, column 2 [note]."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("code page"), std::string::npos) << log;
}

TEST_F(TextRemarksSession, AnsiExportCountsTheCharactersItsCodePageLacks) {
  std::string log;
  const std::string path = dir_.File("a.csv");
  ASSERT_EQ(Run("DestType=Csv\nEncoding=ANSI\nDestDelimiter=,\nDestQuotedBy=\"\nDestFile=" + path + "\n", &log), 0)
      << log;
  EXPECT_EQ(Check(path, "\"", "cp1252", "ansi"), "") << log;
  // Zhukov 5, the CJK text 3 and its emoji 1, Athena 5, the two replacement
  // characters of the bytes that are no UTF-8: 16; "cafe" with its accent is
  // in the code page.
  EXPECT_NE(log.find("16 characters that code page CP1252 lacks were written as \"?\", the first at record 2, "
                     "column 1 [name]."),
            std::string::npos)
      << log;
}

TEST_F(TextRemarksSession, ValuesWrittenWithoutQuoteThatCannotBeReadBackAreCounted) {
  std::string log;
  const std::string path = dir_.File("n.csv");
  ASSERT_EQ(Run("DestType=Csv\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy=None\nDestReplaceCRLF=0\nDestFile=" +
                    path + "\n",
                &log),
            0)
      << log;
  // 'say "hi", twice', "a\r\nb", "x,y".
  EXPECT_NE(log.find("3 values hold the delimiter, a quote or a line break without a quote around it and cannot be "
                     "read back, the first at record 1, column 2 [note]."),
            std::string::npos)
      << log;
}

TEST_F(TextRemarksSession, JsonKeepsBytesThatAreNoUtf8AndSaysNothing) {
  std::string log;
  const std::string path = dir_.File("j.json");
  ASSERT_EQ(Run("DestType=Json\nEncoding=UTF-8\nDestFile=" + path + "\n", &log), 0) << log;
  EXPECT_NE(ReadFile(path).find("$base64"), std::string::npos);
  EXPECT_EQ(log.find("U+FFFD"), std::string::npos) << log;
}

}  // namespace
}  // namespace qb
