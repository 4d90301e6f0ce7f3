/*
 * Builds and shows a modal error dialog: the message in a read-only text box, a line saying where
 * a picture of the window was saved, a check box for the debug log, a status label and Copy, Save
 * and Close buttons. ShowErrorReportWindow picks the window the user works in, saves a picture of
 * it through SaveScreenshot, and runs the form with that window as parent. Copy and Save both
 * build their text through ReportText at the moment of the click, so the check box state at that
 * moment decides whether the log is added. SaveReportTo writes the report as UTF-8 and shows the
 * outcome in the status label or in a warning.
 */
#include "ui/FileNameEdit.h"
#include "ui/ErrorReportForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/App.h"
#include "base/Log.h"
#include "platform/Paths.h"
#include "ui/Prompts.h"

namespace qb {

// The message and the screenshot path are kept so that ReportText can rebuild the report on each
// Copy or Save; an empty path means no picture was saved.
TErrorReportForm::TErrorReportForm(const QString& message, const QString& screenshotPath, QWidget* parent)
    : QDialog(parent), message_(message), screenshotPath_(screenshotPath) {
  setObjectName("ErrorReportForm");
  setWindowTitle("Error - Quillbarrow");
  setModal(true);
  resize(560, 340);

  auto* icon = new QLabel(this);
  // The icon takes the style's message-box size, so it matches the platform's own message boxes.
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(iconSize, iconSize));
  icon->setAlignment(Qt::AlignTop);
  auto* caption = new QLabel("An &error occurred:", this);
  caption->setObjectName("lblMessage");

  memo_ = new QPlainTextEdit(message, this);
  memo_->setObjectName("memMessage");
  memo_->setReadOnly(true);
  // Read-only but selectable by keyboard and mouse, so part of the message can be copied without
  // the whole report.
  memo_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  SetFieldLabel(*caption, *memo_);

  auto* screenshot = new QLabel(this);
  screenshot->setObjectName("lblScreenshot");
  screenshot->setWordWrap(true);
  screenshot->setTextInteractionFlags(Qt::TextSelectableByMouse);
  screenshot->setText(screenshotPath.isEmpty() ? QString("No picture of the window was saved.")
                                               : "A picture of the window was saved as " + screenshotPath + ".");

  includeLog_ = new QCheckBox("&Include the debug log", this);
  includeLog_->setObjectName("chkIncludeLog");
  // Starts checked, so Copy and Save include the log unless the user unticks it.
  includeLog_->setChecked(true);

  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setAccessibleName("Report status");

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("btnCopy");
  copy->setToolTip("Copy the report to the clipboard");
  QPushButton* save = buttons->addButton("&Save...", QDialogButtonBox::ActionRole);
  save->setObjectName("btnSave");
  save->setToolTip("Save the report to a file");
  QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  close->setObjectName("btnClose");
  close->setDefault(true);
  // With Close as the default and auto-default turned off on Copy and Save, Enter closes the
  // dialog even after one of those buttons had focus.
  for (QPushButton* b : {copy, save}) b->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  auto* messageColumn = new QVBoxLayout;
  messageColumn->addWidget(caption);
  messageColumn->addWidget(memo_, 1);
  messageColumn->addWidget(screenshot);
  messageColumn->addWidget(includeLog_);
  top->addLayout(messageColumn, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblStatus_, 1);
  bottom->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  connect(copy, &QPushButton::clicked, this, &TErrorReportForm::CopyReport);
  connect(save, &QPushButton::clicked, this, &TErrorReportForm::SaveReport);
  // Close maps to reject, so exec returns Rejected; the dialog has no accept path.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  close->setFocus();
}

QString TErrorReportForm::ReportText() const {
  QString text = message_;
  // System information is added only when an application instance exists. Sections are joined by a
  // blank CRLF line; for message "X" with no app, no picture and the box unticked, the report is
  // just "X".
  if (TApp::Exists()) text += "\r\n\r\n" + QString::fromStdString(TApp::Instance().GetSystemInfo());
  if (!screenshotPath_.isEmpty()) text += "\r\n\r\nScreenshot: " + screenshotPath_;
  // The log is read at the time of the call, so it can differ between a Copy and a later Save.
  if (includeLog_->isChecked()) text += "\r\n\r\n" + QString::fromStdString(TDebugHelper::GetLog());
  return text;
}

void TErrorReportForm::CopyReport() {
  QApplication::clipboard()->setText(ReportText());
  lblStatus_->setText("The report is on the clipboard.");
}

void TErrorReportForm::SaveReport() {
  const QString proposed = QDir(QString::fromStdString(DocumentsFolder())).filePath("error-report.txt");
  const QString file =
      ChooseSaveFile(this, "Save Error Report", proposed, "Text files (*.txt);;All files (*)", "txt");
  // An empty name from the file chooser writes nothing and leaves the status label as it was.
  if (!file.isEmpty()) SaveReportTo(file);
}

bool TErrorReportForm::SaveReportTo(const QString& fileName) {
  QFile out(fileName);
  const QByteArray bytes = ReportText().toUtf8();
  // Truncate replaces an existing file; a failed open, a short write or a failed flush all count
  // as failure, with errorString as the reason, and the status label is left unchanged.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
    ShowMessage(this, "Cannot save " + fileName + ": " + out.errorString(), TMessageKind::mkWarning);
    return false;
  }
  out.close();
  lblStatus_->setText("The report was saved as " + fileName + ".");
  return true;
}

// The path is fixed, so each call overwrites the previous picture; a null window, a failed save or
// a std::exception while finding the folder all give an empty result.
QString SaveScreenshot(QWidget* window) {
  if (!window) return {};
  try {
    const std::string appName = TApp::Exists() ? TApp::Instance().AppName() : "Quillbarrow";
    const QString path = QString::fromStdString(GetUserFolder(appName) + "screenshot.jpg");
    if (window->grab().save(path, "JPG")) return path;
  } catch (const std::exception& error) {
    // The report goes on without a picture.
    TLog::GetGlobalLogger().Debug(std::string("screenshot: ") + error.what());
  }
  return {};
}

void ShowErrorReportWindow(const std::string& message) {
  // The window the user works in: the active one, else the modal dialog on
  // top, else the main window (a dialog that just closed leaves none active).
  QWidget* active = QApplication::activeWindow();
  if (!active) active = QApplication::activeModalWidget();
  // The dialog owner is used only while visible, so a hidden window is neither pictured nor made
  // the parent.
  if (!active && DialogOwner() && DialogOwner()->isVisible()) active = DialogOwner();
  const QString screenshot = SaveScreenshot(active);
  // When no window is found, the form has no parent and the screenshot path is empty; exec blocks
  // until the dialog closes.
  TErrorReportForm form(QString::fromStdString(message), screenshot, active);
  form.exec();
}

}  // namespace qb
