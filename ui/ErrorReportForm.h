#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QCheckBox;

namespace qb {

// Shows an error message; the user may copy it (with the system information,
// the debug log and the screenshot's path) to the clipboard or save it to a
// file.
class TErrorReportForm : public QDialog {
  Q_OBJECT
public:
  TErrorReportForm(const QString& message, const QString& screenshotPath, QWidget* parent = nullptr);

  // The text that Copy and Save hand on.
  QString ReportText() const;

private:
  void CopyReport();
  void SaveReport();

  QString message_;
  QString screenshotPath_;
  QPlainTextEdit* memo_;
  QCheckBox* includeLog_;
};

// Saves a picture of the active window as "screenshot.jpg" in the per-user
// folder, then shows the message in the error-report window (modal).
void ShowErrorReportWindow(const std::string& message);

}  // namespace qb
