/*
 * Builds the modal start dialog as a grid with two columns. The left column has four new-export
 * entries, each a picture plus a link that runs a named action of the main window. The right
 * column has one row per entry of kSessionKinds: a picture, a link and an arrow button whose menu
 * lists the recent sessions of that kind from TSessionManager. Choosing any entry closes the
 * dialog with accept(), while Close rejects it. The "do not show" box is read from the registry
 * when the dialog is built and written back on each click. An event filter on the arrow buttons
 * and changeEvent add keyboard handling and show the focus frame.
 */
#include "ui/StartTaskDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/SessionManager.h"
#include "base/Settings.h"
#include "platform/Registry.h"
#include "session/ConvertTypeOptions.h"
#include "ui/MainForm.h"
#include "ui/Prompts.h"
#include "ui/SqlMruList.h"

namespace qb {

TClickableImage::TClickableImage(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void TClickableImage::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release inside the picture counts, so pressing and then dragging off the
  // picture cancels the click, as it does on a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
  QLabel::mouseReleaseEvent(event);
}

// The index of a row here is the kind number used by sessionMenus_, SessionMenu and
// OpenRecentSession, so the order of rows must match those uses.
const TStartTaskDlg::TSessionKind TStartTaskDlg::kSessionKinds[4] = {
    {"Export From Table", "lblSessionTable", "Image1", "btnTableSessions", "pmTableSessions", "mlTableSessions",
     "TableSessions", "actTableToFileSession", "TableToSelectFile"},
    {"Export From Query", "lblSessionQuery", "Image2", "btnQuerySessions", "pmQuerySessions", "mlQuerySessions",
     "QuerySessions", "actQueryToFileSession", "QueryToSelectFile"},
    {"Export All Tables", "lblSessionAll", "Image3", "btnAllSessions", "pmAllSessions", "mlAllSessions",
     "AllSessions", "actTablesToFilesSession", "TableSetToSelectFileSet"},
    {"Export Similar Tables", "lblSessionSimilarTables", "Image8", "btnSimilarTableSessions",
     "pmSimilarTablesSessions", "mlSimilarTablesSessions", "SimilarTablesSessions", "actTablesToFileSession",
     "TableSetToSelectFile"},
};

TTaskLinkButton::TTaskLinkButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
  setText(caption);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setAutoRaise(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette colours = palette();
  // The text takes the palette's link colour, so the flat button reads as a link under any theme.
  colours.setColor(QPalette::ButtonText, colours.color(QPalette::Link));
  setPalette(colours);
}

void TTaskLinkButton::keyPressEvent(QKeyEvent* event) {
  // Enter runs the entry that has the focus, not the dialog's default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QToolButton::keyPressEvent(event);
}

std::pair<TClickableImage*, TTaskLinkButton*> TStartTaskDlg::MakeLink(const QString& caption, const char* linkName,
                                                                     const char* imageName, QStyle::StandardPixmap icon,
                                                                     const std::function<void()>& run) {
  auto* image = new TClickableImage(this);
  image->setObjectName(imageName);
  // The picture is sized by the style's large-icon metric, so it scales with the platform and its
  // DPI.
  const int size = style()->pixelMetric(QStyle::PM_LargeIconSize);
  image->setPixmap(style()->standardIcon(icon).pixmap(size, size));
  image->setAccessibleName(caption);
  auto* link = new TTaskLinkButton(caption, this);
  link->setObjectName(linkName);
  // Each lambda holds its own copy of run, because the caller passes a temporary that is gone once
  // MakeLink returns.
  connect(link, &QToolButton::clicked, this, [run] { run(); });
  connect(image, &TClickableImage::Clicked, this, [run] { run(); });
  return {image, link};
}

TStartTaskDlg::TStartTaskDlg(TMainForm& mainForm) : QDialog(&mainForm), mainForm_(mainForm) {
  setObjectName("StartTaskDlg");
  setWindowTitle("Start a task - Quillbarrow");
  setModal(true);

  QFont bold = font();
  bold.setBold(true);
  // Headings use the dialog font in bold at 1.1 times its point size.
  bold.setPointSizeF(bold.pointSizeF() * 1.1);

  auto* lbl2 = new QLabel("New Export Task", this);
  lbl2->setObjectName("lbl2");
  lbl2->setFont(bold);
  auto* lbl3 = new QLabel("Open Saved Session", this);
  lbl3->setObjectName("lbl3");
  lbl3->setFont(bold);

  struct TNewTask {
    const char* caption;
    const char* linkName;
    const char* imageName;
    const char* action;
    QStyle::StandardPixmap icon;
  } newTasks[] = {
      {"Export From Table", "lblTable", "Image4", "actTableToFile", QStyle::SP_FileDialogDetailedView},
      {"Export From Query", "lbQuery", "Image5", "actQueryToFile", QStyle::SP_FileDialogContentsView},
      {"Export All Tables", "lblAll", "Image6", "actTablesToFiles", QStyle::SP_DirIcon},
      {"Export Similar Tables", "lblSimilarTables", "Image7", "actTablesToFile", QStyle::SP_FileDialogListView},
  };

  // Column 0 holds pictures and column 1 new-task links. Column 2 is an empty gap at least 32
  // pixels wide. Columns 3 to 5 hold the session pictures, links and arrows. Row 0 holds the
  // headings and rows 1 to 4 the entries.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(lbl2, 0, 0, 1, 2);
  grid->addWidget(lbl3, 0, 3, 1, 3);
  grid->setColumnMinimumWidth(2, 32);
  QList<QWidget*> focusOrder;
  for (int i = 0; i < 4; ++i) {
    const TNewTask& task = newTasks[i];
    // The string literal's pointer is captured, not a reference to task, because newTasks is local
    // to this constructor and gone before any click.
    const char* action = task.action;
    auto [image, link] = MakeLink(task.caption, task.linkName, task.imageName, task.icon,
                                  [this, action] { RunAction(action); });
    grid->addWidget(image, i + 1, 0);
    grid->addWidget(link, i + 1, 1, Qt::AlignLeft);
    focusOrder << link;
  }
  for (int i = 0; i < 4; ++i) {
    const TSessionKind& kind = kSessionKinds[i];
    const char* action = kind.Action;
    auto [image, link] = MakeLink(kind.Caption, kind.LinkName, kind.ImageName, QStyle::SP_DialogOpenButton,
                                  [this, action] { RunAction(action); });
    auto* arrow = new QToolButton(this);
    arrow->setObjectName(kind.ButtonName);
    arrow->setText("...");
    // With MenuButtonPopup, the main part of the button runs the kind's action and only the arrow
    // part drops the recent-session menu down.
    arrow->setPopupMode(QToolButton::MenuButtonPopup);
    arrow->setToolTip(QString("Open a session of \"%1\"; the arrow lists the recent ones").arg(kind.Caption));
    arrow->setAccessibleName(QString("Sessions of %1").arg(kind.Caption));
    arrow->setFocusPolicy(Qt::StrongFocus);
    connect(arrow, &QToolButton::clicked, this, [this, action] { RunAction(action); });

    // The recent files of the kind, captioned exactly with their names.
    auto* menu = new QMenu(arrow);
    menu->setObjectName(kind.MenuName);
    for (const std::string& file : TSessionManager::RecentSessions(kind.ConvertType)) {
      const QString name = QString::fromStdString(file);
      QAction* item = menu->addAction(PlainMenuText(name));
      // The data keeps the file name exactly as stored, whatever PlainMenuText does to the
      // caption.
      item->setData(name);
      // The kind index and the name are captured by value, so each item opens its own file after
      // this loop has ended.
      connect(item, &QAction::triggered, this, [this, i, name] { OpenRecentSession(i, name); });
    }
    arrow->setMenu(menu);
    // Routes the arrow's key presses through this dialog's eventFilter.
    arrow->installEventFilter(this);
    sessionMenus_[i] = menu;

    grid->addWidget(image, i + 1, 3);
    grid->addWidget(link, i + 1, 4, Qt::AlignLeft);
    grid->addWidget(arrow, i + 1, 5);
    focusOrder << link << arrow;
  }

  chkNotShow_ = new QCheckBox("Do &not show on start", this);
  chkNotShow_->setObjectName("chkNotShow");
  {
    TRegistry registry;
    // A missing NotShowLaunch value is passed to RegistryTextToBool as empty text.
    chkNotShow_->setChecked(RegistryTextToBool(registry.ReadString(kRegistryKey, "NotShowLaunch").value_or("")));
  }
  // The clicked signal, unlike toggled, fires only on user clicks, so the setChecked above does
  // not write the registry back.
  connect(chkNotShow_, &QCheckBox::clicked, this, &TStartTaskDlg::NotShowClicked);

  auto* btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  // Close rejects while every entry accepts, so the dialog's result tells whether an entry was
  // chosen.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkNotShow_);
  bottom->addStretch(1);
  bottom->addWidget(btnClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(grid);
  layout->addSpacing(12);
  layout->addLayout(bottom);
  // The dialog takes the layout's size hint as its fixed size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  focusOrder << chkNotShow_ << btnClose;
  // Chains the tab order: the new-task links, then each session link followed by its arrow, then
  // the checkbox and Close. Pictures are left out of this order.
  for (int i = 0; i + 1 < focusOrder.size(); ++i) setTabOrder(focusOrder[i], focusOrder[i + 1]);
  // The first entry has the focus, shown from the start: the dialog is a
  // choice made from the keyboard as often as with the mouse.
  firstEntry_ = focusOrder.front();
  firstEntry_->setFocus(Qt::OtherFocusReason);
}

void TStartTaskDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The focus frame shows only after a focus change from the keyboard: show
  // the first entry's focus as if it had been reached that way.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstEntry_ &&
      focusWidget() == firstEntry_) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    // Repaints the entry so the frame appears at once instead of at its next paint.
    firstEntry_->update();
  }
}

bool TStartTaskDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* button = qobject_cast<QToolButton*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true consumes the key, so QToolButton's own handling does not run as well.
    if (button && button->menu() && (key == Qt::Key_Down || key == Qt::Key_F4)) {
      button->showMenu();
      return true;
    }
    // Enter opens the kind's session, as a click does.
    if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      button->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// An index outside 0 to 3 gives null instead of reading past the array.
QMenu* TStartTaskDlg::SessionMenu(int kind) const { return kind >= 0 && kind < 4 ? sessionMenus_[kind] : nullptr; }

void TStartTaskDlg::RunAction(const char* actionName) {
  // The action shows its window modally: the dialog closes after it.
  if (QAction* action = mainForm_.findChild<QAction*>(actionName); action && action->isEnabled()) action->trigger();
  // The dialog is accepted even when the action is missing or disabled and nothing ran.
  accept();
}

void TStartTaskDlg::OpenRecentSession(int kind, const QString& fileName) {
  // The kind picks the ConvertType from kSessionKinds and is used as an index without a range
  // check, so callers pass 0 to 3.
  RunGuarded([this, kind, &fileName] { mainForm_.OpenSessionFile(kSessionKinds[kind].ConvertType, fileName); });
  accept();
}

void TStartTaskDlg::NotShowClicked(bool checked) {
  // Each click writes the box's new state, so the stored value follows the last click.
  RunGuarded([checked] { WriteNotShowLaunch(checked); });
}

}  // namespace qb
