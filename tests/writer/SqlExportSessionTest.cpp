/*
 * Runs the program binary on a session file that exports SQLite table "t" to an SQL file, then
 * replays that file with the sqlite3 shell into a new copy and compares the rows. SetUp builds the
 * fixture's ten rows and adds an eleventh, then disconnects so the program's own process opens the
 * file alone. Run writes the session with the given extra lines and starts the program in the
 * temporary folder. It returns the exit status and fills the log text, or leaves it empty when no
 * log was written.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestEnv.h"
#include "tests/writer/SqlExportFixture.h"

namespace qb {
namespace {

// SQL files written by the program itself from a session file, run with the
// sqlite3 shell into a copy of the table.
class SqlExportSession : public ::testing::Test {
protected:
  void SetUp() override {
    test::CreateSourceTable(connection_, source_);
    // In INTEGER and REAL columns, '12abc' and '1,5x' cannot convert to numbers, so SQLite stores
    // them as TEXT. Because SameRows also compares typeof, this row checks that the export keeps
    // the storage class.
    connection_.ExecSQL("insert into t (id, i, r, s) values (11, '12abc', '1,5x', 'mixed')");
    connection_.Disconnect();
  }
  int Run(const std::string& lines, std::string* log) {
    const std::string session = dir_.File("s.uld");
    test::WriteFile(session, "[Unload]\nSourceType=Table\nDestType=Sql\nSourceTable=t\nEncoding=UTF-8\nDestFile=" +
                                 dir_.File("t.sql") + "\n" + lines);
    const std::string logFile = dir_.File("run.log");
    const int status = test::RunCommand("cd '" + dir_.Path() + "' && '" + test::ProgramPath() + "' sqlite_database='" +
                                        source_ + "' session='" + session + "' logfile='" + logFile + "'");
    *log = test::FileExists(logFile) ? test::ReadFile(logFile) : "";
    return status;
  }
  test::TTempDir dir_;
  std::string source_ = dir_.File("source.db");
  TUniConnection connection_;
};

TEST_F(SqlExportSession, InsertAndUpsertFilesGiveBackEveryRow) {
  std::string log;
  ASSERT_EQ(Run("DestDBType=SQLite\nDestTable=t\nDestMode=Insert\n", &log), 0) << log;
  const std::string copy = dir_.File("copy.db");
  test::CreateCopyTable(copy);
  std::string out;
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + dir_.File("t.sql") + "'", &out), 0) << out;
  // "11/11" means every one of the 11 source rows has a matching row in the copy, storage classes
  // included.
  EXPECT_EQ(test::SameRows(copy, source_, ""), "11/11\n");

  ASSERT_EQ(Run("DestDBType=SQLite\nDestTable=t\nDestMode=Upsert\nDestUpdateKey=id\n", &log), 0) << log;
  // Rows above 6 are deleted and the rest are changed, so the upsert must both insert and
  // overwrite. Row 99 is not in the source and must survive.
  test::Shell(copy, "delete from t where id > 6; update t set s = 'old', b = null; insert into t (id) values (99);");
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + dir_.File("t.sql") + "'", &out), 0) << out;
  EXPECT_EQ(test::SameRows(copy, source_, ""), "11/11\n");
  // Eleven restored rows plus the kept row 99 give 12.
  EXPECT_EQ(test::Shell(copy, "select count(*) from t"), "12\n");
}

TEST_F(SqlExportSession, AnUpsertTheKindCannotWriteFailsTheRun) {
  std::string log;
  // For this kind and mode the run must end with a non-zero status and name the missing upsert
  // statement in the log.
  EXPECT_NE(Run("DestDBType=Access\nDestTable=t\nDestMode=Upsert\nDestUpdateKey=id\n", &log), 0) << log;
  EXPECT_NE(log.find("has no upsert statement"), std::string::npos) << log;
}

}  // namespace
}  // namespace qb
