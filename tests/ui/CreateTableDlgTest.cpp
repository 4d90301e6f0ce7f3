/*
 * Exercises the table-design dialog against a small SQLite database that each test builds fresh.
 * The fixture creates a shop database with blank, dotted and clashing column names and logs the
 * factory on to it. It then wires a table creator and the dictionary into one dialog. Helpers fill
 * grid rows through the dialog's own insert handlers, read grid columns back as texts or tick
 * states, and query the database file over a separate connection. Tests cover the controls, row
 * insertion and deletion, the Not Null coupling, validation order, read-only loading, the SQL
 * preview, and creating a table from the main form's tree.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/TableCreator.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/MainForm.h"

namespace qb {
namespace {

using test::App;
using test::ProcessEvents;
using test::TPrompts;

using C = TCreateTableDlg;

// Runs inside the fixture's member initializer, so App() and the SQLite registration both happen
// before factory_ is built from the returned kind name.
const char* SqliteKind() {
  App();
  RegisterSqliteDBClasses();
  return "Sqlite";
}

// Opens its own connection to the file, so the result reflects what was written to the database
// rather than the dialog's session state.
QStringList Rows(const std::string& db, const std::string& sql) {
  TUniConnection check;
  check.SetDatabase(db);
  check.Connect();
  TUniQuery query(&check);
  query.SetSQL(sql);
  QStringList rows;
  // Each record becomes one string of its fields joined by "|", with SQL nulls spelled "NULL"; for
  // example, a row (mail, TEXT, 1, null, 0) gives "mail|TEXT|1|NULL|0".
  for (query.Open(); !query.Eof(); query.Next()) {
    QStringList row;
    for (int c = 0; c < query.FieldCount(); ++c)
      row << (query.IsNull(c) ? QString("NULL") : QString::fromStdString(std::string(query.AsText(c))));
    rows << row.join("|");
  }
  return rows;
}

// Fills the current row of the columns grid.
void FillColumn(TCreateTableDlg& dialog, const QString& name, const QString& type, bool notNull = false,
                bool key = false, bool autoIncrement = false, const QString& defaultValue = QString()) {
  // Writes into whatever row is current, so the caller must have just inserted that row;
  // QTableWidget::item returns null for a cell that holds no item.
  QTableWidget* grid = dialog.ColumnsGrid();
  const int row = grid->currentRow();
  grid->item(row, C::clmFieldName)->setText(name);
  grid->item(row, C::clmDataType)->setText(type);
  grid->item(row, C::clmDefaultValue)->setText(defaultValue);
  grid->item(row, C::clmNotNull)->setCheckState(notNull ? Qt::Checked : Qt::Unchecked);
  grid->item(row, C::clmPK)->setCheckState(key ? Qt::Checked : Qt::Unchecked);
  grid->item(row, C::clmAutoInc)->setCheckState(autoIncrement ? Qt::Checked : Qt::Unchecked);
}

// The insert handler places the new row after the selected one and makes it current, which is the
// row FillColumn then writes.
void AddColumn(TCreateTableDlg& dialog, const QString& name, const QString& type, bool notNull = false,
               bool key = false, bool autoIncrement = false, const QString& defaultValue = QString()) {
  dialog.btnInsertColumnClick();
  FillColumn(dialog, name, type, notNull, key, autoIncrement, defaultValue);
}

// The index type is written as the text the dialog reads back: "UNIQUE" or "NON_UNIQUE".
void AddIndex(TCreateTableDlg& dialog, const QString& name, const QString& columns, bool unique) {
  dialog.btnInsertIndexClick();
  QTableWidget* grid = dialog.IndexesGrid();
  const int row = grid->currentRow();
  grid->item(row, C::clmIndexName)->setText(name);
  grid->item(row, C::clmColumns)->setText(columns);
  grid->item(row, C::clmIndexType)->setText(unique ? "UNIQUE" : "NON_UNIQUE");
}

// A cell without an item reads as an empty string, so the list always has one entry per row.
QStringList ColumnTexts(const QTableWidget* grid, int column) {
  QStringList texts;
  for (int r = 0; r < grid->rowCount(); ++r) texts << (grid->item(r, column) ? grid->item(r, column)->text() : "");
  return texts;
}

// Unlike ColumnTexts, this dereferences the item directly, so every row must hold an item in that
// column.
QList<bool> Checks(const QTableWidget* grid, int column) {
  QList<bool> checks;
  for (int r = 0; r < grid->rowCount(); ++r) checks << (grid->item(r, column)->checkState() == Qt::Checked);
  return checks;
}

// Members are constructed in declaration order and destroyed in reverse, so dialog_ goes first
// while the creator and dictionary it points to still exist.
class CreateTableDlgTest : public testing::Test {
protected:
  CreateTableDlgTest() : factory_(SqliteKind()) {
    // The body runs after every member is built; db_ is only set here, and the logon below happens
    // after factory_ already exists.
    db_ = dir_.File("shop.db");
    // The schema gathers awkward cases: a blank in "First Name", a dot in "orders.order", "a b"
    // and a_b that clean to the same name, a default holding a quote, one plain and one unique
    // index, and a single row.
    test::MakePlainDb(db_,
                      "create table customers(id integer primary key autoincrement, \"First Name\" text not null, "
                      "\"orders.order\" integer default 'it''s', \"a b\" real, a_b blob);"
                      "create index ix_name on customers(\"First Name\");"
                      "create unique index ux_ab on customers(\"a b\");"
                      "insert into customers(\"First Name\") values ('Ann');");
    EXPECT_TRUE(factory_.Logon().LogonFromParams({"sqlite_database=" + db_}));
    // The creator sends its statements through the factory's executor, so anything it runs reaches
    // the database logged on above.
    creator_ = TDBObjectFactory::NewTableCreator("Sqlite");
    creator_->SetExecutor(&factory_.SqlExecutor());
    dialog_.SetTableCreator(creator_.get());
    dialog_.SetDictionary(&factory_.Dictionary());
  }

  test::TLogonUser user_;
  test::TTempDir dir_;
  std::string db_;
  TDBObjectFactory factory_;
  std::unique_ptr<TTableCreator> creator_;
  TCreateTableDlg dialog_;
};

TEST_F(CreateTableDlgTest, ControlsCarryTheirNamesCaptionsAndChoices) {
  EXPECT_EQ(dialog_.windowTitle(), "Create Table");
  for (const char* name : {"lblSchema", "cbbSchema", "edtTableName", "cbbFieldTypeMode", "pcTable", "tsColumns",
                           "tsIndexes", "grdColumns", "grdIndexes", "btnInsertColumn", "btnDeleteColumn",
                           "btnInsertIndex", "btnDeleteIndex", "OKBtn", "CancelBtn", "btnChangeView", "pnlDesign",
                           "pnlSql", "synSql"})
    EXPECT_NE(dialog_.findChild<QWidget*>(name), nullptr) << name;
  // The labels name their fields.
  EXPECT_EQ(dialog_.findChild<QLabel*>("lblTableName")->buddy(), dialog_.findChild<QLineEdit*>("edtTableName"));
  // The buddies let each label's mnemonic move focus to its field.
  EXPECT_EQ(dialog_.findChild<QLabel*>("lblFieldTypeMode")->buddy(), dialog_.findChild<QComboBox*>("cbbFieldTypeMode"));
  EXPECT_TRUE(dialog_.findChild<QPushButton*>("OKBtn")->isDefault());

  // Each header keeps its visible caption as text and the column's name under Qt::UserRole.
  QStringList titles;
  QStringList names;
  for (int c = 0; c < dialog_.ColumnsGrid()->columnCount(); ++c) {
    titles << dialog_.ColumnsGrid()->horizontalHeaderItem(c)->text();
    names << dialog_.ColumnsGrid()->horizontalHeaderItem(c)->data(Qt::UserRole).toString();
  }
  EXPECT_EQ(titles, QStringList({"Field Name", "Data Type", "Default", "Not Null", "Primary Key", "Auto Increment"}));
  EXPECT_EQ(names, QStringList({"clmFieldName", "clmDataType", "clmDefaultValue", "clmNotNull", "clmPK", "clmAutoInc"}));
  titles.clear();
  for (int c = 0; c < dialog_.IndexesGrid()->columnCount(); ++c)
    titles << dialog_.IndexesGrid()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(titles, QStringList({"Index Name", "Columns", "Index Type"}));

  auto* modes = dialog_.findChild<QComboBox*>("cbbFieldTypeMode");
  QStringList modeTexts;
  for (int i = 0; i < modes->count(); ++i) modeTexts << modes->itemText(i);
  // Only the schema combo is hidden for SQLite; the auto-increment column and the indexes tab stay
  // available.
  EXPECT_EQ(modeTexts, QStringList({"Auto Detect", "nvarchar(255)", "clob"}));
  // SQLite: no schema choice, every grid column and the indexes tab.
  EXPECT_TRUE(dialog_.findChild<QComboBox*>("cbbSchema")->isHidden());
  EXPECT_FALSE(dialog_.ColumnsGrid()->isColumnHidden(C::clmAutoInc));
  auto* tabs = dialog_.findChild<QTabWidget*>("pcTable");
  EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(dialog_.findChild<QWidget*>("tsIndexes"))));
  // The cleaned name.
  dialog_.SetTableName(" [order lines] ");
  // Surrounding blanks and the brackets are dropped and the inner blank becomes an underscore: "
  // [order lines] " gives "order_lines".
  EXPECT_EQ(dialog_.TableName(), "order_lines");
}

TEST_F(CreateTableDlgTest, RowsAreInsertedAfterTheSelectedOneAndDeletedWhenSelected) {
  TPrompts prompts;
  QTableWidget* grid = dialog_.ColumnsGrid();
  // Deleting from an empty grid returns quietly, without a prompt.
  dialog_.btnDeleteColumnClick();
  EXPECT_TRUE(prompts.Seen.empty());
  AddColumn(dialog_, "a", "INTEGER");
  AddColumn(dialog_, "c", "INTEGER");
  // With row 0 selected, the next row lands after "a": a, c becomes a, b, c.
  grid->setCurrentCell(0, 0);
  AddColumn(dialog_, "b", "");
  EXPECT_EQ(ColumnTexts(grid, C::clmFieldName), QStringList({"a", "b", "c"}));
  // A new row starts with the default type.
  grid->setCurrentCell(2, 0);
  dialog_.btnInsertColumnClick();
  EXPECT_EQ(ColumnTexts(grid, C::clmDataType), QStringList({"INTEGER", "", "INTEGER", "NVARCHAR(255)"}));
  // With no current cell and no selection, the new row goes to the top: "", a, b, c, "".
  grid->setCurrentCell(-1, -1);
  grid->clearSelection();
  dialog_.btnInsertColumnClick();
  EXPECT_EQ(ColumnTexts(grid, C::clmFieldName), QStringList({"", "a", "b", "c", ""}));
  grid->setCurrentCell(-1, -1);
  grid->clearSelection();
  // Rows exist but none is selected, so deleting asks the user to pick one instead.
  dialog_.btnDeleteColumnClick();
  EXPECT_EQ(prompts.LastMessage(), "Please select the column you want to delete.");
  // Deleting the selected row 2 removes "b".
  grid->setCurrentCell(2, 0);
  dialog_.btnDeleteColumnClick();
  EXPECT_EQ(ColumnTexts(grid, C::clmFieldName), QStringList({"", "a", "c", ""}));
  AddIndex(dialog_, "ix", "a", false);
  dialog_.IndexesGrid()->setCurrentCell(-1, -1);
  dialog_.IndexesGrid()->clearSelection();
  dialog_.btnDeleteIndexClick();
  EXPECT_EQ(prompts.LastMessage(), "Please select the index you want to delete.");
}

// Clearing Not Null also clears Primary Key and Auto Increment, which both require it; the
// coupling works in one direction only.
TEST_F(CreateTableDlgTest, UntickingNotNullUnticksKeyAndAutoIncrement) {
  AddColumn(dialog_, "id", "INTEGER", true, true, true);
  QTableWidget* grid = dialog_.ColumnsGrid();
  grid->item(0, C::clmNotNull)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Checks(grid, C::clmPK), QList<bool>({false}));
  EXPECT_EQ(Checks(grid, C::clmAutoInc), QList<bool>({false}));
  // Ticking it again ticks nothing else.
  grid->item(0, C::clmNotNull)->setCheckState(Qt::Checked);
  EXPECT_EQ(Checks(grid, C::clmPK), QList<bool>({false}));
}

TEST_F(CreateTableDlgTest, ValidationStopsAtTheFirstRefusalWithItsCell) {
  // Each case names its check, fills a fresh dialog, and gives the expected prompt and the cell
  // that must be current afterwards; -1 means no cell, and onIndexes picks the indexes grid.
  struct TCase {
    const char* name;
    std::function<void(TCreateTableDlg&)> fill;
    QString message;
    int row;
    int column;
    bool onIndexes = false;
  };
  // Case order follows the dialog's check order; each case satisfies every earlier check, so only
  // its own check can fail.
  const std::vector<TCase> cases = {
      {"no table name", [](TCreateTableDlg&) {}, "Please enter a table name.", -1, -1},
      {"a blank in the table name",
       [](TCreateTableDlg& d) { d.findChild<QLineEdit*>("edtTableName")->setText("my table"); },
       "Table Name can not contain char \"    \".", -1, -1},
      {"no column", [](TCreateTableDlg&) {}, "There are no fields; please add one.", -1, -1},
      {"no field name", [](TCreateTableDlg& d) { AddColumn(d, " ", "INTEGER"); }, "Please enter the field name of row 1.",
       0, C::clmFieldName},
      {"a dot in a field name",
       [](TCreateTableDlg& d) {
         AddColumn(d, "a", "INTEGER");
         AddColumn(d, "b.c", "INTEGER");
       },
       "Field Name can not contain char \" .  \". Row: 2", 1, C::clmFieldName},
      {"no type", [](TCreateTableDlg& d) { AddColumn(d, "a", ""); }, "Please select the data type of row 1.", 0,
       C::clmDataType},
      {"a type that is none", [](TCreateTableDlg& d) { AddColumn(d, "a", "INTEGER); drop table customers; --"); },
       "Data Type \"INTEGER); drop table customers; --\" is not a column type, Row: 1", 0, C::clmDataType},
      {"a key of large objects", [](TCreateTableDlg& d) { AddColumn(d, "a", "BLOB", true, true); },
       "can not set primary key to data type BLOB", 0, C::clmPK},
      {"a column twice",
       [](TCreateTableDlg& d) {
         AddColumn(d, "a", "INTEGER");
         AddColumn(d, "b", "INTEGER");
         // Names are compared after trimming, so " a " repeats "a"; the message reports rows 1 and
         // 3, and row index 2 becomes current.
         AddColumn(d, " a ", "TEXT");
       },
       "Duplicate column name \"a\" at row 1 and row 3", 2, C::clmFieldName},
      {"no index name",
       [](TCreateTableDlg& d) {
         AddColumn(d, "a", "INTEGER");
         AddIndex(d, "", "a", false);
       },
       "Please enter the index name of row 1.", 0, C::clmIndexName, true},
      {"a blank in an index name",
       [](TCreateTableDlg& d) {
         AddColumn(d, "a", "INTEGER");
         AddIndex(d, "ix a", "a", false);
       },
       "Index Name can not contain char \"    \". Row: 1", 0, C::clmIndexName, true},
      {"no index columns",
       [](TCreateTableDlg& d) {
         AddColumn(d, "a", "INTEGER");
         AddIndex(d, "ix", " ", false);
       },
       "Please enter the columns of row 1.", 0, C::clmColumns, true},
      {"an index twice",
       [](TCreateTableDlg& d) {
         AddColumn(d, "a", "INTEGER");
         AddIndex(d, "ix", "a", false);
         AddIndex(d, "ix", "a", true);
       },
       "Duplicate index name \"ix\" at row 1 and row 2", 1, C::clmIndexName, true},
  };
  for (const TCase& c : cases) {
    // A new dialog per case keeps rows from earlier cases from carrying over; only the creator is
    // set, since validation does not need the dictionary.
    TCreateTableDlg dialog;
    dialog.SetTableCreator(creator_.get());
    // Every case but the first gets the name "t" so that the table-name checks pass.
    if (std::string(c.name) != "no table name") dialog.findChild<QLineEdit*>("edtTableName")->setText("t");
    c.fill(dialog);
    TPrompts prompts;
    EXPECT_FALSE(dialog.Validate()) << c.name;
    EXPECT_EQ(prompts.LastMessage(), c.message) << c.name;
    // When a cell is named, the dialog must make it current and bring forward the tab holding its
    // grid, which is the grid's parent widget.
    if (c.row >= 0) {
      QTableWidget* grid = c.onIndexes ? dialog.IndexesGrid() : dialog.ColumnsGrid();
      EXPECT_EQ(grid->currentRow(), c.row) << c.name;
      EXPECT_EQ(grid->currentColumn(), c.column) << c.name;
      auto* tabs = dialog.findChild<QTabWidget*>("pcTable");
      EXPECT_EQ(tabs->currentWidget(), grid->parentWidget()) << c.name;
    }
  }
  // The refused key box is unticked.
  TCreateTableDlg dialog;
  dialog.SetTableCreator(creator_.get());
  dialog.findChild<QLineEdit*>("edtTableName")->setText("t");
  AddColumn(dialog, "a", "blob", true, true);
  TPrompts prompts;
  EXPECT_FALSE(dialog.Validate());
  // The message echoes the type exactly as typed, here in lower case.
  EXPECT_EQ(prompts.LastMessage(), "can not set primary key to data type blob");
  EXPECT_EQ(Checks(dialog.ColumnsGrid(), C::clmPK), QList<bool>({false}));
  // With the refused box unticked, the same rows now pass validation.
  EXPECT_TRUE(dialog.Validate());
}

TEST_F(CreateTableDlgTest, AStructureIsShownWithCleanedUniqueNames) {
  // An empty schema is passed, since SQLite has no schema choice.
  std::unique_ptr<TTableInfo> info = factory_.Dictionary().GetTableInfo("", "customers");
  dialog_.SetReadOnly(true);
  dialog_.LoadTableInfo(*info);
  EXPECT_EQ(dialog_.windowTitle(), "View Table Structure");
  EXPECT_EQ(dialog_.TableName(), "customers");
  QTableWidget* grid = dialog_.ColumnsGrid();
  // Names are cleaned on load: "First Name" becomes First_Name, "orders.order" keeps the part
  // after the dot, and "a b" clashes with a_b, so the later column becomes a_b_001.
  EXPECT_EQ(ColumnTexts(grid, C::clmFieldName), QStringList({"id", "First_Name", "order", "a_b", "a_b_001"}));
  EXPECT_EQ(ColumnTexts(grid, C::clmDataType), QStringList({"integer", "text", "integer", "real", "blob"}));
  // The stored default 'it''s' is shown without its quotes, as it's.
  EXPECT_EQ(ColumnTexts(grid, C::clmDefaultValue), QStringList({"", "", "it's", "", ""}));
  EXPECT_EQ(Checks(grid, C::clmNotNull), QList<bool>({false, true, false, false, false}));
  EXPECT_EQ(Checks(grid, C::clmPK), QList<bool>({true, false, false, false, false}));
  EXPECT_EQ(Checks(grid, C::clmAutoInc), QList<bool>({true, false, false, false, false}));
  EXPECT_EQ(ColumnTexts(dialog_.IndexesGrid(), C::clmIndexName), QStringList({"ix_name", "ux_ab"}));
  // Index columns keep the database's own names, not the cleaned field names.
  EXPECT_EQ(ColumnTexts(dialog_.IndexesGrid(), C::clmColumns), QStringList({"First Name", "a b"}));
  EXPECT_EQ(ColumnTexts(dialog_.IndexesGrid(), C::clmIndexType), QStringList({"NON_UNIQUE", "UNIQUE"}));
  // Read-only mode hides all four row buttons, and the title changes to "View Table Structure".
  for (const char* name : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
    EXPECT_TRUE(dialog_.findChild<QToolButton*>(name)->isHidden()) << name;

  // The field type choice sets every type, "Auto Detect" brings the loaded
  // ones back.
  auto* modes = dialog_.findChild<QComboBox*>("cbbFieldTypeMode");
  EXPECT_EQ(modes->currentText(), "Auto Detect");
  // The handler is called directly because the test changes the combo in code.
  modes->setCurrentIndex(modes->findText("clob"));
  dialog_.cbbFieldTypeModeChange();
  EXPECT_EQ(ColumnTexts(grid, C::clmDataType), QStringList({"clob", "clob", "clob", "clob", "clob"}));
  modes->setCurrentIndex(modes->findText("Auto Detect"));
  dialog_.cbbFieldTypeModeChange();
  // "Auto Detect" restores the types as loaded, so the dialog keeps them apart from the grid.
  EXPECT_EQ(ColumnTexts(grid, C::clmDataType), QStringList({"integer", "text", "integer", "real", "blob"}));

  // "View SQL" shows what would make the table.
  dialog_.pmiViewSQLClick();
  EXPECT_TRUE(dialog_.SqlShown());
  EXPECT_EQ(dialog_.findChild<QToolButton*>("btnChangeView")->text(), "View SQL");
  // Each index name gets "_" plus the table name appended, and the key column is written "not
  // null" with PRIMARY KEY AUTOINCREMENT.
  EXPECT_EQ(dialog_.SqlShownText().toStdString(),
            "create table [customers] (\n"
            "[id] integer not null  PRIMARY KEY AUTOINCREMENT,\n"
            "[First_Name] text not null ,\n"
            "[order] integer DEFAULT 'it''s' ,\n"
            "[a_b] real,\n"
            "[a_b_001] blob\n"
            ")\n"
            "create index [ix_name_customers] on [customers] ([First Name])\n"
            "create unique index [ux_ab_customers] on [customers] ([a b])\n");
  dialog_.pmiViewFormClick();
  EXPECT_FALSE(dialog_.SqlShown());
  EXPECT_EQ(dialog_.findChild<QToolButton*>("btnChangeView")->text(), "View Form");
  // OK only closes.
  dialog_.OKBtnClick();
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_.Created());
}

TEST_F(CreateTableDlgTest, ATableMadeInTheDialogIsCreatedAsThePreviewShowed) {
  // The dialog is reached the way a user reaches it: through the object view's menu on the main
  // form.
  TMainForm main(&factory_);
  main.ObjectView().SetFactory(&factory_);
  QString preview;
  QString reported;
  std::unique_ptr<QTimer> messageWatch;
  // The watcher runs when the dialog appears, fills it and presses OK, so trigger() below returns
  // after the whole exchange.
  auto watch = test::WhenDialogShown("CreateTableDlg", [&](QWidget* shown) {
    auto* dialog = static_cast<TCreateTableDlg*>(shown);
    EXPECT_EQ(dialog->windowTitle(), "Create Table");
    EXPECT_EQ(dialog->ColumnsGrid()->rowCount(), 0);
    dialog->findChild<QLineEdit*>("edtTableName")->setText("people");
    AddColumn(*dialog, "id", "INTEGER", true, true, true);
    AddColumn(*dialog, "name", "NVARCHAR(255)", false, false, false, "x");
    AddColumn(*dialog, "mail", "TEXT");
    AddIndex(*dialog, "ux_mail", "mail", true);
    AddIndex(*dialog, "ix_name", "name", false);
    dialog->pmiViewSQLClick();
    preview = dialog->SqlShownText();
    dialog->pmiViewFormClick();
    // The message form appears during the OK click, so its watcher must be installed first; it is
    // kept in messageWatch, outside the lambda, so it outlives the lambda's run.
    messageWatch = test::WhenDialogShown("SqlMessageForm", [&](QWidget* message) {
      auto* form = static_cast<TSqlMessageForm*>(message);
      EXPECT_EQ(form->windowTitle(), "Sql Message");
      EXPECT_EQ(form->Message(), "Table created.");
      reported = form->Sql();
      form->findChild<QPushButton*>("btnClose")->click();
    });
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  main.ObjectView().MenuItem(1)->trigger();
  EXPECT_EQ(preview.toStdString(),
            "create table [people] (\n"
            "[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT,\n"
            "[name] NVARCHAR(255) DEFAULT 'x' ,\n"
            "[mail] TEXT not null \n"
            ")\n"
            "create unique index [ux_mail_people] on [people] ([mail])\n"
            "create index [ix_name_people] on [people] ([name])\n");
  // The reported SQL equals the preview, so the preview shows the statements that actually ran.
  EXPECT_EQ(reported, preview);
  // What the database holds.
  EXPECT_EQ(Rows(db_, "select name, type, \"notnull\", dflt_value, pk from pragma_table_info('people')"),
            QStringList({"id|INTEGER|1|NULL|1", "name|NVARCHAR(255)|0|'x'|0", "mail|TEXT|1|NULL|0"}));
  EXPECT_EQ(Rows(db_, "select name, \"unique\" from pragma_index_list('people') order by name"),
            QStringList({"ix_name_people|0", "ux_mail_people|1"}));
  // The tree shows the new table.
  QStringList tables;
  // The tree is refreshed after creation and lists the new table beside customers.
  for (int i = 0; i < main.ObjectView().TablesNode()->childCount(); ++i)
    tables << main.ObjectView().TablesNode()->child(i)->text(0);
  EXPECT_EQ(tables, QStringList({"customers", "people"}));
}

TEST_F(CreateTableDlgTest, ViewSqlOfATypeThatIsNoneSaysSoAndStaysOnTheForm) {
  TPrompts prompts;
  test::TErrorCapture errors;
  dialog_.findChild<QLineEdit*>("edtTableName")->setText("t");
  // The type closes the column early and adds a statement; the preview must refuse it as a type.
  AddColumn(dialog_, "a", "INT); drop table customers; --");
  dialog_.findChild<QToolButton*>("btnChangeView")->click();
  EXPECT_FALSE(dialog_.SqlShown());
  // The refusal is a prompt naming the column, not an error, and the view stays on the form.
  EXPECT_TRUE(errors.Messages.empty());
  EXPECT_EQ(prompts.LastMessage(), "Data Type \"INT); drop table customers; --\" is not a column type, column a.");
  // Corrected, the statements show.
  dialog_.ColumnsGrid()->item(0, C::clmDataType)->setText("INT");
  dialog_.findChild<QToolButton*>("btnChangeView")->click();
  EXPECT_TRUE(dialog_.SqlShown());
  // Once the type is corrected, the same button shows the statements, and a second click goes back
  // to the form.
  EXPECT_EQ(dialog_.SqlShownText().toStdString(), "create table [t] (\n[a] INT\n)\n");
  dialog_.findChild<QToolButton*>("btnChangeView")->click();
  EXPECT_FALSE(dialog_.SqlShown());
}

TEST_F(CreateTableDlgTest, AFailingCreationKeepsTheDialogOpenWithItsContents) {
  test::TErrorCapture errors;
  // customers already exists in the fixture's database, so the create statement fails.
  dialog_.findChild<QLineEdit*>("edtTableName")->setText("customers");
  AddColumn(dialog_, "a", "TEXT");
  // The dialog is shown so that isVisible can prove OK left it open.
  dialog_.show();
  dialog_.OKBtnClick();
  ASSERT_EQ(errors.Messages.size(), 1u);
  // The failure is reported once, and the grid keeps its rows for another try.
  EXPECT_EQ(errors.Messages[0], "table [customers] already exists");
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_FALSE(dialog_.Created());
  EXPECT_EQ(ColumnTexts(dialog_.ColumnsGrid(), C::clmFieldName), QStringList({"a"}));
}

TEST_F(CreateTableDlgTest, ViewTableStructFromTheTree) {
  TMainForm main(&factory_);
  main.ObjectView().SetFactory(&factory_);
  auto* tree = main.findChild<QTreeWidget*>("tvDB");
  // The first child of the tables node is customers, the table the structure dialog loads.
  tree->setCurrentItem(main.ObjectView().TablesNode()->child(0));
  QStringList names;
  bool readOnly = false;
  auto watch = test::WhenDialogShown("CreateTableDlg", [&](QWidget* shown) {
    auto* dialog = static_cast<TCreateTableDlg*>(shown);
    names = ColumnTexts(dialog->ColumnsGrid(), C::clmFieldName);
    readOnly = dialog->ReadOnly();
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  // The watcher records the names and read-only state, then closes the dialog with OK.
  main.ObjectView().MenuItem(3)->trigger();
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(names, QStringList({"id", "First_Name", "order", "a_b", "a_b_001"}));
  // The same dialog serves the next table.
  EXPECT_EQ(&main.ObjectView().TableStructDialog(), &main.ObjectView().TableStructDialog());
}

}  // namespace
}  // namespace qb
