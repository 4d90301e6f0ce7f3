// Editing the SQL window's result grid: a changed cell is written to its
// table by the row's rowid, and read back here with the sqlite3 shell.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/SqlForm.h"
#include "ui/SqlResultModel.h"

namespace qb {
namespace {

using test::App;
using test::ProcessEvents;
using test::TPrompts;

const char* SqliteKind() {
  App();
  RegisterSqliteDBClasses();
  return "Sqlite";
}

class SqlGridEditTest : public testing::Test {
protected:
  SqlGridEditTest() : factory_(SqliteKind()) {
    db_ = dir_.File("shop.db");
    test::MakePlainDb(db_,
                      "create table t(id integer primary key, name text, price real, n integer check (n >= 0),"
                      " amount numeric, loose);"
                      "insert into t values (1, 'Ann', 1.5, 1, 10, 5), (2, NULL, 0.1, 2, NULL, 'x'),"
                      " (3, 'Cy', 1e20, 3, 3, NULL);"
                      "create table u(tid integer, note text); insert into u values (1, 'first');"
                      "create view v as select id, name from t;"
                      "create table w(k text primary key, x) without rowid; insert into w values ('a', 1);");
    EXPECT_TRUE(factory_.Logon().LogonFromParams({"sqlite_database=" + db_}));
    form_.SetFactory(&factory_);
    form_.resize(900, 600);
  }

  // The rows of `sql` as the sqlite3 shell prints them ("a|b" lines).
  std::string Shell(const std::string& sql) const {
    std::string out;
    const std::string file = dir_.File("shell.sql");
    test::WriteFile(file, sql + ";\n");
    EXPECT_EQ(test::RunCommand("sqlite3 -bail '" + db_ + "' < '" + file + "'", &out), 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  void RunQuery(const QString& sql) {
    form_.SetSqlText(sql);
    form_.Run();
    ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  }

  int ColumnOf(const QString& title) const {
    return static_cast<int>(form_.ResultModel().Titles().indexOf(title));
  }

  QAction* Action(const char* name) const { return form_.findChild<QAction*>(name); }

  test::TLogonUser user_;
  test::TTempDir dir_;
  std::string db_;
  TDBObjectFactory factory_;
  TSqlForm form_;
};

// Typed texts and what the table then holds, by the column's type.
TEST_F(SqlGridEditTest, AChangedCellIsWrittenToItsRowByTheColumnsType) {
  const struct {
    const char* name;
    int id;
    const char* column;
    const char* typed;
    const char* stored;  // value|typeof, as the shell reads it
    const char* shown;   // what the grid then shows
  } cases[] = {
      {"integer column, a number", 1, "n", "12", "12|integer", "12"},
      {"real column, a number", 1, "price", "2.5", "2.5|real", "2.5"},
      {"text column keeps leading zeros", 1, "name", "007", "007|text", "007"},
      {"text column of a NULL", 2, "name", "Bob", "Bob|text", "Bob"},
      {"numeric column, empty is NULL", 1, "amount", "", "|null", ""},
      {"untyped column that held a number", 1, "loose", "7", "7|integer", "7"},
      {"untyped column that held a text", 2, "loose", "8", "8|text", "8"},
      {"quotes and SQL in the value", 3, "name", "x'); drop table t; --", "x'); drop table t; --|text",
       "x'); drop table t; --"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rowid is not among the columns: the window finds it itself.
    RunQuery("select name, price, n, amount, loose from t order by id");
    ASSERT_EQ(form_.ResultModel().Titles(), QStringList({"name", "price", "n", "amount", "loose"}));
    const int column = ColumnOf(c.column);
    EXPECT_TRUE(form_.WriteCell(c.id - 1, column, c.typed));
    EXPECT_EQ(Shell("select " + std::string(c.column) + ", typeof(" + c.column + ") from t where id = " +
                    std::to_string(c.id)),
              c.stored);
    EXPECT_EQ(form_.ResultModel().CellText(c.id - 1, column), c.shown);
  }
  EXPECT_EQ(Shell("select count(*) from t"), "3");
  // The status bar keeps the result's figures and tells the outcome.
  EXPECT_TRUE(form_.StatusText().startsWith("3 record(s)  ")) << form_.StatusText().toStdString();
  EXPECT_TRUE(form_.StatusText().endsWith("  -  1 row updated in \"t\"")) << form_.StatusText().toStdString();
}

TEST_F(SqlGridEditTest, AnEmptyEditOfANullLeavesItNull) {
  RunQuery("select id, name, amount from t order by id");
  EXPECT_TRUE(form_.WriteCell(1, 1, ""));
  EXPECT_TRUE(form_.WriteCell(1, 2, ""));
  EXPECT_EQ(Shell("select typeof(name), typeof(amount) from t where id = 2"), "null|null");
  EXPECT_FALSE(form_.ResultModel().Value(1, 1).isValid());
}

// The editor of the grid, opened with the navigator's Edit and closed with
// Post, writes through the same path; Cancel writes nothing.
TEST_F(SqlGridEditTest, EditAndPostWriteTheCellCancelKeepsIt) {
  RunQuery("select id, name from t order by id");
  form_.show();
  ProcessEvents();
  TPanDBGrid& grid = form_.Grid();
  grid.SelectCell(0, 1);
  ASSERT_TRUE(Action("actEdit")->isEnabled());
  Action("actEdit")->trigger();
  ASSERT_TRUE(grid.Editing());
  EXPECT_TRUE(Action("actPost")->isEnabled());
  auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
  ASSERT_NE(editor, nullptr);
  editor->setText("Anna");
  Action("actPost")->trigger();
  ProcessEvents();
  EXPECT_FALSE(grid.Editing());
  EXPECT_EQ(Shell("select name from t where id = 1"), "Anna");
  EXPECT_EQ(form_.ResultModel().CellText(0, 1), "Anna");

  Action("actEdit")->trigger();
  ASSERT_TRUE(grid.Editing());
  qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()))->setText("Nobody");
  Action("actCancel")->trigger();
  ProcessEvents();
  EXPECT_FALSE(grid.Editing());
  EXPECT_EQ(Shell("select name from t where id = 1"), "Anna");
  EXPECT_EQ(form_.ResultModel().CellText(0, 1), "Anna");
}

// Changing the rowid itself moves the row: a later edit finds it again.
TEST_F(SqlGridEditTest, EditingTheRowidColumnKeepsTheRowFound) {
  RunQuery("select id, name from t order by id");
  EXPECT_TRUE(form_.WriteCell(2, 0, "30"));
  EXPECT_TRUE(form_.WriteCell(2, 1, "Cyd"));
  EXPECT_EQ(Shell("select id, name from t where id >= 3"), "30|Cyd");
}

// The row is shown as the table holds it after the write: the same column
// shown twice, and a column a trigger changed.
TEST_F(SqlGridEditTest, AfterAWriteTheRowShowsWhatTheTableHolds) {
  test::MakePlainDb(db_, "create trigger up after update of name on t begin"
                         " update t set amount = 99 where id = new.id; end;");
  RunQuery("select name, amount, name as again, price * 2 from t order by id");
  EXPECT_TRUE(form_.WriteCell(0, 0, "Ada"));
  EXPECT_EQ(form_.ResultModel().CellText(0, 0), "Ada");
  EXPECT_EQ(form_.ResultModel().CellText(0, 2), "Ada");
  EXPECT_EQ(form_.ResultModel().CellText(0, 1), "99");
  EXPECT_EQ(form_.ResultModel().CellText(0, 3), "3");
  EXPECT_EQ(Shell("select name, amount from t where id = 1"), "Ada|99");
}

TEST_F(SqlGridEditTest, PastePutsTheClipboardIntoTheSelectedCell) {
  RunQuery("select id, name from t order by id");
  form_.Grid().SelectCell(2, 1);
  QApplication::clipboard()->setText("Pasted\ttext");
  QAction* paste = Action("actPasteGrid");
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->text(), "Paste");
  EXPECT_EQ(paste->toolTip(), "Paste To Grid");
  paste->trigger();
  EXPECT_EQ(Shell("select name from t where id = 3"), "Pasted\ttext");
  EXPECT_EQ(form_.ResultModel().CellText(2, 1), "Pasted\ttext");

  // A text of several lines opens no line editor, which would lose its line
  // breaks; a paste writes it whole.
  QApplication::clipboard()->setText("two\nlines");
  paste->trigger();
  EXPECT_EQ(Shell("select name = 'two' || char(10) || 'lines' from t where id = 3"), "1");
  const QModelIndex cell = form_.ResultModel().index(2, 1);
  EXPECT_FALSE(form_.ResultModel().flags(cell) & Qt::ItemIsEditable);
  TPrompts prompts;
  EXPECT_FALSE(form_.Grid().BeginEdit());
  EXPECT_TRUE(prompts.LastMessage().contains("several lines")) << prompts.LastMessage().toStdString();
  QApplication::clipboard()->setText("one line");
  paste->trigger();
  EXPECT_EQ(Shell("select name from t where id = 3"), "one line");
}

TEST_F(SqlGridEditTest, ARefusedUpdateShowsTheDatabasesMessageAndKeepsTheCell) {
  TPrompts prompts;
  RunQuery("select id, n from t order by id");
  EXPECT_FALSE(form_.WriteCell(0, 1, "-1"));
  EXPECT_TRUE(prompts.LastMessage().contains("CHECK constraint failed")) << prompts.LastMessage().toStdString();
  EXPECT_EQ(form_.ResultModel().CellText(0, 1), "1");
  EXPECT_EQ(Shell("select n from t where id = 1"), "1");

  // The row went meanwhile: nothing is written, and the message says so.
  Shell("delete from t where id = 2");
  EXPECT_FALSE(form_.WriteCell(1, 1, "5"));
  EXPECT_TRUE(prompts.LastMessage().contains("no longer in the table")) << prompts.LastMessage().toStdString();
  EXPECT_EQ(form_.ResultModel().CellText(1, 1), "2");
  EXPECT_EQ(Shell("select count(*) from t"), "2");
  // The window goes on working.
  EXPECT_TRUE(form_.WriteCell(2, 1, "9"));
  EXPECT_EQ(Shell("select n from t where id = 3"), "9");
}

// Results whose rows are not rows of one table with a rowid stay read-only,
// and an attempt to edit says why.
TEST_F(SqlGridEditTest, ResultsThatAreNotOneTablesRowsStayReadOnlyAndSayWhy) {
  const struct {
    const char* name;
    const char* sql;
    const char* reason;  // a part of the message
  } cases[] = {
      {"join", "select t.name, u.note from t join u on u.tid = t.id", "joins several tables"},
      {"join, one table's columns", "select t.name from t, u where u.tid = t.id", "joins several tables"},
      {"view", "select name from v", "view \"v\""},
      {"subquery in FROM", "select name from (select name from t)", "subquery"},
      {"subquery column", "select name, (select note from u) from t", "several tables"},
      {"subquery of the same table", "select name, (select name from t where id = 1) from t", "subquery"},
      {"grouping", "select name from t group by name", "groups or aggregates"},
      {"aggregate", "select max(name) from t", "groups or aggregates"},
      {"distinct", "select distinct name from t", "groups or aggregates"},
      {"window function", "select name, row_number() over () from t", "groups or aggregates"},
      {"compound", "select name from t union all select name from t", "compound"},
      {"without rowid", "select k, x from w", "WITHOUT ROWID"},
      {"pragma", "pragma table_info(t)", "single SELECT"},
      {"no table", "select 1 as one", "not come from a table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPrompts prompts;
    RunQuery(c.sql);
    const QString reason = form_.ResultModel().EditReason(0, 0);
    EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    EXPECT_FALSE(form_.ResultModel().flags(form_.ResultModel().index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(form_.EditStatusText().startsWith("Read-only: ")) << form_.EditStatusText().toStdString();
    // Asking to edit says why; writing changes nothing.
    form_.Grid().SelectCell(0, 0);
    EXPECT_FALSE(form_.Grid().BeginEdit());
    EXPECT_EQ(prompts.LastMessage(), reason);
    EXPECT_FALSE(form_.WriteCell(0, 0, "changed"));
    EXPECT_EQ(prompts.LastMessage(), reason);
  }
  EXPECT_EQ(Shell("select group_concat(coalesce(name, 'NULL')) from t"), "Ann,NULL,Cy");
  EXPECT_EQ(Shell("select x from w"), "1");
}

TEST_F(SqlGridEditTest, AComputedColumnIsReadOnlyTheOthersCanBeWritten) {
  TPrompts prompts;
  RunQuery("select name, price * 2 as doubled from t order by id");
  EXPECT_TRUE(form_.EditStatusText().startsWith("Editable: ")) << form_.EditStatusText().toStdString();
  EXPECT_TRUE(form_.ResultModel().EditReason(0, 1).contains("computed"));
  EXPECT_FALSE(form_.WriteCell(0, 1, "4"));
  EXPECT_TRUE(form_.WriteCell(0, 0, "Ana"));
  EXPECT_EQ(Shell("select name, price from t where id = 1"), "Ana|1.5");
}

// A table and columns whose names need quoting.
TEST_F(SqlGridEditTest, NamesThatNeedQuotingAreWrittenToTheRightTable) {
  test::MakePlainDb(db_, "create table \"we\"\"ird t\"(\"na\"\"me\" text, [select] integer);"
                         "insert into \"we\"\"ird t\" values ('a', 1);");
  RunQuery("select * from \"we\"\"ird t\"");
  EXPECT_TRUE(form_.WriteCell(0, 0, "b"));
  EXPECT_TRUE(form_.WriteCell(0, 1, "2"));
  EXPECT_EQ(Shell("select * from \"we\"\"ird t\""), "b|2");
}

// A table with a column called rowid is written by another name of its
// rowid.
TEST_F(SqlGridEditTest, AColumnNamedRowidDoesNotHideTheRow) {
  test::MakePlainDb(db_, "create table r(rowid text, val text); insert into r values ('a', 'x'), ('b', 'y');");
  RunQuery("select rowid, val from r order by val");
  EXPECT_TRUE(form_.WriteCell(1, 1, "z"));
  EXPECT_EQ(Shell("select group_concat(rowid || val) from r"), "ax,bz");
}

TEST_F(SqlGridEditTest, TheNavigatorMovesThroughTheRecords) {
  test::MakePlainDb(db_, "create table many(i integer);"
                         "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1200)"
                         " insert into many select x from c;");
  RunQuery("select i from many order by i");
  auto* navigator = form_.findChild<QToolBar*>("dbnvgr1");
  ASSERT_NE(navigator, nullptr);
  for (const char* name : {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbEdit", "nbPost", "nbCancel"}) {
    auto* button = navigator->findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
    EXPECT_FALSE(button->toolTip().isEmpty()) << name;
  }
  const int firstPage = form_.ResultModel().rowCount();
  ASSERT_LT(firstPage, 1200);
  form_.Grid().SelectCell(0, 0);
  EXPECT_FALSE(Action("actFirst")->isEnabled());
  EXPECT_FALSE(Action("actPrior")->isEnabled());
  Action("actNext")->trigger();
  Action("actNext")->trigger();
  EXPECT_EQ(form_.CurrentRecord(), 2);
  Action("actPrior")->trigger();
  EXPECT_EQ(form_.CurrentRecord(), 1);
  // Past the rows read so far, the next page is read.
  form_.Grid().SelectCell(firstPage - 1, 0);
  Action("actNext")->trigger();
  EXPECT_EQ(form_.CurrentRecord(), firstPage);
  EXPECT_EQ(form_.ResultModel().CellText(firstPage, 0), QString::number(firstPage + 1));
  // The last record is the last of the whole result.
  Action("actLast")->trigger();
  EXPECT_EQ(form_.ResultModel().rowCount(), 1200);
  EXPECT_EQ(form_.CurrentRecord(), 1199);
  EXPECT_EQ(form_.ResultModel().CellText(form_.CurrentRecord(), 0), "1200");
  EXPECT_FALSE(Action("actNext")->isEnabled());
  EXPECT_FALSE(Action("actLast")->isEnabled());
  Action("actFirst")->trigger();
  EXPECT_EQ(form_.CurrentRecord(), 0);
  // Editing a record of a partly read result reads the rest first.
  RunQuery("select i from many order by i");
  EXPECT_TRUE(form_.WriteCell(0, 0, "0"));
  EXPECT_EQ(form_.ResultModel().rowCount(), 1200);
  EXPECT_EQ(Shell("select min(i), count(*) from many"), "0|1200");
}

}  // namespace
}  // namespace qb
