/*
 * Tests filling a table structure from a live SQLite database through the object factory. SetUp
 * creates a file holding one table with five declared column types and one row, logs on to it, and
 * routes info-level log lines into memory. The first test fills from a table name and checks the
 * column names, field types, declared database types and the logged steps. The second fills from a
 * query, then expects an error once the structure points at a missing table.
 */
#include <gtest/gtest.h>

#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "platform/Error.h"
#include "source/DBTableStruct.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

class DBTableStructTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSqliteDBClasses();
    db_ = dir_.File("shop.db");
    // The SQL sits inside single shell quotes, so it must hold no single quote; the column "odd
    // ]name" is double-quoted in it.
    test::RunCommand("sqlite3 '" + db_ +
                     "' 'create table Orders(id integer primary key, amount decimal(10,2), note text, "
                     "\"odd ]name\" varchar(20), made datetime); insert into Orders values (1, 2.5, null, null, null);'");
    factory_ = std::make_unique<TDBObjectFactory>("Sqlite");
    ASSERT_TRUE(factory_->Logon().LogonFromParams({"sqlite_database=" + db_}));
    log_.SetThresholdInfo();
    // Info threshold plus the memory appender let the first test find the FillStruct step lines in
    // log_.
    TLog::GetGlobalLogger().AddAppender(&log_);
  }
  // log_ belongs to the fixture while the logger is global, so the appender is removed before the
  // fixture goes away.
  void TearDown() override { TLog::GetGlobalLogger().RemoveAppender(&log_); }

  test::TTempDir dir_;
  std::string db_;
  std::unique_ptr<TDBObjectFactory> factory_;
  TMemoryLogAppender log_;
};

TEST_F(DBTableStructTest, FillStructTakesColumnsTypesAndDatabaseTypes) {
  TDBTableStruct structure;
  structure.SetDBObjectFactory(factory_.get());
  EXPECT_EQ(structure.DBType(), "Sqlite");
  structure.SetTable("Orders");
  structure.FillStruct();
  const std::vector<std::string> names{"id", "amount", "note", "odd ]name", "made"};
  EXPECT_EQ(structure.FieldNames().Items(), names);
  EXPECT_EQ(structure.SelectedNames().Items(), names);
  // Expected mapping traced from the table: integer gives ftLargeint, decimal(10,2) gives ftFloat,
  // text gives ftWideMemo, varchar(20) gives ftWideString and datetime gives ftDateTime.
  EXPECT_EQ(structure.FieldTypeNames(),
            (std::vector<std::string>{"id=ftLargeint", "amount=ftFloat", "note=ftWideMemo", "odd ]name=ftWideString",
                                      "made=ftDateTime"}))
      << "field types of the declared types";
  EXPECT_EQ(structure.DBTypes().Get("amount"), "decimal(10,2)");
  const std::string text = log_.GetText();
  EXPECT_NE(text.find("[info]\tTDBTableStruct.FillStruct, DBType: Sqlite"), std::string::npos) << text;
  EXPECT_NE(text.find("[info]\tTDBTableStruct.FillStruct, GetFieldDBTypes: .Orders"), std::string::npos);
  EXPECT_NE(text.find("[info]\tTDBTableStruct.FillStruct, FetchFieldNamesAndTypes: select * from [Orders] where 1=0"),
            std::string::npos)
      << text;
}

TEST_F(DBTableStructTest, FillFromQueryAndErrors) {
  TDBTableStruct structure;
  structure.SetDBObjectFactory(factory_.get());
  // The trailing line comment must not spoil the fill: the query still yields the alias k and note
  // as its columns.
  structure.FillFromQuery("select id as k, note from Orders -- trailing comment");
  EXPECT_EQ(structure.FieldNames().Items(), (std::vector<std::string>{"k", "note"}));
  structure.SetTable("NoSuchTable");
  EXPECT_THROW(structure.FillStruct(), Exception);
}

}  // namespace
}  // namespace qb
