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

#include "app/Log.h"
#include "platform/Error.h"
#include "ui/MDIPager.h"
#include "ui/Prompts.h"
#include "ui/SqlMruList.h"
#include "ui/SyntaxHighlighters.h"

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
  memLog_->setPlainText(QString::fromStdString(TDebugHelper::GetLog()).replace("\r\n", "\n"));
  memLog_->moveCursor(QTextCursor::End);
}

void TLogForm::showEvent(QShowEvent* event) {
  RefreshLog();
  QDialog::showEvent(event);
}

// ------------------------------------------------------- TConvertFormManager

void TConvertFormManager::ShowTaskList() { ShowNotBuiltYet(MainWindow(), "Scheduled Tasks"); }

void TConvertFormManager::ShowLog() {
  if (!logForm_) logForm_ = new TLogForm(MainWindow());
  if (logForm_->isVisible()) logForm_->RefreshLog();
  logForm_->show();
  logForm_->raise();
  logForm_->activateWindow();
}

// ------------------------------------------------------- TSqlPlaceholderForm

TSqlPlaceholderForm::TSqlPlaceholderForm(QWidget* parent) : QWidget(parent) {
  setObjectName("SqlForm");
  lblNotice_ = new QLabel(
      "The SQL query window is not built yet in this version of Quillbarrow: this tab shows the SQL text only.", this);
  lblNotice_->setObjectName("lblNotice");
  lblNotice_->setWordWrap(true);
  edtSql_ = new QPlainTextEdit(this);
  edtSql_->setObjectName("edtSql");
  edtSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edtSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtSql_->setAccessibleName("SQL text");
  new TSqlHighlighter(edtSql_->document());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lblNotice_);
  layout->addWidget(edtSql_, 1);
  setFocusProxy(edtSql_);
}

void TSqlPlaceholderForm::SetSql(const QString& sql) { edtSql_->setPlainText(sql); }
QString TSqlPlaceholderForm::Sql() const { return edtSql_->toPlainText(); }

void TSqlPlaceholderForm::LoadFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception("Cannot open file " + fileName.toStdString() + ": " + file.errorString().toStdString());
  SetSql(QString::fromUtf8(file.readAll()));
}

// ----------------------------------------------------- TDBConvertFormManager

TDBConvertFormManager::TDBConvertFormManager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area,
                                             TSqlMruList& sqlFiles)
    : TConvertFormManager(mainWindow, tabs, area), sqlFiles_(sqlFiles) {}

QMdiSubWindow* TDBConvertFormManager::OpenSqlWindow() {
  return AddChild([] { return new TSqlPlaceholderForm; }, " Query");
}

QMdiSubWindow* TDBConvertFormManager::OpenSqlFile(const QString& fileName) {
  auto form = std::make_unique<TSqlPlaceholderForm>();
  form->LoadFile(fileName);
  sqlFiles_.AddFile(fileName.toStdString());
  return AddChild([&form] { return form.release(); }, " " + QFileInfo(fileName).fileName());
}

QMdiSubWindow* TDBConvertFormManager::ViewSql(const QString& sql) {
  return AddChild(
      [&sql] {
        auto* form = new TSqlPlaceholderForm;
        form->SetSql(sql);
        return form;
      },
      " " + sql);
}

}  // namespace qb
