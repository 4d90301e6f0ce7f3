#pragma once
#include <QDialog>
#include <QString>
#include <string>

class QPlainTextEdit;
class QCheckBox;
class QLabel;

namespace qb {

// Shows an error message; the user may copy it (with the system information,
// the path of the screenshot and, when asked, the debug log) to the
// clipboard or save it to a file.
class TErrorReportForm : public QDialog {
  Q_OBJECT
public:
  TErrorReportForm(const QString& message, const QString& screenshotPath, QWidget* parent = nullptr);

  // The text that Copy and Save hand on.
  QString ReportText() const;

  // Copy: the report to the clipboard.
  void CopyReport();
  // Save: asks for a file and writes the report into it.
  void SaveReport();
  // Writes the report (UTF-8) into the file; false, with the reason shown,
  // when it cannot be written.
  bool SaveReportTo(const QString& fileName);

private:
  QString message_;
  QString screenshotPath_;
  QPlainTextEdit* memo_;
  QCheckBox* includeLog_;
  QLabel* lblStatus_;
};

// Saves a picture of the window as "screenshot.jpg" in the per-user folder;
// returns its path, or empty text when it could not be saved.
QString SaveScreenshot(QWidget* window);

// Saves a picture of the active window, then shows the message in the
// error-report window (modal).
void ShowErrorReportWindow(const std::string& message);

}  // namespace qb
