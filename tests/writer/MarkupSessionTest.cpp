/*
 * Runs the program from the command line on session files against a SQLite database that SetUp
 * builds in a fresh temporary folder, then has an outside check compare each output file with a
 * query on that database. Run writes the session under an "[Unload]" header and returns the exit
 * status and log. CheckXml and CheckJson return an empty string when the check passes and its
 * output otherwise. Kinds gives four session kinds per extension, each with the output files and
 * SQL to check.
 */
#include <gtest/gtest.h>

#include "tests/common/TestEnv.h"
#include "tests/writer/MarkupTestUtil.h"

namespace qb {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

// XML and JSON sessions of every kind run by the program from the command
// line against a real SQLite file; every file is read back with xml.etree or
// the json module and compared value by value with what SQLite stores.
class MarkupSession : public ::testing::Test {
protected:
  // Each test gets its own folder and database, so outputs of one test never meet another's.
  void SetUp() override {
    db_ = dir_.File("awkward.db");
    test::MakeAwkwardDatabase(db_);
  }

  // The program runs from the temporary folder, so relative destinations such as "out/t.xml" land
  // inside it.
  int Run(const std::string& sessionFile, const std::string& lines, std::string* log) {
    WriteFile(dir_.File(sessionFile), "[Unload]\n" + lines);
    const std::string logFile = dir_.File("run.log");
    // Removing the old log keeps a log from an earlier run in the same test from being shown when
    // this run writes none.
    std::remove(logFile.c_str());
    const int status = RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" + db_ +
                                  "' session='" + dir_.File(sessionFile) + "' logfile='" + logFile + "'");
    *log = test::FileExists(logFile) ? ReadFile(logFile) : "";
    return status;
  }

  // An empty result means the check passed, so EXPECT_EQ against "" shows the check's output on
  // failure.
  std::string CheckXml(const std::string& file, const std::string& sql, const std::string& mode,
                       const std::string& encoding) {
    std::string output;
    const int status = test::RunMarkupCheck(
        "xml '" + file + "' '" + db_ + "' \"" + sql + "\" '" + mode + "' '" + encoding + "' 's,b,a\"q<1'", output);
    return status == 0 ? std::string() : output;
  }

  std::string CheckJson(const std::string& file, const std::string& sql, const std::string& layout,
                        const std::string& encoding) {
    std::string output;
    const int status =
        test::RunMarkupCheck("json '" + file + "' '" + db_ + "' \"" + sql + "\" '" + layout + "' " + encoding, output);
    return status == 0 ? std::string() : output;
  }

  test::TTempDir dir_;
  std::string db_;
};

struct TKind {
  const char* name;
  const char* file;
  // Ends with "\n" so the caller can append the DestType, Encoding and format keys as further
  // lines.
  std::string lines;  // without the destination type and the format's keys
  // True for the kind that writes one file per table: it selects the "Set" destination types.
  bool folder;
  // Paths are relative to "out"; each SQL gives the rows that file must hold, e.g. the table set
  // unions both tables.
  std::vector<std::pair<std::string, std::string>> checks;  // output file (in the folder "out"), rows
};

std::vector<TKind> Kinds(const std::string& ext) {
  const std::string all = "select * from awkward";
  return {
      {"one table", "t.uld", "SourceType=Table\nSourceTable=awkward\nDestFile=out/t." + ext + "\n", false,
       {{"t." + ext, all}}},
      {"a query", "q.ulq",
       "SourceType=Query\nSql=select * from awkward where id > 3 order by id desc\nDestFile=out/q." + ext + "\n", false,
       {{"q." + ext, "select * from awkward where id > 3 order by id desc"}}},
      {"two tables into one file", "s.uls",
       "SourceType=TableSet\nSelectedItems=awkward,awkward2\nDestFile=out/s." + ext + "\n", false,
       {{"s." + ext, "select * from awkward union all select * from awkward2"}}},
      {"tables into a file each", "a.ula", "SourceType=TableSet\nSelectedItems=awkward,awkward2\nDestFolder=out/set\n",
       true, {{"set/awkward." + ext, all}, {"set/awkward2." + ext, "select * from awkward2"}}},
  };
}

TEST_F(MarkupSession, XmlOfEveryKindCarriesEveryStoredValue) {
  for (const char* mode : {"Child Element", "Attribute"}) {
    for (const TKind& kind : Kinds("xml")) {
      SCOPED_TRACE(std::string(kind.name) + ", " + mode);
      std::string log;
      // Both modes run every kind, so the same session file names are rewritten and rerun eight
      // times.
      const std::string lines = kind.lines + "DestType=" + (kind.folder ? "XmlSet" : "Xml") +
                                "\nEncoding=UTF-8\nFieldNodeType=" + mode + "\n";
      EXPECT_EQ(Run(kind.file, lines, &log), 0) << log;
      for (const auto& [file, sql] : kind.checks)
        EXPECT_EQ(CheckXml(dir_.File("out/" + file), sql, mode, "UTF-8"), "") << file << "\n" << log;
    }
  }
  // The tables-to-files kind names root and records after each table.
  const std::string each = ReadFile(dir_.File("out/set/awkward2.xml"));
  // The root is the table name plus "s" and each record is the table name, indented by two spaces
  // after a CRLF.
  EXPECT_NE(each.find("<awkward2s>\r\n  <awkward2 "), std::string::npos) << each.substr(0, 200);
}

TEST_F(MarkupSession, JsonOfEveryKindCarriesEveryStoredValue) {
  for (const char* layout : {"JSON Lines", "Array With Name"}) {
    for (const TKind& kind : Kinds("json")) {
      SCOPED_TRACE(std::string(kind.name) + ", " + layout);
      std::string log;
      const std::string lines = kind.lines + "DestType=" + (kind.folder ? "JsonSet" : "Json") +
                                "\nEncoding=UTF-8 + BOM\nJsonFormat=" + layout + "\n";
      EXPECT_EQ(Run(kind.file, lines, &log), 0) << log;
      for (const auto& [file, sql] : kind.checks)
        EXPECT_EQ(CheckJson(dir_.File("out/" + file), sql, layout, "utf-8-sig"), "") << file << "\n" << log;
    }
  }
  // Each file of the tables-to-files kind holds its table under its own name.
  EXPECT_EQ(ReadFile(dir_.File("out/set/awkward2.json")).substr(0, 22), "\xEF\xBB\xBF{\r\n\t\"awkward2\":\r\n\t[");
}

}  // namespace
}  // namespace qb
