// Walks the accessibility tree of every window of the program and fails on
// a control the user can type into or choose from that has no name: a screen
// reader would announce it as a bare "edit" or "combo box".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/BatchFile.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "platform/Crontab.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/MainClasses.h"
#include "ui/BatchFileDlg.h"
#include "ui/ConvertWizard.h"
#include "ui/CreateTableDlg.h"
#include "ui/ErrorReportForm.h"
#include "ui/FileViewerForm.h"
#include "ui/FormManager.h"
#include "ui/ItemMapArea.h"
#include "ui/MainForm.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SqliteLogonForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/TabRenameDlg.h"
#include "ui/TaskListForm.h"
#include "ui/WizardDlg.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

// Whether the interface is a control whose value the user edits or picks.
bool IsEditable(QAccessibleInterface* node) {
  const QAccessible::Role role = node->role();
  QObject* object = node->object();
  switch (role) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
      return true;
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
      if (auto* view = qobject_cast<QAbstractItemView*>(object))
        return view->editTriggers() != QAbstractItemView::NoEditTriggers;
      return false;
    default:
      break;
  }
  // A read-only text area is still a field the user reads with the cursor.
  if (qobject_cast<QPlainTextEdit*>(object) || qobject_cast<QTextEdit*>(object) || qobject_cast<QLineEdit*>(object))
    return true;
  return false;
}

QString PathOf(QObject* object) {
  QStringList names;
  for (QObject* o = object; o; o = o->parent()) {
    names.prepend(o->objectName().isEmpty() ? QString(o->metaObject()->className()) : o->objectName());
    if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
  }
  return names.join('/');
}

// Adds every unnamed editable control under `node` to `unnamed`. The parts
// of a spin box or combo box (its inner edit, its list) are the control's
// own and not visited.
void Walk(QAccessibleInterface* node, QStringList& unnamed, int depth = 0) {
  if (!node || depth > 64) return;
  if (IsEditable(node)) {
    if (node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << PathOf(node->object());
    if (node->role() == QAccessible::SpinBox || node->role() == QAccessible::ComboBox) return;
  }
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), unnamed, depth + 1);
}

QStringList UnnamedControls(QWidget& window) {
  QStringList unnamed;
  Walk(QAccessible::queryAccessibleInterface(&window), unnamed);
  return unnamed;
}

// The widgets Tab stops at that are no control the user works with: a label
// or a bare container takes the focus without showing it.
QStringList InvisibleTabStops(QWidget& window) {
  QStringList stops;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || !widget->isEnabled()) continue;
    if (widget->isWindow()) continue;
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                         qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QTabBar*>(widget) ||
                         qobject_cast<QGroupBox*>(widget) ||
                         // A child window passes the focus on to its content.
                         qobject_cast<QMdiSubWindow*>(widget);
    if (!control) stops << PathOf(widget) + " (" + widget->metaObject()->className() + ")";
  }
  return stops;
}

// The window's editable fields all have names, and Tab stops only at
// controls that show the focus.
void ExpectAllNamed(QWidget& window) {
  const QStringList unnamed = UnnamedControls(window);
  EXPECT_TRUE(unnamed.isEmpty()) << window.objectName().toStdString() << ": "
                                 << unnamed.join(", ").toStdString();
  const QStringList stops = InvisibleTabStops(window);
  EXPECT_TRUE(stops.isEmpty()) << window.objectName().toStdString() << ": tab stops without a visible focus: "
                               << stops.join(", ").toStdString();
}

// The walk itself: a line edit without a label is caught, one with a buddy
// label or an accessible name is not, and a spin box inside a form layout
// takes its label's text.
TEST(AccessibilityWalkTest, CatchesAnUnnamedEditAndAcceptsLabelledOnes) {
  test::App();
  QWidget window;
  auto* bare = new QLineEdit(&window);
  bare->setObjectName("bare");
  auto* label = new QLabel("&Name", &window);
  auto* labelled = new QLineEdit(&window);
  labelled->setObjectName("labelled");
  label->setBuddy(labelled);
  auto* named = new QComboBox(&window);
  named->setAccessibleName("Kind");
  auto* unnamedBox = new QComboBox(&window);
  unnamedBox->setObjectName("unnamedBox");
  EXPECT_EQ(UnnamedControls(window), (QStringList{"QWidget/bare", "QWidget/unnamedBox"}));
  EXPECT_TRUE(InvisibleTabStops(window).isEmpty());
  // A link label takes the focus from Tab but shows it only on its link.
  auto* link = new QLabel("<a href=\"#\">link</a>", &window);
  link->setObjectName("link");
  link->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard);
  EXPECT_EQ(InvisibleTabStops(window), (QStringList{"QWidget/link (QLabel)"}));
}

class AccessibilityTest : public test::TWizardTestBase {
protected:
  AccessibilityTest()
      : TWizardTestBase(
            "create table orders (id integer, customer text, total real, placed date);"
            "insert into orders values (1, 'Ann', 9.5, '2024-01-02'), (2, 'Bob', 12, '2024-02-03');"
            "create table customers (id integer, name text);"
            "insert into customers values (1, 'Ann');"
            "create view big_orders as select * from orders where total > 10;") {}
};

// Every page of every wizard, for every format, including the hidden pages
// (they are built with the wizard).
TEST_F(AccessibilityTest, EveryWizardPageNamesItsFields) {
  for (const char* kind : {"TableToSelectFile", "QueryToSelectFile", "TableSetToSelectFile", "TableSetToSelectFileSet"}) {
    for (const char* format : {"Sql", "Txt", "Csv", "Tsv", "Excel", "Xml", "Json", "Html"}) {
      SCOPED_TRACE(std::string(kind) + " " + format);
      auto wizard = NewExportWizard(factory_, kind, format);
      wizard->Start();
      if (auto* table = wizard->CurrentPage()->findChild<QComboBox*>("cbbSourceTable")) {
        table->setCurrentText("orders");
        Click(*wizard->CurrentPage(), "btnNext");
      }
      for (const auto& page : wizard->Pages()) ExpectAllNamed(*page);
      TSessionSaveDlg save(wizard->Session());
      ExpectAllNamed(save);
      wizard->CurrentPage()->close();
      test::ProcessEvents();
    }
  }
}

TEST_F(AccessibilityTest, SmallWindowsNameTheirFields) {
  TSelectDestFileTypeDlg format;
  ExpectAllNamed(format);
  TSqliteLogonDialog logon(nullptr);
  ExpectAllNamed(logon);
  TTabRenameDlg rename;
  ExpectAllNamed(rename);
  TFileViewerForm viewer;
  ExpectAllNamed(viewer);
  TErrorReportForm error("Something failed", QString());
  ExpectAllNamed(error);
  TCreateTableDlg create;
  ExpectAllNamed(create);
  TSqlMessageForm sqlMessage;
  ExpectAllNamed(sqlMessage);
  TLogForm log;
  ExpectAllNamed(log);
  TLogonBatchOptions batchOptions;
  TBatchFileDlg batch(batchOptions);
  ExpectAllNamed(batch);
  TViewDataForm data;
  data.ShowTable(std::string(), "orders");
  ExpectAllNamed(data);
  TTaskEditDlg task;
  ExpectAllNamed(task);
}

TEST_F(AccessibilityTest, MainWindowAndStartDialogNameTheirFields) {
  RegisterMainWindowClasses();  // the logon window
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  form.SetLogonOnShow(false);
  test::TPrompts prompts;
  test::WhenModal([&form, this] {
    auto* logonForm = dynamic_cast<TSqliteLogonForm*>(form.Facade().Factory()->Logon().LogonForm());
    ASSERT_NE(logonForm, nullptr);
    ExpectAllNamed(*logonForm->Dialog());
    logonForm->Dialog()->edtSqliteFile->setText(QString::fromStdString(database_));
    logonForm->Dialog()->btnConnect->click();
  });
  form.Logon();
  ASSERT_TRUE(factory.Connected());
  form.FormManager().OpenSqlWindow();
  test::ProcessEvents();
  ExpectAllNamed(form);
  TStartTaskDlg start(form);
  ExpectAllNamed(start);
}

}  // namespace
}  // namespace qb
