#pragma once
// The tab strip of the main window's child windows: one tab per child
// window, tied to it by a tag (the child's address). Selecting a tab brings
// its window to the front; the tab's pop-up menu closes or renames it.

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;
class QMdiArea;
class QMenu;
class QAction;
class QTabBar;
class QWidget;

namespace qb {

class TTabRenameDlg;

// A child window that tells when it has closed (before it is freed).
class TChildWindow : public QMdiSubWindow {
  Q_OBJECT
public:
  explicit TChildWindow(QWidget* parent = nullptr);
signals:
  void Closed();

protected:
  void closeEvent(QCloseEvent* event) override;
};

class TMDIPager : public QObject {
  Q_OBJECT
public:
  TMDIPager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area);
  ~TMDIPager() override;

  // Adds `form` as a maximized child window with a tab captioned `caption`
  // and shows the tab strip.
  QMdiSubWindow* AddChild(QWidget* form, const QString& caption);

  int ChildCount() const;
  // The child window of a tab (absent for a bad index).
  QMdiSubWindow* ChildAt(int index) const;
  // Activates the tab and brings its window to the front.
  void SetActiveChild(int index);
  int ActiveIndex() const;
  // Closes the child windows from the last to the first.
  void CloseAllChildren();

  // The pop-up menu of the tabs and what it acts on.
  QMenu* TabMenu() const { return tabMenu_; }
  void PopupTabMenu(int index, const QPoint& globalPos);
  // "Close" and "Rename" of the pop-up menu for the tab last chosen.
  void CloseTab(int index);
  void RenameTab(int index);
  // The rename dialog, created once.
  TTabRenameDlg* RenameDialog();

  QTabBar* Tabs() const { return tabs_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int IndexOfTag(quintptr tag) const;
  void ChildClosed(quintptr tag);
  void TabChanged(int index);
  void SubWindowActivated(QMdiSubWindow* window);

  QMainWindow* mainWindow_;
  QTabBar* tabs_;
  QMdiArea* area_;
  QMenu* tabMenu_;
  QAction* closeItem_;
  QAction* renameItem_;
  int popupIndex_ = -1;
  QPointer<TTabRenameDlg> renameDialog_;
};

}  // namespace qb
