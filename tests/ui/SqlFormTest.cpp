/*
 * Tests TSqlForm, the SQL window, against real SQLite files. It covers selects, statements and
 * scripts, error display, DEFINE and parameter substitution, cell viewing, copying grid
 * selections, paging large results, stopping running statements, SQL files, and opening a table
 * from the main window. A fixture builds a three-row shop.db, logs a factory on to it and gives
 * that factory to a form. Tests set the text, call Run, and read GridShown, InfoText, StatusText
 * and the result model. Paging tests share a million-row file built once per suite.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "db/DBLogon.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DBObjectView.h"
#include "ui/DefinedValuesParser.h"
#include "ui/FormManager.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/SqlForm.h"
#include "ui/SqlMruList.h"
#include "ui/SqlResultModel.h"

namespace qb {
namespace {

using test::App;
using test::ProcessEvents;
using test::TPrompts;

// What another connection reads from the file: the first column of every row
// of `sql`, joined by ",".
std::string Read(const std::string& db, const std::string& sql) {
  // Uses a connection of its own, so the check sees what reached the file, not the form's state.
  // NULL reads as "NULL", and rows 10 and NULL give "10,NULL". An empty result gives "".
  TUniConnection check;
  check.SetDatabase(db);
  check.Connect();
  TUniQuery query(&check);
  query.SetSQL(sql);
  std::string out;
  for (query.Open(); !query.Eof(); query.Next()) {
    if (!out.empty()) out += ",";
    out += query.IsNull(0) ? "NULL" : std::string(query.AsText(0));
  }
  return out;
}

// The kind name, once the application and the kind's classes exist.
const char* SqliteKind() {
  // Called from the fixture's initialiser of factory_, so the application and the kind's classes
  // exist before the factory is built.
  App();
  RegisterSqliteDBClasses();
  return "Sqlite";
}

class SqlFormTest : public testing::Test {
protected:
  // Row 2 has a NULL name; row 3 has a tab in its name and a price of 1e20. These cover empty
  // cells, embedded tabs and exponent display.
  SqlFormTest() : factory_(SqliteKind()) {
    db_ = dir_.File("shop.db");
    test::MakePlainDb(db_,
                      "create table t(id integer primary key, name text, price real);"
                      "insert into t values (1, 'Ann', 1.5), (2, NULL, 0.1), (3, 'Tab\there', 1e20);");
    EXPECT_TRUE(factory_.Logon().LogonFromParams({"sqlite_database=" + db_}));
    form_.SetFactory(&factory_);
    form_.resize(800, 600);
  }

  // Reads only the rows the model has loaded so far, which is at most one page of a large result.
  QStringList Column(int column) const {
    QStringList values;
    for (int r = 0; r < form_.ResultModel().rowCount(); ++r) values << form_.ResultModel().CellText(r, column);
    return values;
  }

  test::TLogonUser user_;
  test::TTempDir dir_;
  std::string db_;
  // Declared before form_, so form_ is destroyed first and the form never outlives its factory.
  TDBObjectFactory factory_;
  TSqlForm form_;
};

TEST_F(SqlFormTest, ASelectShowsItsRowsWithRecordCountAndSeconds) {
  form_.SetSqlText("select id, name, price from t order by id");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(form_.ResultModel().Titles(), QStringList({"id", "name", "price"}));
  EXPECT_EQ(Column(0), QStringList({"1", "2", "3"}));
  // NULL copies as empty text; reals read back to the same value.
  EXPECT_EQ(Column(1), QStringList({"Ann", "", "Tab\there"}));
  EXPECT_EQ(Column(2), QStringList({"1.5", "0.1", "1e+20"}));
  // Expects three records, two spaces, then seconds with three decimals; the decimal point may be
  // "." or "," depending on the locale.
  EXPECT_TRUE(QRegularExpression(R"(^3 record\(s\)  \d+[.,]\d{3} second\(s\)$)").match(form_.StatusText()).hasMatch())
      << form_.StatusText().toStdString();
}

// A statement that changes rows shows no grid. The info text is "2 Affected", a newline, and the
// seconds. Read confirms that only id 3 is left.
TEST_F(SqlFormTest, AStatementShowsItsAffectedRowsAndSecondsAsMessages) {
  form_.SetSqlText("delete from t where id < 3");
  form_.Run();
  EXPECT_FALSE(form_.GridShown());
  EXPECT_FALSE(form_.InfoIsError());
  EXPECT_TRUE(QRegularExpression(R"(^2 Affected\n\d+[.,]\d{3} seconds. $)").match(form_.InfoText()).hasMatch())
      << form_.InfoText().toStdString();
  EXPECT_EQ(Read(db_, "select id from t"), "3");
}

TEST_F(SqlFormTest, OnlyTheSelectedTextRuns) {
  form_.SetSqlText("delete from t;\nselect name from t where id = 1");
  auto* editor = form_.findChild<QPlainTextEdit*>("edtSql");
  QTextCursor cursor = editor->textCursor();
  // Starts the selection at the length of the first line including its newline, which is where
  // "select" begins. The delete therefore never runs.
  cursor.setPosition(static_cast<int>(QString("delete from t;\n").size()));
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  form_.Run();
  ASSERT_TRUE(form_.GridShown());
  EXPECT_EQ(Column(0), QStringList({"Ann"}));
  EXPECT_EQ(Read(db_, "select count(*) from t"), "3");
}

TEST_F(SqlFormTest, APragmaOpensAsAQueryWithoutRecordCount) {
  form_.SetSqlText("  PRAGMA table_info(t)");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(form_.ResultModel().rowCount(), 3);
  EXPECT_FALSE(form_.StatusText().contains("record(s)")) << form_.StatusText().toStdString();
  EXPECT_TRUE(form_.StatusText().endsWith(" second(s)"));
}

// The first insert stays (id 10 is in the file). The failing one stops the script, so id 11 is
// never inserted. The info starts with SQLite's message and a newline.
TEST_F(SqlFormTest, AFailingStatementStopsTheScriptInRedAndKeepsWhatRanBefore) {
  form_.SetSqlText(
      "insert into t(id, name) values (10, 'x');\n"
      "insert into nosuch values (1);\n"
      "insert into t(id, name) values (11, 'y');");
  form_.Run();
  EXPECT_FALSE(form_.GridShown());
  EXPECT_TRUE(form_.InfoIsError());
  EXPECT_TRUE(form_.InfoText().startsWith("no such table: nosuch\n")) << form_.InfoText().toStdString();
  EXPECT_EQ(Read(db_, "select id from t where id >= 10"), "10");
  // The connection was opened again and serves the next run.
  EXPECT_TRUE(factory_.Connected());
  form_.SetSqlText("select count(*) from t");
  form_.Run();
  ASSERT_TRUE(form_.GridShown());
  // The three fixture rows plus id 10.
  EXPECT_EQ(Column(0), QStringList({"4"}));
  EXPECT_FALSE(form_.InfoIsError());
}

TEST_F(SqlFormTest, AFailingQueryShowsItsMessageInRed) {
  form_.SetSqlText("select nosuch from t");
  form_.Run();
  EXPECT_FALSE(form_.GridShown());
  EXPECT_TRUE(form_.InfoIsError());
  EXPECT_TRUE(form_.InfoText().startsWith("no such column: nosuch\n")) << form_.InfoText().toStdString();
}

// SQLite's message may quote a database URI with its key: the window shows
// the message without it.
TEST_F(SqlFormTest, AKeyInAFailingStatementsUriIsNotShown) {
  // A failing attach with a key parameter, the same with a hexkey parameter in the middle of a
  // script, and a select whose string literal holds such a URI. Each must fail, and the shown text
  // must hold neither value.
  for (const char* sql : {"attach 'file:/nonexistent/x.db?key=s3cret&mode=ro' as other",
                          "select 1;\nattach 'file:/nonexistent/x.db?hexkey=5eC3e7' as other;\nselect 2;",
                          "select * from other.t where 'file:/nonexistent/x.db?key=s3cret' <> 1"}) {
    SCOPED_TRACE(sql);
    form_.SetSqlText(sql);
    form_.Run();
    EXPECT_TRUE(form_.InfoIsError());
    const std::string shown = form_.InfoText().toStdString();
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("5eC3e7"), std::string::npos) << shown;
  }
}

// The grid shows the final select's rows. After the update, id 1 costs 2 and id 2 costs 0.1; id 3
// at 1e20 is left out. The grid shows "2", while Read of the file gives "2.0".
TEST_F(SqlFormTest, AScriptEndingInAQueryShowsItsRows) {
  form_.SetSqlText("-- the cheap ones\nupdate t set price = 2 where id = 1;\nselect id, price from t where price < 5;");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(Column(1), QStringList({"2", "0.1"}));
  EXPECT_TRUE(form_.StatusText().startsWith("2 record(s)  "));
  EXPECT_EQ(Read(db_, "select price from t where id = 1"), "2.0");
}

// A form with no factory reports an error instead of showing a grid.
TEST_F(SqlFormTest, WithoutAConnectionTheMessageSaysSo) {
  TSqlForm form;
  form.SetSqlText("select 1");
  form.Run();
  EXPECT_FALSE(form.GridShown());
  EXPECT_TRUE(form.InfoIsError());
  EXPECT_FALSE(form.InfoText().isEmpty());
}

// ----------------------------------------------------------- substitutions

TEST(DefinedValuesParserTest, DefinitionsReplaceTheirReferencesOnly) {
  // "DEFINE name=value" lines are kept but replace whole "&&name" references, even inside quotes
  // ('&&b' becomes 'x y'). Names match regardless of case, and the later definition wins. "define"
  // in lower case defines nothing.
  const struct {
    const char* name;
    QString script;
    QString expected;
  } cases[] = {
      {"blanks around the equals sign", "DEFINE tab = t\nselect * from &&tab",
       "DEFINE tab = t\nselect * from t"},
      {"undefined name stays", "DEFINE tab=t\nselect * from &&other", "DEFINE tab=t\nselect * from &&other"},
      {"a longer name is another name", "DEFINE tab=t\nselect * from &&table, &&tab",
       "DEFINE tab=t\nselect * from &&table, t"},
      {"several on a line, quotes group", "DEFINE a=1 b=\"x y\"\nselect &&a, '&&b'", "DEFINE a=1 b=\"x y\"\nselect 1, 'x y'"},
      {"letter case of the name", "DEFINE Tab=t\nselect * from &&TAB", "DEFINE Tab=t\nselect * from t"},
      {"the later definition wins", "DEFINE n=1\nDEFINE n=2\nselect &&n", "DEFINE n=1\nDEFINE n=2\nselect 2"},
      {"no definitions", "select '&&x'", "select '&&x'"},
      {"lower-case define is no definition", "define n=1\nselect &&n", "define n=1\nselect &&n"},
  };
  for (const auto& c : cases) {
    QString script = c.script;
    TDefinedValuesParser parser;
    // The parser edits the string through this pointer, so the string must outlive the calls.
    // Definitions must be collected before they are applied.
    parser.SetScript(&script);
    parser.CollectDefinitions();
    parser.ApplyDefinitions();
    EXPECT_EQ(script, c.expected) << c.name;
  }
}

TEST(DefinedValuesParserTest, CommandLineWords) {
  // Runs of blanks or tabs separate words. Quotes group words and are removed, and "" yields an
  // empty word.
  EXPECT_EQ(SplitCommandLine("DEFINE  a=1\tb=\"two words\" \"\""), QStringList({"DEFINE", "a=1", "b=two words", ""}));
  EXPECT_EQ(SplitCommandLine(""), QStringList());
}

// Parameters are collected outside strings, the three quoted-name styles, and comments. "&&b"
// counts too. Each name appears once with its first spelling, so "a" and not "A". An "&" followed
// by a blank starts no parameter.
TEST(DefinedValuesParserTest, ParametersOutsideLiteralsAndComments) {
  const struct {
    const char* name;
    QString script;
    QStringList expected;
  } cases[] = {
      {"one parameter", "select * from t where id = &id", {"id"}},
      {"each name once, any case", "select &a, &A, &&b, &a", {"a", "b"}},
      {"in a string", "select 'R&D' from t where x = '&no'", {}},
      {"in a quoted name", "select \"a&b\", [c&d], `e&f` from t", {}},
      {"in comments", "-- &x\nselect 1 /* &y */, &z", {"z"}},
      {"an ampersand alone", "select 1 & 2, a&&b", {"b"}},
      {"quote doubled in a string", "select 'it''s &no', &yes", {"yes"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptParameters(c.script), c.expected) << c.name;
  // Replaces both &a and &&A with "1". The quoted one and the unknown &b stay as they are.
  EXPECT_EQ(ApplyParameters("select &a, '&a', &&A, &b", {{"a", "1"}}), "select 1, '&a', 1, &b");
}

// DEFINE is resolved first. id and ID are one parameter, so one prompt appears. Its answer 2
// selects row 2, whose NULL name shows as "".
TEST_F(SqlFormTest, DefineValuesAndParametersReachTheStatement) {
  TPrompts prompts;
  prompts.Inputs = {QString("2")};
  form_.SetSqlText("DEFINE tab = t\nselect name from &&tab where id = &id or id = &ID");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(Column(0), QStringList({""}));
  ASSERT_EQ(prompts.Seen.size(), 1u);
  EXPECT_EQ(prompts.Seen[0].Type, TPromptRequest::ptInput);
  EXPECT_EQ(prompts.Seen[0].Title, "Set Value");
  EXPECT_EQ(prompts.Seen[0].Text, "Enter value for \"id\"");
  // The editor keeps what the user typed.
  EXPECT_TRUE(form_.SqlText().contains("&&tab"));
}

// '&x' sits in a string, so only y is asked. Cancel leaves "1 = 1", which is true for all three
// rows.
TEST_F(SqlFormTest, ACancelledParameterIsEmpty) {
  TPrompts prompts;  // no answers: Cancel
  form_.SetSqlText("select count(*) from t where name = '&x' or 1 = 1&y");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(Column(0), QStringList({"3"}));
  ASSERT_EQ(prompts.Seen.size(), 1u);
  EXPECT_EQ(prompts.Seen[0].Text, "Enter value for \"y\"");
}

// Adds a second table to shop.db with a long text, a short varchar and a blob.
TEST_F(SqlFormTest, LongTextsAndBytesOpenInTheTextViewer) {
  test::MakePlainDb(db_, "create table notes(body text, tag varchar(10), data blob);"
                         "insert into notes values ('line one\nline two', 'short', x'00FF10');");
  form_.SetSqlText("select body, tag, data from notes");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  // Bytes show as hexadecimal digits.
  EXPECT_EQ(form_.ResultModel().CellText(0, 2), "00FF10");
  QStringList shown;
  // The hook records the viewer's text and accepts the viewer, so ShowCellValue returns.
  // Reassigning watch below replaces this hook with one that skips the title check.
  auto watch = test::WhenDialogShown("TextViewForm", [&](QWidget* viewer) {
    EXPECT_EQ(viewer->windowTitle(), "Text");
    shown << static_cast<TTextViewForm*>(viewer)->Text();
    static_cast<QDialog*>(viewer)->accept();
  });
  form_.ShowCellValue(0, 0);
  watch = test::WhenDialogShown("TextViewForm", [&](QWidget* viewer) {
    shown << static_cast<TTextViewForm*>(viewer)->Text();
    static_cast<QDialog*>(viewer)->accept();
  });
  form_.ShowCellValue(0, 2);
  // A short text column opens nothing.
  form_.ShowCellValue(0, 1);
  // Exactly two viewers opened: the multi-line text and the blob's hex digits.
  EXPECT_EQ(shown, QStringList({"line one\nline two", "00FF10"}));
}

// ---------------------------------------------------------------- copying

TEST_F(SqlFormTest, CopyingTheSelectionGivesTabSeparatedText) {
  // A column copy includes its title, and every line ends with CRLF; the NULL name becomes an
  // empty line. A row or a cell has no line end. The tab inside a value is copied as it is.
  form_.SetSqlText("select id, name from t order by id");
  form_.Run();
  ASSERT_TRUE(form_.GridShown());
  TPanDBGrid& grid = form_.Grid();
  const struct {
    const char* name;
    std::function<void()> select;
    QString expected;
  } cases[] = {
      {"column", [&] { grid.SelectColumn(1); }, "name\r\nAnn\r\n\r\nTab\there\r\n"},
      {"row", [&] { grid.SelectRecord(0); }, "1\tAnn"},
      {"cell", [&] { grid.SelectCell(2, 1); }, "Tab\there"},
      {"all", [&] { grid.SelectEverything(); }, "id\tname\r\n1\tAnn\r\n2\t\r\n3\tTab\there\r\n"},
  };
  for (const auto& c : cases) {
    c.select();
    EXPECT_EQ(grid.SelectionText(), c.expected) << c.name;
    // Clearing first means an earlier equal clipboard text cannot pass the check.
    QApplication::clipboard()->clear();
    grid.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), c.expected) << c.name;
  }
}

// Clicking a header selects a column, a row header selects a row, and the corner selects
// everything. An empty result selects nothing and copies nothing.
TEST_F(SqlFormTest, TheHeadersAndTheCornerChooseWhatIsCopied) {
  form_.SetSqlText("select id, name from t order by id");
  form_.show();
  form_.Run();
  ProcessEvents();
  TPanDBGrid& grid = form_.Grid();
  emit grid.horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(grid.SelectOptions().Mode, TDBGridSelectOptions::smColumn);
  EXPECT_EQ(grid.SelectionText(), "id\r\n1\r\n2\r\n3\r\n");
  emit grid.verticalHeader()->sectionClicked(1);
  EXPECT_EQ(grid.SelectOptions().Mode, TDBGridSelectOptions::smRow);
  // Row 2's name is NULL, so the row copies as "2" and an empty cell.
  EXPECT_EQ(grid.SelectionText(), "2\t");
  // Clicks the first button the grid owns, which the test expects to be the corner button.
  grid.findChild<QAbstractButton*>()->click();
  EXPECT_EQ(grid.SelectOptions().Mode, TDBGridSelectOptions::smAll);
  // Nothing selected: nothing copied.
  form_.SetSqlText("select id from t where id > 100");
  form_.Run();
  ASSERT_TRUE(form_.GridShown());
  EXPECT_EQ(grid.SelectOptions().Mode, TDBGridSelectOptions::smNone);
  // A clipboard text set beforehand must survive a copy of nothing.
  QApplication::clipboard()->setText("before");
  grid.CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// ------------------------------------------------------------------ paging

class SqlFormPagingTest : public SqlFormTest {
protected:
  // Builds big.db once for the suite with one million rows (id x, name "name x", amount x*0.25).
  // The folder lives on the heap so it survives from test to test until TearDownTestSuite.
  static void SetUpTestSuite() {
    big_ = new test::TTempDir;
    test::MakePlainDb(big_->File("big.db"),
                      "create table big(id integer primary key, name text, amount real);"
                      "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000) "
                      "insert into big select x, 'name ' || x, x * 0.25 from c;");
  }
  static void TearDownTestSuite() {
    delete big_;
    big_ = nullptr;
  }
  // The fixture constructor logged on to shop.db. Logging off and then on to big.db points this
  // test's factory, and so the form, at the big file.
  void SetUp() override {
    factory_.Logon().Logoff();
    ASSERT_TRUE(factory_.Logon().LogonFromParams({"sqlite_database=" + big_->File("big.db")}));
  }
  static test::TTempDir* big_;
};

test::TTempDir* SqlFormPagingTest::big_ = nullptr;

// Only one page is loaded at first, but the status counts all rows. Ids start at 1, so the page's
// last row is named after kPageRows.
TEST_F(SqlFormPagingTest, AMillionRowsShowTheFirstPageAndTheRestWhenScrolledTo) {
  form_.SetSqlText("select * from big");
  form_.show();
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  TSqlResultModel& model = form_.ResultModel();
  EXPECT_EQ(model.rowCount(), TSqlResultModel::kPageRows);
  EXPECT_TRUE(model.canFetchMore());
  EXPECT_TRUE(form_.StatusText().startsWith("1000000 record(s)  ")) << form_.StatusText().toStdString();
  EXPECT_EQ(model.CellText(TSqlResultModel::kPageRows - 1, 1), QString("name %1").arg(TSqlResultModel::kPageRows));

  // Scrolled to its end, the grid asks for the next page, and only that.
  ProcessEvents();
  QScrollBar* bar = form_.Grid().verticalScrollBar();
  // Scrolling to the end lets the view ask for more. The loop allows up to 20 event passes for the
  // page to arrive, and exactly one more page must come.
  bar->setValue(bar->maximum());
  for (int i = 0; i < 20 && model.rowCount() == TSqlResultModel::kPageRows; ++i) ProcessEvents();
  EXPECT_EQ(model.rowCount(), 2 * TSqlResultModel::kPageRows);
  EXPECT_EQ(model.CellText(2 * TSqlResultModel::kPageRows - 1, 0), QString::number(2 * TSqlResultModel::kPageRows));
  EXPECT_TRUE(model.canFetchMore());
}

TEST_F(SqlFormPagingTest, CopyingAColumnReadsTheRestOfTheResult) {
  // The second page would hold only part of a page; copying the column must load it.
  form_.SetSqlText("select id from big where id <= 1234");
  form_.Run();
  ASSERT_TRUE(form_.GridShown());
  EXPECT_EQ(form_.ResultModel().rowCount(), TSqlResultModel::kPageRows);
  form_.Grid().SelectColumn(0);
  const QString text = form_.Grid().SelectionText();
  // 1235 line ends: the title line plus 1234 rows.
  EXPECT_EQ(text.count("\r\n"), 1235);
  EXPECT_TRUE(text.endsWith("\r\n1233\r\n1234\r\n"));
  EXPECT_EQ(form_.ResultModel().rowCount(), 1234);
  EXPECT_FALSE(form_.ResultModel().canFetchMore());
}

TEST_F(SqlFormPagingTest, AStoppedQueryLeavesTheConnectionUsable) {
  form_.show();
  // Counts without end until stopped.
  form_.SetSqlText("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
  QTimer::singleShot(200, &form_, [this] {
    EXPECT_TRUE(form_.Running());
    form_.findChild<QToolButton*>("tbBreak")->click();
  });
  form_.Run();
  EXPECT_FALSE(form_.Running());
  EXPECT_FALSE(form_.GridShown());
  EXPECT_TRUE(form_.InfoIsError());
  EXPECT_TRUE(form_.InfoText().startsWith("interrupted\n")) << form_.InfoText().toStdString();

  // The same connection must answer the next query correctly after the interruption.
  form_.SetSqlText("select count(*) from big where id <= 10");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(form_.ResultModel().CellText(0, 0), "10");
}

TEST_F(SqlFormPagingTest, StoppingTheRecordCountKeepsTheFirstRows) {
  form_.show();
  // The first rows come at once; counting them all would take years.
  form_.SetSqlText("select a.id, b.id from big a, big b");
  QTimer::singleShot(300, &form_, [this] { form_.Stop(); });
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(form_.ResultModel().rowCount(), TSqlResultModel::kPageRows);
  EXPECT_FALSE(form_.ResultModel().canFetchMore());
  EXPECT_TRUE(form_.StatusText().startsWith("interrupted  ")) << form_.StatusText().toStdString();
  // Ids 999991 to 1000000: ten rows.
  form_.SetSqlText("select count(*) from big where id > 999990");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(form_.ResultModel().CellText(0, 0), "10");
}

// A statement runs beside the windows on the window's own connection: while
// it works, the timers of the windows fire, the database's tables can be
// listed on the logged-on connection, and a second SQL window runs and shows
// its own result; then Stop ends the first statement.
TEST_F(SqlFormPagingTest, WhileAStatementRunsTheTreeAndOtherWindowsStayUsable) {
  form_.show();
  // The condition makes the query check every pair of rows, so it is still running when the timer
  // fires.
  form_.SetSqlText("select count(*) from big a, big b where a.id + b.id = 7");
  TSqlForm other;
  other.SetFactory(&factory_);
  int ticks = 0;
  QTimer tick;
  // With a 20 ms interval, ten ticks mean the window's events ran for about 200 ms while Run was
  // busy.
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20);
  std::vector<std::string> tables;
  QString otherResult;
  bool firstStillRunning = false;
  // Fires during the first Run. It lists tables on the logged-on connection, runs a second form to
  // its end, records that the first statement is still running, and then stops it.
  QTimer::singleShot(300, &form_, [&] {
    tables = factory_.Dictionary().GetTables("");
    other.SetSqlText("select count(*) from big where id <= 10");
    other.Run();
    otherResult = other.GridShown() ? other.ResultModel().CellText(0, 0) : other.InfoText();
    firstStillRunning = form_.Running();
    form_.Stop();
  });
  form_.Run();
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(tables, std::vector<std::string>{"big"});
  EXPECT_EQ(otherResult, "10");
  EXPECT_TRUE(firstStillRunning);
  EXPECT_TRUE(form_.InfoIsError());
  EXPECT_TRUE(form_.InfoText().startsWith("interrupted\n")) << form_.InfoText().toStdString();
}

TEST_F(SqlFormPagingTest, EscapeStopsAStatementThatChangesRows) {
  form_.show();
  form_.SetSqlText(
      "create temp table slow(x);\n"
      "with recursive c(x) as (select 1 union all select x + 1 from c) insert into slow select x from c;");
  // Escape sent to the editor must stop the endless insert. The count that follows shows the
  // connection still works.
  QTimer::singleShot(200, &form_, [this] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form_.findChild<QPlainTextEdit*>("edtSql"), &press);
  });
  form_.Run();
  EXPECT_TRUE(form_.InfoIsError());
  EXPECT_TRUE(form_.InfoText().startsWith("interrupted\n")) << form_.InfoText().toStdString();
  form_.SetSqlText("select count(*) from big");
  form_.Run();
  ASSERT_TRUE(form_.GridShown()) << form_.InfoText().toStdString();
  EXPECT_EQ(form_.ResultModel().CellText(0, 0), "1000000");
}

// ------------------------------------------------------------------- files

TEST_F(SqlFormTest, SavingAndLoadingFilesKeepsThemInTheRecentList) {
  TPrompts prompts;
  // The recent-files list gets a callback that does nothing, so only its file list is checked.
  TSqlMruList files([](const QString&) {});
  form_.SetSqlFiles(&files);

  // An empty editor is not saved.
  form_.SaveToDialog();
  EXPECT_TRUE(prompts.Seen.empty());

  const QString file = QString::fromStdString(dir_.File("query one.sql"));
  form_.SetSqlText("select 'ü' from t;\n");
  prompts.Files = {file};
  form_.SaveToDialog();
  EXPECT_EQ(test::ReadFile(file.toStdString()), "select 'ü' from t;\n");
  EXPECT_EQ(prompts.LastMessage(), "Sql File \"" + file + "\" Saved");
  // The saved file enters the recent list.
  EXPECT_EQ(files.Files(), std::vector<std::string>{file.toStdString()});
  ASSERT_GE(prompts.Seen.size(), 1u);
  // The save dialog offers only SQL files and adds the "sql" suffix.
  EXPECT_EQ(prompts.Seen[0].Filter, "Sql file (*.sql)");
  EXPECT_EQ(prompts.Seen[0].DefaultSuffix, "sql");

  const std::string other = dir_.File("other.sql");
  test::WriteFile(other, "select 2;");
  prompts.Files = {QString::fromStdString(other)};
  form_.LoadFromDialog();
  EXPECT_EQ(form_.SqlText(), "select 2;");
  // The loaded file goes to the front; the list is most recent first.
  EXPECT_EQ(files.Files(), (std::vector<std::string>{other, file.toStdString()}));
}

// ------------------------------------------------------- in the main window

TEST_F(SqlFormTest, ViewTableDataRunsTheTablesSelectInANewTab) {
  // Selecting the only table under the tables node and viewing its data opens one tab. The tab
  // runs a select with the name in brackets and shows all three rows.
  TMainForm main(&factory_);
  TPrompts prompts;
  main.ObjectView().SetFactory(&factory_);
  auto* tree = main.findChild<QTreeWidget*>("tvDB");
  tree->setCurrentItem(main.ObjectView().TablesNode()->child(0));
  main.ViewTableData();
  ASSERT_EQ(main.FormManager().ChildCount(), 1);
  auto* form = qobject_cast<TSqlForm*>(main.FormManager().Pager().ChildAt(0)->widget());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->SqlText(), "select * from [t]");
  ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
  EXPECT_EQ(form->ResultModel().rowCount(), 3);
  EXPECT_EQ(form->ResultModel().Titles(), QStringList({"id", "name", "price"}));
}

}  // namespace
}  // namespace qb
