/*
 * Checks that SQL exported from a SQLite source to a SQLite target gives the source rows back when
 * a fresh copy table runs it. The fixture builds the source table with shared helpers and adds
 * rows whose values do not fit their column types. Each test exports with test::ExportSql and runs
 * the file through the sqlite3 shell into a copy made by test::CreateCopyTable. It then compares
 * the copy with the source through test::SameRows, or checks the file text directly. The insert,
 * upsert, replace and update modes are covered, and so are texts holding NUL in UTF-8 and UTF-16
 * databases.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestEnv.h"
#include "tests/writer/SqlExportFixture.h"

namespace qb {
namespace {

class SqlWriterSqlite : public ::testing::Test {
protected:
  void SetUp() override {
    // The source table is built first, so the extra rows below can name its columns.
    test::CreateSourceTable(connection_, source_);
    // SQLite keeps what a column holds: text in numeric columns as well.
    connection_.ExecSQL("insert into t (id, i, r, s) values (11, '12abc', '1,5x', 'mixed')");
    // SQLite reads 1e999 and -1e999 as positive and negative infinity, so the exported real
    // literals must round-trip infinities.
    connection_.ExecSQL("insert into t (id, i, r) values (12, 5, 1e999), (13, 6, -1e999)");
  }
  // Declared before source_, so the directory exists when source_ is initialised from it.
  test::TTempDir dir_;
  std::string source_ = dir_.File("source.db");
  TUniConnection connection_;
};

TEST_F(SqlWriterSqlite, InsertStatementsGiveBackEveryRowExactly) {
  const std::string sql = dir_.File("t.sql");
  const std::string copy = dir_.File("copy.db");
  test::CreateCopyTable(copy);
  // The result is the statement template with one :p_ placeholder per column. The column holding
  // ']' cannot be bracket-quoted, so it is written in double quotes with inner double quotes
  // doubled. Its parameter name turns every character outside letters and digits into '_'.
  const std::string statement = test::ExportSql(connection_, "select * from t", "t", "SQLite", "Insert", "", sql);
  EXPECT_EQ(statement,
            "insert into [t] ([id],[i],[r],[s],[b],\"we]ird \"\"col\"\" `x` 'y'\",[select]) \r\n"
            "  values (:p_id_0,:p_i_0,:p_r_0,:p_s_0,:p_b_0,:p_we_ird__col___x___y__0,:p_select_0) ;\r\n");
  std::string out;
  // -bail stops sqlite3 at the first failing statement, so a non-zero exit means a statement the
  // target rejected; out carries the shell text for the failure message.
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + sql + "'", &out), 0) << out;
  EXPECT_EQ(test::SameRows(copy, source_, ""), "13/13\n");
  const std::string text = test::ReadFile(sql);
  // The blob's bytes include NUL, a backslash and CR LF; they appear as one hexadecimal literal,
  // not as raw bytes.
  EXPECT_NE(text.find("X'00FF10275C0D0A'"), std::string::npos);
  // Single quotes are doubled, while double quotes inside the text are left as they are.
  EXPECT_NE(text.find("'O''Brien said \"hi\"'"), std::string::npos);
  EXPECT_NE(text.find("'null'"), std::string::npos);  // a text "null" stays text
  // Insert mode writes no delete before the inserts, unlike the replace mode below.
  EXPECT_EQ(text.find("delete from"), std::string::npos);
}

// Texts holding NUL characters, in text columns and in numeric columns that
// hold texts, come back byte for byte, in a UTF-8 and in a UTF-16 database.
TEST_F(SqlWriterSqlite, TextsHoldingNulGiveBackEveryByte) {
  // Row 20 puts NUL into the numeric columns i and r as texts. Row 21 puts it into s twice, and
  // the last column gets the empty text.
  connection_.ExecSQL(
      "insert into t values (20, 'x'||char(0)||'1', char(0)||'1.5', 'a'||char(0)||'b', X'610062', char(0), "
      "'it''s'||char(0)||'\\'||char(13)||char(10)), "
      "(21, 5, 2.5, char(0, 0), null, 'Zo'||char(235)||char(0)||char(10003), '')");
  // Guards the test's premise: rows 11, 20 and 21 each hold a NUL in s or a text in i.
  ASSERT_EQ(test::Shell(source_, "select count(*) from t where instr(s, char(0)) or typeof(i) = 'text'"), "3\n");
  const std::string sql = dir_.File("t.sql");
  test::ExportSql(connection_, "select * from t", "t", "SQLite", "Insert", "", sql);
  const std::string text = test::ReadFile(sql);
  // Every NUL is written as a char(0) term joined with ||, so the file has no raw NUL byte.
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text.find("'a'||char(0)||'b'"), std::string::npos) << text;
  const std::string copy = dir_.File("copy.db");
  test::CreateCopyTable(copy);
  std::string out;
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + sql + "'", &out), 0) << out;
  EXPECT_EQ(test::SameRows(copy, source_, ""), "15/15\n");
  const std::string hexRows =
      "select typeof(i), hex(i), typeof(r), hex(r), hex(s), hex(\"we]ird \"\"col\"\" `x` 'y'\"), hex(\"select\") "
      "from t where id >= 20 order by id";
  // hex shows the stored bytes. Row 20's i is 78 00 31 ('x', NUL, '1') and stays text, and the
  // last column ends in CR LF (0D0A). Row 21's integer 5 and real 2.5 hex as their text forms 35
  // and 322E35.
  EXPECT_EQ(test::Shell(copy, hexRows),
            "text|780031|text|00312E35|610062|00|69742773005C0D0A\n"
            "integer|35|real|322E35|0000|5A6FC3AB00E29C93|\n");
  // char(0) is made in the database's own encoding (a blob cast to text
  // would be read as UTF-16 there).
  const std::string copy16 = dir_.File("copy16.db");
  // The same file is run into a UTF-16le database, where char(0) must give a two-byte NUL.
  test::CreateCopyTable(copy16, "UTF-16le");
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy16 + "' < '" + sql + "'", &out), 0) << out;
  // Texts now hex as two bytes per character, e.g. 'x' as 7800, NUL as 0000 and U+2713 as 1327,
  // while the integer and the real hex as in UTF-8.
  EXPECT_EQ(test::Shell(copy16, hexRows),
            "text|780000003100|text|000031002E003500|610000006200|0000|690074002700730000005C000D000A00\n"
            "integer|35|real|322E35|00000000|5A006F00EB0000001327|\n");
}

TEST_F(SqlWriterSqlite, UpsertStatementsReplaceTheRowsOfTheSameKey) {
  const std::string sql = dir_.File("t.sql");
  const std::string copy = dir_.File("copy.db");
  test::CreateCopyTable(copy);
  // Some rows already there with other values, one row the source lacks.
  test::Shell(copy,
        "insert into t (id, i, s) values (1, 99, 'old'), (5, null, 'older'), (10, 1, 'x'), (100, 7, 'kept');");
  // Upsert mode matches rows on the key column id.
  test::ExportSql(connection_, "select * from t", "t", "SQLite", "Upsert", "id", sql);
  std::string out;
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + sql + "'", &out), 0) << out;
  EXPECT_EQ(test::SameRows(copy, source_, ""), "13/13\n");
  // The upsert leaves row 100 as it was, since no source row has that key.
  EXPECT_EQ(test::Shell(copy, "select count(*), max(s) from t where id = 100"), "1|kept\n");
}

TEST_F(SqlWriterSqlite, ReplaceModeEmptiesTheTableFirst) {
  const std::string sql = dir_.File("t.sql");
  const std::string copy = dir_.File("copy.db");
  test::CreateCopyTable(copy);
  test::Shell(copy, "insert into t (id, s) values (500, 'gone');");
  // An empty mode is the replace mode.
  test::ExportSql(connection_, "select * from t", "t", "SQLite", "", "", sql);
  // rfind at position 0 is a prefix test: the file starts with the delete, followed at once by the
  // first insert.
  EXPECT_EQ(test::ReadFile(sql).rfind("delete from [t];\r\ninsert into [t] (", 0), 0u);
  std::string out;
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + sql + "'", &out), 0) << out;
  EXPECT_EQ(test::SameRows(copy, source_, ""), "13/13\n");
  // Row 500 is gone and only the source rows remain.
  EXPECT_EQ(test::Shell(copy, "select count(*) from t"), "13\n");
}

TEST_F(SqlWriterSqlite, UpdateStatementsChangeTheRowsOfTheKey) {
  const std::string sql = dir_.File("t.sql");
  const std::string copy = dir_.File("copy.db");
  test::CreateCopyTable(copy);
  // The copy holds only ids 1, 3 and 6 before the update runs.
  test::Shell(copy, "insert into t (id, s) select id, 'before' from (select 1 id union select 3 union select 6);");
  // The key is given as "ID" while the column is id; the writer matches it regardless of letter
  // case.
  test::ExportSql(connection_, "select * from t", "t", "SQLite", "update", "ID", sql);
  std::string out;
  ASSERT_EQ(test::RunCommand("sqlite3 -bail '" + copy + "' < '" + sql + "'", &out), 0) << out;
  // The extra condition limits the comparison to the three keys present in the copy.
  EXPECT_EQ(test::SameRows(copy, source_, " and a.id in (1, 3, 6)"), "3/3\n");
  // Update mode adds no rows: source rows whose key is absent from the copy are not inserted.
  EXPECT_EQ(test::Shell(copy, "select count(*) from t"), "3\n");
}

}  // namespace
}  // namespace qb
