/*
 * Opens the main window's tabbed child windows and the log window beside them. TMDIFormManager
 * passes child bookkeeping to its pager and wraps window creation so that a failure is logged and
 * reported rather than raised. TConvertFormManager adds the task list and a single reused log
 * dialog. TDBConvertFormManager builds SQL windows tied to the factory and the recent-file list,
 * and adds them through AddChild.
 */
#include "ui/FormManager.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QVBoxLayout>

#include "base/Log.h"
#include "platform/Error.h"
#include "ui/MDIPager.h"
#include "ui/Prompts.h"
#include "ui/SqlForm.h"
#include "ui/SqlMruList.h"
#include "ui/TaskListForm.h"

namespace qb {

// ---------------------------------------------------------- TMDIFormManager

TMDIFormManager::TMDIFormManager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area)
    : mainWindow_(mainWindow), pager_(new TMDIPager(mainWindow, tabs, area)) {}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::SetActiveChild(int index) { pager_->SetActiveChild(index); }
int TMDIFormManager::ChildCount() const { return pager_->ChildCount(); }
void TMDIFormManager::CloseAllChildren() { pager_->CloseAllChildren(); }

QMdiSubWindow* TMDIFormManager::AddChild(const std::function<QWidget*()>& create, const QString& caption) {
  try {
    // The create call runs inside the try, so an exception from building the form, as well as from
    // adding it, is logged, shown and turned into nullptr.
    return pager_->AddChild(create(), caption);
  } catch (const std::exception& error) {
    TLog::GetGlobalLogger().Error(std::string("Form create error: ") + error.what());
    ShowMessage(mainWindow_,
                "Form create error: " + QString::fromStdString(error.what()) +
                    "\nPlease report this error to the support of Quillbarrow, with the file exception.log.",
                TMessageKind::mkError, "System Error");
    return nullptr;
  }
}

// ------------------------------------------------------------------ TLogForm

TLogForm::TLogForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogForm");
  setWindowTitle("Log");
  resize(640, 420);
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName("memLog");
  memLog_->setReadOnly(true);
  memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memLog_->setAccessibleName("Log");
  memLog_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memLog_);
}

void TLogForm::RefreshLog() {
  // Windows line ends in the log are turned into plain line feeds.
  memLog_->setPlainText(QString::fromStdString(TDebugHelper::GetLog()).replace("\r\n", "\n"));
  // The cursor moves to the end so the newest entries are in view.
  memLog_->moveCursor(QTextCursor::End);
}

void TLogForm::showEvent(QShowEvent* event) {
  // The log is reloaded each time the dialog is shown.
  RefreshLog();
  QDialog::showEvent(event);
}

// ------------------------------------------------------- TConvertFormManager

void TConvertFormManager::ShowTaskList() { qb::ShowTaskList(MainWindow()); }

void TConvertFormManager::ShowLog() {
  // logForm_ is a QPointer, so it becomes null after the dialog is destroyed, and a new dialog is
  // then created.
  if (!logForm_) logForm_ = new TLogForm(MainWindow());
  // Calling show() on a visible dialog sends no show event, so a visible dialog is refreshed here;
  // a hidden one is refreshed in showEvent.
  if (logForm_->isVisible()) logForm_->RefreshLog();
  logForm_->show();
  logForm_->raise();
  logForm_->activateWindow();
}

// ----------------------------------------------------- TDBConvertFormManager

TDBConvertFormManager::TDBConvertFormManager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area,
                                             TSqlMruList& sqlFiles, TDBObjectFactory* factory)
    : TConvertFormManager(mainWindow, tabs, area), sqlFiles_(sqlFiles), factory_(factory) {}

TSqlForm* TDBConvertFormManager::NewSqlForm() const {
  auto* form = new TSqlForm;
  form->SetFactory(factory_);
  form->SetSqlFiles(&sqlFiles_);
  return form;
}

QMdiSubWindow* TDBConvertFormManager::OpenSqlWindow() {
  return AddChild([this] { return NewSqlForm(); }, " Query");
}

QMdiSubWindow* TDBConvertFormManager::OpenSqlFile(const QString& fileName) {
  // The file is loaded before AddChild is called, so a load error is raised from this method and
  // the unique_ptr frees the form. The file is recorded as recent only after it loads.
  std::unique_ptr<TSqlForm> form(NewSqlForm());
  form->LoadFile(fileName);
  sqlFiles_.AddFile(fileName.toStdString());
  // AddChild calls the lambda while form still exists, and the release hands the form over to the
  // pager.
  return AddChild([&form] { return form.release(); }, " " + QFileInfo(fileName).fileName());
}

QMdiSubWindow* TDBConvertFormManager::ViewSql(const QString& sql) {
  TSqlForm* form = nullptr;
  QMdiSubWindow* child = AddChild(
      [this, &sql, &form] {
        // The form is captured as it is created so that it can be run once the window is in place.
        form = NewSqlForm();
        form->SetSqlText(sql);
        return form;
      },
      " " + sql);
  // The query runs only when AddChild returned a window; the form pointer is checked as well.
  if (child && form) RunGuarded([form] { form->Run(); });
  return child;
}

}  // namespace qb
