/*
 * Tests the main window: its menus and tool bar, which actions are enabled before and after a
 * logon, the object tree and its commands, the tab pager of child windows, recent SQL files,
 * session files and the export actions. Most tests build a TMainForm on a SQLite factory and log
 * on through the dialog with a WhenModal callback. They then drive tree items, actions and the
 * pager directly, and check widgets and the prompts caught by TPrompts. The session and export
 * tests run inside RunInApp with the UI classes registered. They log the source factory on from
 * parameters and answer each wizard page as it is shown, through WhenDialogShown callbacks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "base/Log.h"
#include "ui/ErrorReportForm.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "session/ConvertTypeOptions.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DBObjectView.h"
#include "ui/FormManager.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SqlMruList.h"
#include "ui/SqliteLogonForm.h"
#include "ui/TabRenameDlg.h"
#include "ui/DataConvertView.h"
#include "ui/UIClasses.h"
#include "ui/WizardDlg.h"

namespace qb {
namespace {

using test::App;
using test::ProcessEvents;
using test::TPrompts;

// Drops every "&" so that menu and button captions compare without their access-key markers.
QString Plain(const QString& caption) { return QString(caption).remove('&'); }

// Captions of a menu's items in order, with separators left out and "&" removed.
QStringList Captions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) captions << Plain(action->text());
  return captions;
}

// A null node gives an empty list, so a missing folder compares as having no children.
QStringList Children(const QTreeWidgetItem* node) {
  QStringList names;
  for (int i = 0; node && i < node->childCount(); ++i) names << node->child(i)->text(0);
  return names;
}

// The example database of these tests: two tables (one with an
// auto-increment key, so that "sqlite_sequence" exists), a table whose name
// needs quoting, and a view.
void MakeShopDb(const std::string& path) {
  test::MakePlainDb(path,
                    "create table customers(id integer primary key autoincrement, name text);"
                    "insert into customers(name) values ('Ann');"
                    "create table \"order lines\"(id integer, qty integer);"
                    "create view big_customers as select * from customers;");
}

// Logs the window on through its logon dialog, with the file and password
// typed; a dialog that stays open (failed connect) is closed.
void LogonThroughDialog(TMainForm& form, const std::string& file, const std::string& password = "") {
  // The callback runs while form.Logon shows the logon dialog modally; it types the file and
  // password and clicks Connect.
  test::WhenModal([&form, file, password] {
    auto* logonForm = dynamic_cast<TSqliteLogonForm*>(form.Facade().Factory()->Logon().LogonForm());
    ASSERT_NE(logonForm, nullptr);
    TSqliteLogonDialog* dialog = logonForm->Dialog();
    dialog->edtSqliteFile->setText(QString::fromStdString(file));
    dialog->edtPassword->setText(QString::fromStdString(password));
    dialog->btnConnect->click();
    if (dialog->isVisible()) dialog->reject();
  });
  form.Logon();
}

class MainFormTest : public testing::Test {
protected:
  MainFormTest() : user_() {
    // Sets up the application and registers the SQLite classes before any form or factory is made
    // by name.
    App();
    RegisterSqliteDBClasses();
  }
  test::TLogonUser user_;
  test::TTempDir dir_;
};

TEST_F(MainFormTest, MenusToolBarAndPopupsHoldTheirItemsInOrder) {
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  EXPECT_EQ(form.windowTitle(), "Quillbarrow");
  QStringList menus;
  for (QAction* action : form.menuBar()->actions()) menus << Plain(action->text());
  EXPECT_EQ(menus, QStringList({"File", "Database", "Tools", "Window", "Help"}));

  const struct {
    const char* menu;
    QStringList items;
  } cases[] = {
      {"mnuFile",
       {"Export Table To File", "Export Query To File", "Export Tables To Files", "Export Similar Tables To File",
        "SQL Query", "Open SQL File", "Recent SQL Files", "Open Session", "Exit"}},
      {"mnuOpenSession",
       {"Export Table To File Session", "Export Query To File Session", "Export Tables To Files Session",
        "Export Similar Tables To File Session"}},
      {"mnuDatabase", {"Logon", "Logoff", "Database Information"}},
      {"mnuTools", {"Create Shell Script", "Scheduled Tasks"}},
      {"mnuWindow", {"Arrange", "Cascade", "Close", "Minimize All", "Tile Horizontally", "Tile Vertically"}},
      {"mnuHelp",
       {"Content", "Show Log", "Open Exception File", "Homepage", "Support Email", "Check Update",
        "About Quillbarrow"}},
      {"pmExport",
       {"Export Table To File", "Export Tables To Files", "Export Query To File", "Export Similar Tables To File"}},
      {"pmSession",
       {"Export Table To File Session", "Export Tables To Files Session", "Export Query To File Session",
        "Export Similar Tables To File Session"}},
      {"pmTree",
       {"Export Table To File", "Export Tables To Files", "Export Query To File", "Export Similar Tables To File"}},
  };
  // Each menu is found by its object name, and its captions must match the list exactly and in
  // order.
  for (const auto& c : cases) {
    const QMenu* menu = form.findChild<QMenu*>(c.menu);
    ASSERT_NE(menu, nullptr) << c.menu;
    EXPECT_EQ(Captions(menu), c.items) << c.menu;
  }

  // Tool bar buttons with their hints and menus.
  const struct {
    const char* button;
    const char* hint;
    const char* menu;
  } buttons[] = {{"btnLogon", "Logon", nullptr},        {"btnLogoff", "Logoff", nullptr},
                 {"btnExport", "Export", "pmExport"},   {"btnSessions", "Open Session", "pmSession"},
                 {"btnQuery", "SQL Query", "pmSql"},    {"btnTaskList", "Select Task", nullptr}};
  // Each tool button must have the given tooltip and, where one is named, a dropdown menu with
  // that object name.
  for (const auto& b : buttons) {
    const auto* button = form.findChild<QToolButton*>(b.button);
    ASSERT_NE(button, nullptr) << b.button;
    EXPECT_EQ(button->toolTip(), b.hint) << b.button;
    if (b.menu) {
      ASSERT_NE(button->menu(), nullptr) << b.button;
      EXPECT_EQ(button->menu()->objectName(), b.menu);
    }
  }
  // Qt defines the two modes: InstantPopup opens the export menu on any click, while
  // MenuButtonPopup lets the query button act on a click and show its menu from the arrow.
  EXPECT_EQ(form.findChild<QToolButton*>("btnExport")->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(form.findChild<QToolButton*>("btnQuery")->popupMode(), QToolButton::MenuButtonPopup);
  // These objects are looked up as plain QObjects, so only their names are checked, not their
  // types.
  for (const char* name : {"tlbMain", "pnlBg", "pnlSchema", "lblSchema", "cbbSchema", "tvDB", "pgcChild",
                           "dlgOpenForm", "pmSql"})
    EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(form.findChild<QLabel*>("lblSchema")->buddy(), form.findChild<QComboBox*>("cbbSchema"));
}

TEST_F(MainFormTest, BeforeLogonOnlyLogonAndTheAlwaysActionsAreEnabled) {
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  // Before a logon the export, session, query and batch actions are disabled; only Logon and Exit
  // are enabled.
  for (const char* name : {"actLogoff", "actTableToFile", "actQueryToFile", "actTablesToFile", "actTablesToFiles",
                           "actTableToFileSession", "actQueryToFileSession", "actTablesToFileSession",
                           "actTablesToFilesSession", "actQuery", "actOpenSql", "actCreateBatchFile"})
    EXPECT_FALSE(form.findChild<QAction*>(name)->isEnabled()) << name;
  EXPECT_TRUE(form.findChild<QAction*>("actLogon")->isEnabled());
  EXPECT_TRUE(form.findChild<QAction*>("actExit")->isEnabled());
  for (const char* name : {"btnExport", "btnSessions", "btnTaskList"})
    EXPECT_FALSE(form.findChild<QToolButton*>(name)->isEnabled()) << name;
  EXPECT_FALSE(form.findChild<QMenu*>("mnuOpenSession")->isEnabled());
  EXPECT_FALSE(form.findChild<QComboBox*>("cbbSchema")->isEnabled());
  // With no logon the tree is empty, and with no child windows the tab bar stays hidden.
  EXPECT_EQ(form.findChild<QTreeWidget*>("tvDB")->topLevelItemCount(), 0);
  EXPECT_TRUE(form.findChild<QTabBar*>("pgcChild")->isHidden());
}

TEST_F(MainFormTest, LogonFillsTheTreeAndLogoffEmptiesIt) {
  const std::string db = dir_.File("shop.db");
  MakeShopDb(db);
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  TPrompts prompts;
  LogonThroughDialog(form, db);
  ASSERT_TRUE(factory.Connected()) << prompts.LastMessage().toStdString();
  EXPECT_TRUE(form.LoggedOn());
  // After the logon the title ends in the database path, and the tree's root item shows the same
  // path.
  EXPECT_EQ(form.windowTitle().toStdString(), "Quillbarrow -- " + db);

  const TDBObjectView& view = form.ObjectView();
  ASSERT_NE(view.RootNode(), nullptr);
  EXPECT_EQ(view.RootNode()->text(0).toStdString(), db);
  EXPECT_TRUE(view.RootNode()->isExpanded());
  // The root holds the Tables and Views folders, and the table whose name has a blank appears as
  // it is.
  EXPECT_EQ(Children(view.RootNode()), QStringList({"Tables", "Views"}));
  EXPECT_EQ(Children(view.TablesNode()), QStringList({"customers", "order lines"}));
  EXPECT_EQ(Children(view.ViewsNode()), QStringList({"big_customers"}));
  // Five different icons: database, tables, views, table, view.
  std::vector<QImage> icons;
  // Each icon is drawn at 16 by 16 into an image, so that icons compare by their pixels. The loops
  // check every pair, ten pairs for five icons, and none may be empty.
  for (const QTreeWidgetItem* node : {view.RootNode(), view.TablesNode(), view.ViewsNode(),
                                      view.TablesNode()->child(0), view.ViewsNode()->child(0)})
    icons.push_back(node->icon(0).pixmap(16, 16).toImage());
  for (std::size_t i = 0; i < icons.size(); ++i) {
    EXPECT_FALSE(icons[i].isNull()) << i;
    for (std::size_t j = i + 1; j < icons.size(); ++j) EXPECT_NE(icons[i], icons[j]) << i << " " << j;
  }
  // SQLite has no schemas.
  EXPECT_TRUE(form.findChild<QWidget*>("pnlSchema")->isHidden());

  // After the logon the table, query and batch actions are enabled, and Logon is disabled.
  for (const char* name : {"actLogoff", "actTableToFile", "actQueryToFile", "actTablesToFile", "actTablesToFiles",
                           "actTableToFileSession", "actQuery", "actOpenSql", "actCreateBatchFile"})
    EXPECT_TRUE(form.findChild<QAction*>(name)->isEnabled()) << name;
  EXPECT_FALSE(form.findChild<QAction*>("actLogon")->isEnabled());
  EXPECT_TRUE(form.findChild<QToolButton*>("btnExport")->isEnabled());
  EXPECT_TRUE(form.findChild<QMenu*>("mnuOpenSession")->isEnabled());
  const QMenu* tree = form.findChild<QMenu*>("pmTree");
  // The first five items of the tree menu. Their order gives the indexes used with MenuItem: 2 is
  // Drop Table, 3 is View Table Structure and 4 is View Table Data.
  EXPECT_EQ(Captions(tree).mid(0, 5),
            QStringList({"Refresh", "Create Table", "Drop Table", "View Table Structure", "View Table Data"}));

  // The connect was saved as a recent database.
  EXPECT_EQ(factory.Logon().LogonOption().SavedLogonNames(), std::vector<std::string>{db});

  // Two SQL windows are opened so that the logoff has children to close.
  form.FormManager().OpenSqlWindow();
  form.FormManager().OpenSqlWindow();
  ASSERT_EQ(form.FormManager().ChildCount(), 2);

  form.Logoff();
  // Events are processed so that anything posted during the logoff is handled before the checks.
  ProcessEvents();
  EXPECT_FALSE(factory.Connected());
  EXPECT_EQ(form.windowTitle(), "Quillbarrow -- Not Logged On");
  EXPECT_EQ(form.findChild<QTreeWidget*>("tvDB")->topLevelItemCount(), 0);
  EXPECT_EQ(form.FormManager().ChildCount(), 0);
  EXPECT_TRUE(form.findChild<QTabBar*>("pgcChild")->isHidden());
  EXPECT_TRUE(form.findChild<QAction*>("actLogon")->isEnabled());
  EXPECT_FALSE(form.findChild<QAction*>("actQuery")->isEnabled());
  // MenuItem(0), Refresh, is disabled once the logoff has emptied the tree.
  EXPECT_FALSE(form.ObjectView().MenuItem(0)->isEnabled());
}

TEST_F(MainFormTest, EncryptedDatabaseConnectsWithItsPassword) {
  const std::string db = dir_.File("secret.db");
  test::MakeCipherDb(db, "s3cret pass", test::kSchemeFixtures[0].Settings,
                     "create table payroll(id integer, amount real); create view v_pay as select * from payroll;");
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  TPrompts prompts;

  // A wrong password leaves the form logged off, with a message that ends in the file name. The
  // right password on the same form then connects and fills the tree.
  LogonThroughDialog(form, db, "wrong");
  EXPECT_FALSE(factory.Connected());
  EXPECT_FALSE(form.LoggedOn());
  ASSERT_FALSE(prompts.Messages().empty());
  EXPECT_TRUE(prompts.LastMessage().endsWith(QString::fromStdString("  Sqlite file: " + db)))
      << prompts.LastMessage().toStdString();

  LogonThroughDialog(form, db, "s3cret pass");
  ASSERT_TRUE(factory.Connected()) << prompts.LastMessage().toStdString();
  EXPECT_EQ(Children(form.ObjectView().TablesNode()), QStringList({"payroll"}));
  EXPECT_EQ(Children(form.ObjectView().ViewsNode()), QStringList({"v_pay"}));
}

TEST_F(MainFormTest, TreeCommandsNeedTheRightSelection) {
  const std::string db = dir_.File("shop.db");
  MakeShopDb(db);
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  TPrompts prompts;
  LogonThroughDialog(form, db);
  ASSERT_TRUE(factory.Connected());
  TDBObjectView& view = form.ObjectView();
  auto* tree = form.findChild<QTreeWidget*>("tvDB");

  // The root is selected: no table, no view.
  tree->setCurrentItem(view.RootNode());
  // With the root selected, Drop Table and View Table Structure are disabled. Calling the view's
  // methods directly still refuses them with a message.
  EXPECT_FALSE(view.MenuItem(2)->isEnabled());
  EXPECT_FALSE(view.MenuItem(3)->isEnabled());
  view.DropTable();
  EXPECT_EQ(prompts.LastMessage(), "Please select a table.");
  view.ViewTableStruct();
  EXPECT_EQ(prompts.LastMessage(), "Please select a table.");
  // View Table Data stays enabled on the root but refuses when triggered, and no window opens.
  EXPECT_TRUE(view.MenuItem(4)->isEnabled());
  view.MenuItem(4)->trigger();
  EXPECT_EQ(prompts.LastMessage(), "Please select a table or view.");
  EXPECT_EQ(form.FormManager().ChildCount(), 0);

  // A view: its data, but no drop.
  tree->setCurrentItem(view.ViewsNode()->child(0));
  // For a view, SelectedObject gives its name while SelectedTable stays empty, so Drop Table is
  // disabled.
  EXPECT_EQ(view.SelectedObject(), "big_customers");
  EXPECT_EQ(view.SelectedTable(), "");
  EXPECT_FALSE(view.MenuItem(2)->isEnabled());
  // Activating a view opens one SQL window holding the dictionary's select-all SQL; its tab shows
  // that SQL after a leading blank.
  emit tree->itemActivated(view.ViewsNode()->child(0), 0);
  ASSERT_EQ(form.FormManager().ChildCount(), 1);
  const QString sql = QString::fromStdString(factory.Dictionary().SelectAllSql("", "big_customers"));
  EXPECT_EQ(form.findChild<QTabBar*>("pgcChild")->tabText(0), " " + sql);
  QMdiSubWindow* child = form.FormManager().Pager().ChildAt(0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->widget()->findChild<QPlainTextEdit*>("edtSql")->toPlainText(), sql);

  // A table with a blank in its name: selected, the dictionary follows.
  tree->setCurrentItem(view.TablesNode()->child(1));
  // The second table is the one whose name has a blank. Selecting it sets the dictionary's current
  // object and enables Drop Table and View Table Structure.
  EXPECT_EQ(view.SelectedTable(), "order lines");
  EXPECT_EQ(factory.Dictionary().CurrentObject, "order lines");
  EXPECT_TRUE(view.MenuItem(2)->isEnabled());
  EXPECT_TRUE(view.MenuItem(3)->isEnabled());
}

TEST_F(MainFormTest, DropTableAsksAndDropsOnlyOnOk) {
  const std::string db = dir_.File("shop.db");
  MakeShopDb(db);
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  TPrompts prompts;
  LogonThroughDialog(form, db);
  ASSERT_TRUE(factory.Connected());
  TDBObjectView& view = form.ObjectView();
  auto* tree = form.findChild<QTreeWidget*>("tvDB");

  tree->setCurrentItem(view.TablesNode()->child(1));
  // With Confirm false the question is asked and refused, so the table stays in the tree.
  prompts.Confirm = false;
  view.MenuItem(2)->trigger();
  ASSERT_FALSE(prompts.Seen.empty());
  EXPECT_EQ(prompts.Seen.back().Type, TPromptRequest::ptConfirm);
  EXPECT_EQ(prompts.Seen.back().Text, "Drop table order lines?");
  EXPECT_EQ(Children(view.TablesNode()), QStringList({"customers", "order lines"}));

  // The table is selected again before the second trigger, so the drop is asked for the same
  // table.
  tree->setCurrentItem(view.TablesNode()->child(1));
  prompts.Confirm = true;
  view.MenuItem(2)->trigger();
  EXPECT_EQ(Children(view.TablesNode()), QStringList({"customers"}));
  // Gone from the file itself, as another connection sees it.
  TUniConnection check;
  // A separate connection checks the file itself: counting rows of sqlite_master with that name
  // gives "0" once the table is dropped.
  check.SetDatabase(db);
  check.Connect();
  TUniQuery query(&check);
  query.SetSQL("select count(*) from sqlite_master where name = 'order lines'");
  query.Open();
  EXPECT_EQ(query.AsText(0), "0");
}

class TabsTest : public MainFormTest {
protected:
  // factory_ is declared before form_, so it is built first and already exists when the form gets
  // its address.
  TabsTest() : factory_("Sqlite"), form_(&factory_) {}
  // The tab bar is found by name on each call.
  QTabBar* Tabs() { return form_.findChild<QTabBar*>("pgcChild"); }
  void OpenThree() {
    // ViewSql opens each query in a child window of its own without a logon. The three tabs are
    // then " select 1", " select 2" and " select 3", each with a leading blank.
    for (const char* sql : {"select 1", "select 2", "select 3"}) form_.FormManager().ViewSql(sql);
    ASSERT_EQ(form_.FormManager().ChildCount(), 3);
    EXPECT_FALSE(Tabs()->isHidden());
  }
  // The title of the active MDI child, or an empty string when none is active.
  QString ActiveCaption() {
    QMdiSubWindow* active = form_.findChild<QMdiArea*>("mdiClient")->activeSubWindow();
    return active ? active->windowTitle() : QString();
  }
  TDBObjectFactory factory_;
  TMainForm form_;
};

// Closing the first tab activates the last one; closing tab 1 activates tab 0, the one before it;
// closing tab 2 activates tab 1. In each case the tab bar and the MDI area agree on the active
// window.
TEST_F(TabsTest, ClosingATabActivatesTheOneBeforeOrTheLast) {
  const struct {
    int close;
    const char* active;
    QStringList left;
  } cases[] = {
      {0, " select 3", {" select 2", " select 3"}},
      {1, " select 1", {" select 1", " select 3"}},
      {2, " select 2", {" select 1", " select 2"}},
  };
  for (const auto& c : cases) {
    OpenThree();
    form_.FormManager().Pager().CloseTab(c.close);
    ProcessEvents();
    ASSERT_EQ(Tabs()->count(), 2) << c.close;
    EXPECT_EQ(Tabs()->tabText(Tabs()->currentIndex()), c.active) << c.close;
    EXPECT_EQ(ActiveCaption(), c.active) << c.close;
    EXPECT_EQ(QStringList({Tabs()->tabText(0), Tabs()->tabText(1)}), c.left) << c.close;
    // Closing all children empties and hides the tab bar, so the next case starts from none.
    form_.FormManager().CloseAllChildren();
    ProcessEvents();
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_TRUE(Tabs()->isHidden());
  }
}

TEST_F(TabsTest, SelectingATabBringsItsWindowToTheFront) {
  OpenThree();
  // The link works in both directions: choosing a tab activates its window, and activating a child
  // through the manager moves the current tab.
  Tabs()->setCurrentIndex(0);
  EXPECT_EQ(ActiveCaption(), " select 1");
  form_.FormManager().SetActiveChild(1);
  EXPECT_EQ(Tabs()->currentIndex(), 1);
  EXPECT_EQ(ActiveCaption(), " select 2");
}

TEST_F(TabsTest, RenameTakesANameThatIsNotBlank) {
  OpenThree();
  // Blanks only with OK keep the old name, and Cancel keeps it too. A name typed with OK is taken
  // with its trailing blank, and the window title changes with the tab.
  const struct {
    QString typed;
    bool ok;
    QString expected;
  } cases[] = {
      {"   ", true, " select 2"},
      {"Sales figures ", false, " select 2"},
      {"Sales figures ", true, "Sales figures "},
  };
  for (const auto& c : cases) {
    // Each callback also checks that the dialog starts with tab 1's current name, both in the
    // label and in the edit field.
    test::WhenModal([this, &c] {
      TTabRenameDlg* dialog = form_.FormManager().Pager().RenameDialog();
      EXPECT_EQ(dialog->findChild<QLabel*>("lblCurrentName")->text(), Tabs()->tabText(1));
      EXPECT_EQ(dialog->NewName(), Tabs()->tabText(1));
      dialog->findChild<QLineEdit*>("edtNewName")->setText(c.typed);
      if (c.ok)
        dialog->accept();
      else
        dialog->reject();
    });
    form_.FormManager().Pager().RenameTab(1);
    EXPECT_EQ(Tabs()->tabText(1), c.expected) << c.typed.toStdString();
    EXPECT_EQ(form_.FormManager().Pager().ChildAt(1)->windowTitle(), c.expected);
  }
}

TEST_F(TabsTest, RecentSqlFilesOpenInTabsAndStayInTheMenu) {
  // The "&" in the file name checks that names are shown as they are.
  const std::string file = dir_.File("R&D report.sql");
  test::WriteFile(file, "select *\nfrom customers;\n");
  form_.FormManager().OpenSqlFile(QString::fromStdString(file));
  ASSERT_EQ(Tabs()->count(), 1);
  // The tab shows the file name with its "&" unchanged and a leading blank.
  EXPECT_EQ(Tabs()->tabText(0), " R&D report.sql");
  EXPECT_EQ(form_.FormManager().Pager().ChildAt(0)->widget()->findChild<QPlainTextEdit*>("edtSql")->toPlainText(),
            "select *\nfrom customers;\n");
  EXPECT_EQ(form_.SqlFiles().Files(), std::vector<std::string>{file});

  // The menu shows the name as it is, with a hot key of its own.
  const QMenu* menu = form_.findChild<QMenu*>("pmSql");
  ASSERT_EQ(menu->actions().size(), 1);
  // In the menu the "&" is doubled so that it is not read as an access key, and "&1 " gives the
  // entry its own number key. Triggering the entry opens the file in a second tab.
  EXPECT_EQ(menu->actions()[0]->text(), "&1 " + QString::fromStdString(file).replace("&", "&&"));
  menu->actions()[0]->trigger();
  EXPECT_EQ(Tabs()->count(), 2);

  // A new window reads the same list from the store.
  TMainForm other(&factory_);
  const QMenu* otherMenu = other.findChild<QMenu*>("pmSql");
  ASSERT_EQ(otherMenu->actions().size(), 1);
  // The action's data holds the raw path, without the doubling done for the caption.
  EXPECT_EQ(otherMenu->actions()[0]->data().toString().toStdString(), file);
}

TEST_F(TabsTest, TheTabMenuClosesTheTabItWasOpenedOn) {
  OpenThree();
  TMDIPager& pager = form_.FormManager().Pager();
  // Opening the tab menu on tab 0 first makes that tab current. After the menu is closed, its
  // close action still closes that tab, leaving tabs 2 and 3.
  pager.PopupTabMenu(0, QPoint(0, 0));
  EXPECT_EQ(Tabs()->currentIndex(), 0);
  EXPECT_EQ(ActiveCaption(), " select 1");
  pager.TabMenu()->close();
  pager.TabMenu()->findChild<QAction*>("miTabClose")->trigger();
  ProcessEvents();
  EXPECT_EQ(QStringList({Tabs()->tabText(0), Tabs()->tabText(1)}), QStringList({" select 2", " select 3"}));
}

TEST_F(TabsTest, TheWindowMenuListsTheChildWindows) {
  QMenu* menu = form_.findChild<QMenu*>("mnuWindow");
  // aboutToShow is emitted by hand so that the menu rebuilds its list of windows; with no
  // children, Cascade is disabled.
  emit menu->aboutToShow();
  EXPECT_FALSE(form_.findChild<QAction*>("actWindowCascade")->isEnabled());
  OpenThree();
  emit menu->aboutToShow();
  EXPECT_TRUE(form_.findChild<QAction*>("actWindowCascade")->isEnabled());
  const QStringList items = Captions(menu);
  // Six fixed items plus one item for each of the three windows make nine.
  ASSERT_EQ(items.size(), 9) << items.join('|').toStdString();
  EXPECT_EQ(items.mid(6), QStringList({"1 select 1", "2 select 2", "3 select 3"}));
  // The third action from the end is the first window's item, so triggering it makes tab 0
  // current.
  menu->actions().at(menu->actions().size() - 3)->trigger();
  EXPECT_EQ(Tabs()->currentIndex(), 0);
  EXPECT_EQ(ActiveCaption(), " select 1");
  // Shown again, the list is not doubled.
  emit menu->aboutToShow();
  EXPECT_EQ(Captions(menu).size(), 9);
}

TEST_F(MainFormTest, SessionFilesOpenAsTheActionsKind) {
  const std::string xmlSet = dir_.File("xml.ula");
  // Session files are written as INI text, each holding a kind, a source, a destination and the
  // chosen table or tables.
  test::WriteFile(xmlSet, "[Unload]\nConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=XmlSet\nSelectedItems=customers\n");
  const std::string csvTables = dir_.File("csv.uls");
  test::WriteFile(csvTables, "[Unload]\nConvertType=TableSetToSelectFile\nSourceType=TableSet\nDestType=Csv\nSelectedItems=customers\n");
  const std::string json = dir_.File("one.uld");
  test::WriteFile(json, "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Json\nSourceTable=customers\n");
  const std::string db = dir_.File("shop.db");
  MakeShopDb(db);
  test::RunInApp([&] {
    RegisterUIClasses();
    TPrompts prompts;
    // Plain messages are silenced for the run, and the previous handler is restored at the end.
    const TPlainMessageHandler previousMessages = SetPlainMessageHandler([](const QString&) {});
    TMainForm form;
    // Sessions are read on a connected database.
    ASSERT_TRUE(SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + db}));
    const struct {
      std::string kind;
      std::string file;
      std::string source;
      // The same file opens differently by kind: as TableSetToSelectFileSet its destination
      // becomes CsvSet, and as TableSetToSelectFile it stays Csv.
      std::string dest;
    } cases[] = {
        {"TableSetToSelectFileSet", xmlSet, "TableSet", "XmlSet"},
        {"TableSetToSelectFileSet", csvTables, "TableSet", "CsvSet"},
        {"TableSetToSelectFile", csvTables, "TableSet", "Csv"},
        {"TableToSelectFile", json, "Table", "Json"},
    };
    // The wizard of the kind opens on its summary page; closing it ends the
    // call.
    std::vector<std::string> shown;
    for (const auto& c : cases) {
      // Each session's wizard opens on its summary page; the callback records the title and
      // cancels, and the call then returns.
      auto watch = test::WhenDialogShown("SimpleSummaryDlg", [&shown](QWidget* page) {
        shown.push_back(page->windowTitle().toStdString());
        page->findChild<QPushButton*>("btnCancel")->click();
      });
      const std::unique_ptr<TConvertTypeOptions> kind = form.OpenSessionFile(c.kind, QString::fromStdString(c.file));
      EXPECT_EQ(kind->ConvertType, c.kind);
      EXPECT_EQ(kind->SourceType, c.source) << c.file;
      EXPECT_EQ(kind->DestType, c.dest) << c.file;
    }
    // One "Summary" title for each of the four cases.
    EXPECT_EQ(shown, std::vector<std::string>(std::size(cases), "Summary"));
    // A file that is gone raises an error that names it.
    try {
      form.OpenSessionFile("TableToSelectFile", QString::fromStdString(dir_.File("missing.uld")));
      ADD_FAILURE() << "no error for a missing file";
    } catch (const std::exception& error) {
      // The error names the missing file in full.
      EXPECT_EQ(error.what(), "File " + dir_.File("missing.uld") + " not exists.");
    }

    // The session action: the chooser with the kind's filter, then the file
    // in the wizard of its kind, on the summary page.
    form.findChild<QAction*>("actTablesToFilesSession")->setEnabled(true);
    // The queued name answers the file chooser that the session action opens.
    prompts.Files.push_back(QString::fromStdString(xmlSet));
    std::string destPage;
    auto watch = test::WhenDialogShown("SimpleSummaryDlg", [&destPage](QWidget* page) {
      // Back from the summary, the modal page then active is recorded and cancelled; for a session
      // of tables to files this is the map page.
      page->findChild<QPushButton*>("btnBack")->click();
      destPage = "(no page)";
      if (QWidget* now = QApplication::activeModalWidget()) {
        destPage = now->objectName().toStdString();
        now->findChild<QPushButton*>("btnCancel")->click();
      }
    });
    // It starts in the folder the save window puts sessions in.
    std::filesystem::create_directories(SessionsFolder().toStdString());
    form.findChild<QAction*>("actTablesToFilesSession")->trigger();
    // The chooser's request is the last one recorded, with the filter and suffix of that kind and
    // the folder for sessions.
    const TPromptRequest& chooser = prompts.Seen.back();
    EXPECT_EQ(chooser.Type, TPromptRequest::ptOpenFile);
    EXPECT_EQ(chooser.Filter, "Export All Tables Session File (*.ula)");
    EXPECT_EQ(chooser.DefaultSuffix, "ula");
    EXPECT_EQ(chooser.Folder, SessionsFolder());
    // Back from the summary of a tables-to-files session: its map page.
    EXPECT_EQ(destPage, "ItemMapDlg");
    // Restores the message handler that was replaced at the start of this run.
    SetPlainMessageHandler(previousMessages);
  });
}

// Each export action asks the format, then runs the wizard of its kind in
// that format; closing the format dialog starts nothing.
TEST_F(MainFormTest, ExportActionsAskTheFormatThenRunTheWizardOfTheirKind) {
  const std::string db = dir_.File("shop.db");
  MakeShopDb(db);
  test::RunInApp([&] {
    RegisterUIClasses();
    TPrompts prompts;
    const TPlainMessageHandler previousMessages = SetPlainMessageHandler([](const QString&) {});
    TMainForm form;
    ASSERT_TRUE(SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + db}));
    // The actions are enabled by hand, because their state after a parameter logon is not under
    // test here.
    for (const char* name : {"actTableToFile", "actQueryToFile", "actTablesToFile", "actTablesToFiles"})
      form.findChild<QAction*>(name)->setEnabled(true);
    const struct {
      const char* action;
      const char* format;
      std::string pages;
    } cases[] = {
        {"actTableToFile", "Excel", "OpenTableDlg SaveExcelDlg"},
        {"actQueryToFile", "JSON", "OpenQueryDlg SaveJsonDlg"},
        {"actTablesToFile", "XML", "SelectSourceDBSchemaDlg SaveXmlDlg"},
        {"actTablesToFiles", "SQL", "SelectSourceDBSchemaDlg SaveSqlSetDlg"},
        {"actTablesToFiles", "Html", "SelectSourceDBSchemaDlg SaveFileSetDlg"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.action);
      const QString format = c.format;
      // The format dialog picks the case's format and goes on with Next.
      auto chooseFormat = test::WhenDialogShown("SelectDestFileTypeDlg", [format](QWidget* dialog) {
        static_cast<TSelectDestFileTypeDlg*>(dialog)->ChooseItem(format);
        dialog->findChild<QPushButton*>("btnNext")->click();
      });
      std::string pages;
      // The first page; Next goes to the destination page, which is closed.
      auto walk = test::WhenDialogShown(QString(c.pages.c_str()).section(' ', 0, 0), [&pages](QWidget* page) {
        // The watcher fires on the first page named in the case. It records its name and fills in
        // a table or query if the page has that field. It then clicks Next, records the modal page
        // that is then active as the destination, and cancels it.
        pages = page->objectName().toStdString();
        if (auto* table = page->findChild<QComboBox*>("cbbSourceTable")) table->setCurrentText("customers");
        if (auto* query = page->findChild<QPlainTextEdit*>("edtSql")) query->setPlainText("select * from customers");
        page->findChild<QPushButton*>("btnNext")->click();
        QWidget* next = QApplication::activeModalWidget();
        pages += " " + (next ? next->objectName().toStdString() : std::string("(none)"));
        if (next) next->findChild<QPushButton*>("btnCancel")->click();
      });
      // The action runs all of its pages modally, so the recorded names are complete when it
      // returns.
      form.findChild<QAction*>(c.action)->trigger();
      EXPECT_EQ(pages, c.pages);
    }
    // The format dialog closed without OK: no wizard.
    bool wizardShown = false;
    // Closing the format dialog without Next must show no first page at all.
    auto cancel = test::WhenDialogShown("SelectDestFileTypeDlg", [](QWidget* dialog) { dialog->close(); });
    auto anyPage = test::WhenDialogShown("OpenTableDlg", [&wizardShown](QWidget* page) {
      wizardShown = true;
      page->close();
    });
    form.findChild<QAction*>("actTableToFile")->trigger();
    ProcessEvents();
    EXPECT_FALSE(wizardShown);
    SetPlainMessageHandler(previousMessages);
  });
}

TEST_F(MainFormTest, ShowingTheWindowLogsOnAndShowsTheStartDialogOnce) {
  const std::string db = dir_.File("shop.db");
  MakeShopDb(db);
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  form.SetLogonOnShow(false);
  TPrompts prompts;
  bool startShown = false;
  // This callback does not reject the dialog; the successful connect closes it by itself.
  test::WhenModal([&form, db] {
    auto* logonForm = dynamic_cast<TSqliteLogonForm*>(form.Facade().Factory()->Logon().LogonForm());
    ASSERT_NE(logonForm, nullptr);
    logonForm->Dialog()->edtSqliteFile->setText(QString::fromStdString(db));
    logonForm->Dialog()->btnConnect->click();
  });
  // The start dialog follows the logon.
  auto watch = test::WhenDialogShown("StartTaskDlg", [&startShown](QWidget* dialog) {
    startShown = true;
    dialog->close();
  });
  // AfterShow runs the logon dialog and then the start dialog, which the watcher closes.
  form.AfterShow();
  EXPECT_TRUE(factory.Connected());
  EXPECT_TRUE(startShown);
  EXPECT_TRUE(form.DialogFactory().StartDialogShown());

  // Once in a run: a second time shows nothing.
  bool shownAgain = false;
  auto watchAgain = test::WhenDialogShown("StartTaskDlg", [&shownAgain](QWidget* dialog) {
    shownAgain = true;
    dialog->close();
  });
  // The start dialog is shown at most once in a run, so a second call shows nothing.
  form.DialogFactory().ShowStartDialogOnce();
  ProcessEvents();
  EXPECT_FALSE(shownAgain);
}

}  // namespace
}  // namespace qb
