#include "ui/ErrorReportForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/App.h"
#include "base/Log.h"

namespace qb {

TErrorReportForm::TErrorReportForm(const QString& message, const QString& screenshotPath, QWidget* parent)
    : QDialog(parent), message_(message), screenshotPath_(screenshotPath) {
  setObjectName("ErrorReportForm");
  setWindowTitle("Error - Quillbarrow");
  setModal(true);
  resize(520, 320);

  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel("An error occurred:", this);
  layout->addWidget(caption);

  memo_ = new QPlainTextEdit(message, this);
  memo_->setObjectName("memMessage");
  memo_->setReadOnly(true);
  layout->addWidget(memo_);

  includeLog_ = new QCheckBox("Include the debug log", this);
  includeLog_->setObjectName("chkIncludeLog");
  includeLog_->setChecked(true);
  layout->addWidget(includeLog_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("btnCopy");
  QPushButton* save = buttons->addButton("Save...", QDialogButtonBox::ActionRole);
  save->setObjectName("btnSave");
  QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  close->setObjectName("btnClose");
  close->setDefault(true);
  layout->addWidget(buttons);

  connect(copy, &QPushButton::clicked, this, &TErrorReportForm::CopyReport);
  connect(save, &QPushButton::clicked, this, &TErrorReportForm::SaveReport);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TErrorReportForm::ReportText() const {
  QString text = message_;
  if (TApp::Exists()) text += "\r\n\r\n" + QString::fromStdString(TApp::Instance().GetSystemInfo());
  if (!screenshotPath_.isEmpty()) text += "\r\n\r\nScreenshot: " + screenshotPath_;
  if (includeLog_->isChecked()) text += "\r\n\r\n" + QString::fromStdString(TDebugHelper::GetLog());
  return text;
}

void TErrorReportForm::CopyReport() { QApplication::clipboard()->setText(ReportText()); }

void TErrorReportForm::SaveReport() {
  QString file = QFileDialog::getSaveFileName(this, "Save Error Report", "error-report.txt",
                                              "Text files (*.txt);;All files (*)");
  if (file.isEmpty()) return;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(ReportText().toUtf8()) < 0) {
    QMessageBox::warning(this, "Quillbarrow", "Cannot save " + file + ": " + out.errorString());
  }
}

void ShowErrorReportWindow(const std::string& message) {
  QString screenshot;
  if (QWidget* active = QApplication::activeWindow()) {
    try {
      std::string appName = TApp::Exists() ? TApp::Instance().AppName() : "Quillbarrow";
      QString path = QString::fromStdString(GetUserFolder(appName) + "screenshot.jpg");
      if (active->grab().save(path, "JPG")) screenshot = path;
    } catch (const std::exception&) {
      // The report goes on without a picture.
    }
  }
  TErrorReportForm form(QString::fromStdString(message), screenshot, QApplication::activeWindow());
  form.exec();
}

}  // namespace qb
