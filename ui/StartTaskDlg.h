#pragma once
// The start dialog: the four kinds of new export, and the saved sessions of
// each kind at one click. It runs the main window's actions, found by their
// names, so it works with whatever the actions do.

#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QString>
#include <QStyle>
#include <functional>
#include <string>
#include <utility>

class QCheckBox;
class QMenu;

namespace qb {

class TMainForm;

// A picture that runs a link's target when clicked.
class TClickableImage : public QLabel {
  Q_OBJECT
public:
  explicit TClickableImage(QWidget* parent = nullptr);
signals:
  void Clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// An entry of the start dialog: a flat button that reads like a link, reached
// with Tab and run with Space or Enter.
class TTaskLinkButton : public QToolButton {
  Q_OBJECT
public:
  TTaskLinkButton(const QString& caption, QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TStartTaskDlg : public QDialog {
  Q_OBJECT
public:
  // One row of "Open Saved Session".
  struct TSessionKind {
    const char* Caption;
    const char* LinkName;
    const char* ImageName;
    const char* ButtonName;
    const char* MenuName;
    const char* ListName;
    const char* RecentSubKey;
    const char* Action;
    const char* ConvertType;
  };
  static const TSessionKind kSessionKinds[4];

  explicit TStartTaskDlg(TMainForm& mainForm);

  // The menu of a session kind's recent files.
  QMenu* SessionMenu(int kind) const;

  // Runs the main window's action `actionName`, then closes the dialog.
  void RunAction(const char* actionName);
  // Opens a recent session file as a session of the kind, then closes.
  void OpenRecentSession(int kind, const QString& fileName);

protected:
  // Down, Alt+Down or F4 on an arrow button drops its menu down.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Shows the focus on the first entry.
  void changeEvent(QEvent* event) override;

private:
  // An entry button and its picture, both running `run`.
  std::pair<TClickableImage*, TTaskLinkButton*> MakeLink(const QString& caption, const char* linkName, const char* imageName,
                                                QStyle::StandardPixmap icon, const std::function<void()>& run);
  void NotShowClicked(bool checked);

  TMainForm& mainForm_;
  QMenu* sessionMenus_[4] = {};
  QCheckBox* chkNotShow_;
  QWidget* firstEntry_ = nullptr;
};

}  // namespace qb
