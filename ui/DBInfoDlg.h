#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace qb {

// "Database Information": the kind and version of the source database (and
// of a destination database, where one exists) of the application, and what
// its file is and holds (path, size, pages, journal mode, encryption, the
// numbers of tables, views, indexes and triggers, SQLite's version).
class TDBInfoDlg : public QDialog {
  Q_OBJECT
public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);

  // Fills the information from the application object (nothing without one).
  void ShowInfo();
  // Fills the information from the two texts: each non-empty one as a block
  // under "[Source DB]" or "[Target DB]" followed by an empty line.
  void ShowInfo(const QString& sourceInfo, const QString& destInfo);
  // Copies the information to the clipboard.
  void CopyInfo();

  // Creates the window, shows it modally and frees it.
  static void Execute(QWidget* parent);

protected:
  void showEvent(QShowEvent* event) override;

private:
  QPlainTextEdit* memInfo_;
  QPlainTextEdit* memHide_;
};

}  // namespace qb
