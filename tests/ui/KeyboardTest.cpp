// The windows from the keyboard: access keys that lead to their fields and do
// not clash, entries that Enter runs, the tree's folders, the wizard started
// on the table of the tree; and what the pages show next to what they store.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "session/ConvertSession.h"
#include "session/FileDestOptions.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/DBObjectView.h"
#include "ui/ExecuteArea.h"
#include "ui/FormManager.h"
#include "ui/MainForm.h"
#include "ui/SqliteLogonForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

// The access key of a caption: the letter after a single "&", upper case.
QChar AccessKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1].toUpper();
  }
  return {};
}

// The access keys of the page's labels of fields and of its buttons, each
// with the controls that use it; controls hidden by the page do not count.
QMap<QChar, QStringList> AccessKeys(const QWidget& window) {
  QMap<QChar, QStringList> keys;
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->buddy() && !label->isHidden() && !label->buddy()->isHidden())
      keys[AccessKey(label->text())] << label->objectName();
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
    if (!button->isHidden() && !AccessKey(button->text()).isNull())
      keys[AccessKey(button->text())] << button->objectName();
  return keys;
}

class KeyboardTest : public test::TWizardTestBase {
protected:
  KeyboardTest()
      : TWizardTestBase(
            "create table orders (id integer, customer text);"
            "insert into orders values (1, 'Ann');"
            "create table customers (id integer, name text);"
            "insert into customers values (1, 'Ann'), (2, 'Bob');") {}
};

// Every label of a field on every wizard page has an access key, and no two
// controls of a page share one.
TEST_F(KeyboardTest, EveryFieldOfEveryPageHasItsOwnAccessKey) {
  for (const char* kind : {"TableToSelectFile", "QueryToSelectFile", "TableSetToSelectFile", "TableSetToSelectFileSet"}) {
    for (const char* format : {"Sql", "Txt", "Csv", "Excel", "Xml", "Json", "Html"}) {
      SCOPED_TRACE(std::string(kind) + " " + format);
      auto wizard = NewExportWizard(factory_, kind, format);
      wizard->Start();
      for (const auto& page : wizard->Pages()) {
        const QMap<QChar, QStringList> keys = AccessKeys(*page);
        // The page has keys at all (its buttons' at least).
        EXPECT_GE(keys.size(), 2) << page->objectName().toStdString();
        EXPECT_FALSE(keys.contains(QChar())) << page->objectName().toStdString() << ": labels without a key: "
                                             << keys.value(QChar()).join(", ").toStdString();
        for (auto it = keys.begin(); it != keys.end(); ++it)
          if (!it.key().isNull())
            EXPECT_EQ(it.value().size(), 1) << page->objectName().toStdString() << ": &" << QString(it.key()).toStdString()
                                            << " on " << it.value().join(", ").toStdString();
      }
      wizard->CurrentPage()->close();
      test::ProcessEvents();
    }
  }
}

// The encoding list says what its entries mean; the session keeps the plain
// name, and a loaded plain name chooses its entry.
TEST_F(KeyboardTest, EncodingListExplainsItsEntriesAndStoresThePlainName) {
  auto wizard = NewExportWizard(factory_, "TableToSelectFile", "Csv");
  wizard->Start();
  Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText("orders");
  Click(*wizard->CurrentPage(), "btnNext");
  auto& encoding = Get<QComboBox>(wizard->DestPage(), "cbbEncoding");
  QStringList shown;
  for (int i = 0; i < encoding.count(); ++i) shown << encoding.itemText(i);
  EXPECT_EQ(shown, (QStringList{"ANSI (Windows-1252)", "UTF-8", "UTF-8 + BOM (byte-order mark)", "Unicode (UTF-16 LE)"}));
  EXPECT_EQ(encoding.currentText(), "UTF-8");

  const struct {
    const char* shown;
    const char* stored;
  } cases[] = {{"ANSI (Windows-1252)", "ANSI"},
               {"Unicode (UTF-16 LE)", "Unicode"},
               {"UTF-8 + BOM (byte-order mark)", "UTF-8 + BOM"},
               {"UTF-8", "UTF-8"}};
  for (const auto& c : cases) {
    encoding.setCurrentText(c.shown);
    wizard->Configuration().SaveSessionOptions();
    const std::string file = dir_.File(std::string("session ") + c.stored + ".uld");
    wizard->Session().SaveToFile(file);
    EXPECT_EQ(TIniFile(file).ReadString("Unload", "Encoding", "?"), c.stored) << c.shown;
  }
  // Loading chooses the entry of the stored name.
  auto loaded = NewSessionWizard(factory_, "TableToSelectFile", dir_.File("session ANSI.uld"));
  loaded->OpenSession(dir_.File("session ANSI.uld"));
  EXPECT_EQ(Get<QComboBox>(loaded->DestPage(), "cbbEncoding").currentText(), "ANSI (Windows-1252)");
  loaded->CurrentPage()->close();
  wizard->CurrentPage()->close();
  test::ProcessEvents();
}

TEST_F(KeyboardTest, WizardStartsOnTheTableOfTheTree) {
  auto wizard = NewExportWizard(factory_, "TableToSelectFile", "Csv");
  StartOnTable(*wizard, "customers");
  wizard->Start();
  EXPECT_EQ(Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").currentText(), "customers");
  // The rows of the table are shown (orders has one), as after choosing it by hand.
  EXPECT_EQ(Get<QTableWidget>(*wizard->CurrentPage(), "grdData").rowCount(), 2);
  // A name the list does not hold leaves the choice to the user.
  auto other = NewExportWizard(factory_, "TableToSelectFile", "Csv");
  StartOnTable(*other, "gone");
  EXPECT_NE(Get<QComboBox>(*other->Pages().front(), "cbbSourceTable").currentText(), "gone");
  wizard->CurrentPage()->close();
  test::ProcessEvents();
}

TEST(ExecutionOutputTest, InternalPlacesOfAFailureStayOutOfThePage) {
  const struct {
    const char* line;
    bool internal;
  } cases[] = {
      {"ConvertSessionExecutor.Convert GridDataConverter.Execute Exception", true},
      {"ConvertSessionExecutor.Convert GridDataConverter.FinishSharedWriter Exception", true},
      {"Convert Failed", false},
      {"no such column: x", false},
      {"ConvertSessionExecutor.", false},
      {"3 records    Elapsed: 00:00:01", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInternalOutputLine(c.line), c.internal) << c.line;
}

class MainWindowKeysTest : public testing::Test {
protected:
  MainWindowKeysTest() {
    test::App();
    RegisterSqliteDBClasses();
    database_ = dir_.File("shop.db");
    test::MakePlainDb(database_,
                      "create table customers(id integer, name text); create view v as select * from customers;");
  }
  void LogOn(TMainForm& form) {
    test::WhenModal([&form, this] {
      auto* logonForm = dynamic_cast<TSqliteLogonForm*>(form.Facade().Factory()->Logon().LogonForm());
      ASSERT_NE(logonForm, nullptr);
      logonForm->Dialog()->edtSqliteFile->setText(QString::fromStdString(database_));
      logonForm->Dialog()->btnConnect->click();
    });
    form.Logon();
  }
  test::TTempDir dir_;
  std::string database_;
};

// The tables are open after the logon; Enter (or a double click) on a folder
// opens or closes it instead of asking for a table.
TEST_F(MainWindowKeysTest, FoldersOfTheTreeOpenAndCloseWithEnter) {
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  test::TPrompts prompts;
  LogOn(form);
  ASSERT_TRUE(factory.Connected());
  TDBObjectView& view = form.ObjectView();
  auto* tree = form.findChild<QTreeWidget*>("tvDB");
  EXPECT_TRUE(view.TablesNode()->isExpanded());
  EXPECT_FALSE(tree->expandsOnDoubleClick());

  for (QTreeWidgetItem* folder : {view.ViewsNode(), view.TablesNode(), view.RootNode()}) {
    tree->setCurrentItem(folder);
    const bool before = folder->isExpanded();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tree, &enter);
    EXPECT_EQ(folder->isExpanded(), !before) << folder->text(0).toStdString();
    emit tree->itemActivated(folder, 0);
    EXPECT_EQ(folder->isExpanded(), before) << folder->text(0).toStdString();
  }
  EXPECT_TRUE(prompts.Messages().empty()) << prompts.LastMessage().toStdString();
  EXPECT_EQ(form.FormManager().ChildCount(), 0);
}

// Enter on an entry of the start dialog runs the entry; it does not close
// the dialog through its default button first.
TEST_F(MainWindowKeysTest, EnterOnAStartDialogEntryRunsIt) {
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  test::TPrompts prompts;
  for (const char* name : {"lbQuery", "lblSessionAll", "btnTableSessions"}) {
    std::vector<std::string> ran;
    for (QAction* a : form.findChildren<QAction*>()) {
      a->setEnabled(true);
      if (a->objectName().startsWith("act"))
        QObject::connect(a, &QAction::triggered, &form, [&ran, a] { ran.push_back(a->objectName().toStdString()); });
    }
    auto closeFormat = test::WhenDialogShown("SelectDestFileTypeDlg", [](QWidget* format) { format->close(); });
    TStartTaskDlg dialog(form);
    dialog.show();
    auto* entry = dialog.findChild<QAbstractButton*>(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->focusPolicy(), Qt::StrongFocus) << name;
    entry->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(entry, &enter);
    EXPECT_EQ(ran.size(), 1u) << name;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << name;
    for (QAction* a : form.findChildren<QAction*>()) QObject::disconnect(a, &QAction::triggered, &form, nullptr);
  }
}

}  // namespace
}  // namespace qb
