#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace qb {

// Asks for a new name of a tab of the main window.
class TTabRenameDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);

  // The current name, shown beside "Current tab name:" and proposed as the
  // new name.
  void SetCurrentName(const QString& name);
  // The new name as typed.
  QString NewName() const;
  // Set by OK, cleared by Cancel.
  bool Accepted() const { return accepted_; }

  void accept() override;
  void reject() override;

private:
  QLabel* lblCurrentName_;
  QLineEdit* edtNewName_;
  bool accepted_ = false;
};

}  // namespace qb
