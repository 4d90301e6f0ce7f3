#pragma once
#include <QMainWindow>

namespace qb {

// The main window of the windowed program. Its menus grow as the windows
// for logon, the object tree, the exports and the SQL window arrive.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);

private:
  void ShowAbout();
};

}  // namespace qb
