/*
 * Keeps a tab bar in step with the subwindows of an MDI area. Each child added through AddChild
 * gets a tab whose data is the subwindow's address, used as a tag. Tab changes, subwindow
 * activation and closing are translated in both directions through that tag. Tab bar signals are
 * blocked whenever the pager moves the current tab itself, so TabChanged reacts only to the user.
 * A context menu on the tabs offers Close and Rename for the tab it was opened on.
 */
#include "ui/MDIPager.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>

#include "ui/TabRenameDlg.h"

namespace qb {

// Closing a child deletes it.
TChildWindow::TChildWindow(QWidget* parent) : QMdiSubWindow(parent) { setAttribute(Qt::WA_DeleteOnClose); }

void TChildWindow::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  // A vetoed close emits nothing, so the tab stays.
  if (event->isAccepted()) emit Closed();
}

TMDIPager::TMDIPager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area)
    : QObject(mainWindow), mainWindow_(mainWindow), tabs_(tabs), area_(area) {
  tabMenu_ = new QMenu(tabs_);
  tabMenu_->setObjectName("pmTab");
  closeItem_ = tabMenu_->addAction("Close");
  closeItem_->setObjectName("miTabClose");
  renameItem_ = tabMenu_->addAction("Rename");
  renameItem_->setObjectName("miTabRename");
  connect(closeItem_, &QAction::triggered, this, [this] { CloseTab(popupIndex_); });
  connect(renameItem_, &QAction::triggered, this, [this] { RenameTab(popupIndex_); });

  tabs_->installEventFilter(this);
  connect(tabs_, &QTabBar::currentChanged, this, &TMDIPager::TabChanged);
  connect(area_, &QMdiArea::subWindowActivated, this, &TMDIPager::SubWindowActivated);
}

TMDIPager::~TMDIPager() = default;

QMdiSubWindow* TMDIPager::AddChild(QWidget* form, const QString& caption) {
  auto* child = new TChildWindow;
  child->setWidget(form);
  child->setWindowTitle(caption);
  area_->addSubWindow(child);
  // ChildAt compares the tag with the live subwindow list, so a tag of a deleted window finds
  // nothing.
  const quintptr tag = reinterpret_cast<quintptr>(child);
  child->setProperty("qbTag", QVariant::fromValue(tag));
  connect(child, &TChildWindow::Closed, this, [this, tag] { ChildClosed(tag); });
  child->showMaximized();
  int index;
  {
    // Blocked so TabChanged does not run; the window is activated explicitly below.
    const QSignalBlocker blocker(tabs_);
    index = tabs_->addTab(caption);
    tabs_->setTabData(index, QVariant::fromValue(tag));
    tabs_->setCurrentIndex(index);
  }
  // The bar is hidden when the last child closes, so it is shown again here.
  tabs_->show();
  area_->setActiveSubWindow(child);
  form->setFocus();
  return child;
}

int TMDIPager::ChildCount() const { return tabs_->count(); }

// -1 when there are no tabs.
int TMDIPager::ActiveIndex() const { return tabs_->count() ? tabs_->currentIndex() : -1; }

QMdiSubWindow* TMDIPager::ChildAt(int index) const {
  if (index < 0 || index >= tabs_->count()) return nullptr;
  const quintptr tag = tabs_->tabData(index).value<quintptr>();
  for (QMdiSubWindow* window : area_->subWindowList())
    if (reinterpret_cast<quintptr>(window) == tag) return window;
  return nullptr;
}

int TMDIPager::IndexOfTag(quintptr tag) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).value<quintptr>() == tag) return i;
  return -1;
}

void TMDIPager::SetActiveChild(int index) {
  QMdiSubWindow* window = ChildAt(index);
  if (!window) return;
  {
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(index);
  }
  area_->setActiveSubWindow(window);
  window->raise();
}

void TMDIPager::TabChanged(int index) {
  if (QMdiSubWindow* window = ChildAt(index)) {
    area_->setActiveSubWindow(window);
    window->raise();
  }
}

void TMDIPager::SubWindowActivated(QMdiSubWindow* window) {
  if (!window) return;
  const int index = IndexOfTag(reinterpret_cast<quintptr>(window));
  if (index < 0) return;
  const QSignalBlocker blocker(tabs_);
  tabs_->setCurrentIndex(index);
}

void TMDIPager::ChildClosed(quintptr tag) {
  const int index = IndexOfTag(tag);
  if (index < 0) return;
  {
    const QSignalBlocker blocker(tabs_);
    tabs_->removeTab(index);
  }
  // With no children left, the empty tab bar is hidden.
  if (tabs_->count() == 0) {
    tabs_->hide();
    return;
  }
  // The tab before the removed one, or the last when the first went.
  SetActiveChild(index == 0 ? tabs_->count() - 1 : index - 1);
}

void TMDIPager::CloseAllChildren() {
  // Goes backwards because each close removes its tab, which shifts the later indices.
  for (int i = tabs_->count() - 1; i >= 0; --i)
    if (QMdiSubWindow* window = ChildAt(i)) window->close();
}

void TMDIPager::CloseTab(int index) {
  if (QMdiSubWindow* window = ChildAt(index)) window->close();
}

TTabRenameDlg* TMDIPager::RenameDialog() {
  // Created on first use with the main window as parent, then reused.
  if (!renameDialog_) renameDialog_ = new TTabRenameDlg(mainWindow_);
  return renameDialog_;
}

void TMDIPager::RenameTab(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  TTabRenameDlg* dialog = RenameDialog();
  dialog->SetCurrentName(tabs_->tabText(index));
  dialog->exec();
  if (!dialog->Accepted()) return;
  const QString name = dialog->NewName();
  // A blank name leaves the tab unchanged.
  if (name.trimmed().isEmpty()) return;
  // The dialog may have outlived the tab (closed meanwhile).
  if (index >= tabs_->count()) return;
  tabs_->setTabText(index, name);
  if (QMdiSubWindow* window = ChildAt(index)) window->setWindowTitle(name);
}

void TMDIPager::PopupTabMenu(int index, const QPoint& globalPos) {
  if (index < 0) return;
  SetActiveChild(index);
  // Remembered for the Close and Rename actions.
  popupIndex_ = index;
  tabMenu_->popup(globalPos);
}

bool TMDIPager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabs_ && event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // From the keyboard the menu is for the current tab.
    const int index = menuEvent->reason() == QContextMenuEvent::Mouse ? tabs_->tabAt(menuEvent->pos())
                                                                      : tabs_->currentIndex();
    if (index >= 0) {
      const QPoint at = menuEvent->reason() == QContextMenuEvent::Mouse
                            ? menuEvent->globalPos()
                            : tabs_->mapToGlobal(tabs_->tabRect(index).center());
      PopupTabMenu(index, at);
    }
    // The event is consumed even when the mouse is over no tab.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qb
