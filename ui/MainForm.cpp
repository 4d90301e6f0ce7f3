/*
 * Builds the main window, with a database object tree on the left and a tab strip over a child
 * window area on the right, plus the toolbar and menus whose actions log on and off, start
 * exports, open saved sessions and SQL files, and manage child windows. TDBFacade wraps the source
 * object factory for connection state, and TDialogFactory shows the start, about and update
 * messages for the form. The constructor creates actions first, then the client area, toolbar and
 * menus that attach them, and only then the form manager and object view built on those widgets.
 * SetLoggedOnState enables or disables the actions that need a connection, and Logon and Logoff
 * switch it. Closing while background work runs stops that work and waits for it before closing.
 */
#include "ui/FileNameEdit.h"
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "Version.h"
#include "app/App.h"
#include "app/SessionManager.h"
#include "base/Settings.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "platform/Error.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"
#include "ui/BackgroundWork.h"
#include "ui/BatchFileDlg.h"
#include "ui/DBInfoDlg.h"
#include "ui/DBObjectView.h"
#include "ui/FormManager.h"
#include "ui/Help.h"
#include "ui/MDIPager.h"
#include "ui/Prompts.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SqlMruList.h"
#include "ui/StartTaskDlg.h"
#include "ui/WizardLauncher.h"

namespace qb {

namespace {

// Converts a std::string to a QString with QString::fromStdString, which reads it as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ----------------------------------------------------------------- TDBFacade

bool TDBFacade::Logon() {
  // A missing factory is an error here, unlike in Logoff. Any open connection is dropped before
  // the dialog, so a second logon replaces the first connection rather than adding to it.
  if (!factory_) throw Exception("The source database object factory does not exist.");
  factory_->Logon().Logoff();
  return factory_->Logon().LogonByDialog();
}

// With no factory there is nothing to close, so this counts as logged off. The result is whether
// the connection really closed, and TMainForm::Logoff keeps its state when it did not.
bool TDBFacade::Logoff() {
  if (!factory_) return true;
  factory_->Logon().Logoff();
  return !factory_->Connected();
}

bool TDBFacade::IsConnected() const { return factory_ && factory_->Connected(); }

// Empty when there is no factory; otherwise the dictionary's own text for the connection.
std::string TDBFacade::DatabaseDescription() const {
  return factory_ ? factory_->Dictionary().DescribeConnection() : std::string();
}

// ------------------------------------------------------------ TDialogFactory

void TDialogFactory::ShowStartDialog() {
  // Set before the modal dialog runs, so opening it from the task list also stops
  // ShowStartDialogOnce from showing it again.
  startDialogShown_ = true;
  TStartTaskDlg dialog(mainForm_);
  dialog.exec();
}

void TDialogFactory::ShowStartDialogOnce() {
  // Skipped if the dialog was already shown in this run, or if the program settings turn the
  // launch dialog off.
  if (startDialogShown_ || ProgramSettings().NotShowLaunch) return;
  ShowStartDialog();
}

void TDialogFactory::ShowAbout() {
  QMessageBox::about(&mainForm_, "About Quillbarrow",
                     QString("<b>Quillbarrow %1</b><p>Exports SQLite databases, plain or encrypted, to delimited text, "
                             "Excel, XML, JSON, HTML and SQL files.</p>")
                         .arg(kVersion));
}

void TDialogFactory::CheckUpdate() {
  // Only shows a message; no request for a newer version is made.
  ShowMessage(&mainForm_, QString("Quillbarrow %1 has no update service to ask for a newer version.").arg(kVersion));
}

// ------------------------------------------------------------ session kinds

std::unique_ptr<TConvertTypeOptions> LoadSessionKind(const std::string& convertType, const std::string& fileName) {
  // Needs the session factory, and the file must be a regular file. The error_code form of
  // is_regular_file turns a bad path into a false result rather than a filesystem exception, so
  // both failures raise this module's Exception.
  TConvertSessionObjectFactory* sessions = SessionObjectFactory();
  if (!sessions) throw Exception("TConvertApp not create.");
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) throw Exception("File " + fileName + " not exists.");
  const std::unique_ptr<TConvertSession> session = sessions->LoadConvertSession(fileName);
  std::unique_ptr<TConvertTypeOptions> kind = NewConvertTypeOptions(convertType);
  // The new options object has the requested convert type, but the destination type comes from the
  // saved session.
  kind->DestType = session->ConvertTypeOptions().DestType;
  // For the one-file-per-table kind the destination type must end in a set form: a saved value X
  // becomes XSet. A value already containing "Set" anywhere is left alone.
  if (convertType == "TableSetToSelectFileSet" && kind->DestType.find("Set") == std::string::npos)
    kind->DestType += "Set";
  return kind;
}

// ----------------------------------------------------------------- TMainForm

TMainForm::TMainForm(TDBObjectFactory* factory, QWidget* parent)
    : QMainWindow(parent),
      dialogFactory_(*this),
      factory_(factory ? factory : SourceDBObjectFactory()),
      facade_(factory_) {
  setObjectName("MainForm");
  // The form becomes the owner of dialogs; the destructor clears this only if ownership has not
  // since moved.
  SetDialogOwner(this);
  ilDBObject_ = MakeDBObjectImages();

  // The order matters: the toolbar uses the pop-up menus made in CreateActions, and the menus use
  // the child area made in CreateClientArea.
  CreateActions();
  CreateClientArea();
  CreateToolBar();
  CreateMenus();

  // The callback reads formManager_ when an MRU item is chosen, not when it is made, so creating
  // the manager afterwards is fine.
  sqlMru_ = std::make_unique<TSqlMruList>(
      [this](const QString& file) { RunGuarded([this, &file] { formManager_->OpenSqlFile(file); }); });
  sqlMru_->AttachMenu(pmSql_);
  // The manager needs the tab strip and child area from CreateClientArea and the MRU list made
  // just above.
  formManager_ = std::make_unique<TDBConvertFormManager>(this, pgcChild_, mdiClient_, *sqlMru_, factory_);
  // The view is parented to the form, so Qt frees it. The callback passed here runs ViewTableData.
  objectView_ = new TDBObjectView(tvDB_, lblSchema_, cbbSchema_, ilDBObject_, pmTree_, [this] { ViewTableData(); },
                                  this);
  objectView_->SetBusyHandler([this](bool busy) { SetBusy(busy); });

  prbBusy_ = new QProgressBar(this);
  prbBusy_->setObjectName("prbBusy");
  // A 0 to 0 range turns the bar into a moving indicator with no percentage.
  prbBusy_->setRange(0, 0);
  prbBusy_->setTextVisible(false);
  prbBusy_->setMaximumWidth(160);
  prbBusy_->setAccessibleName("Working");
  prbBusy_->setVisible(false);
  statusBar()->addPermanentWidget(prbBusy_);

  // A connection that cannot be opened again before a run is reported here.
  if (factory_)
    factory_->Logon().SetMessageHandler(
        [this](const std::string& message) { ShowMessage(this, Q(message), TMessageKind::mkError); });

  // The form starts logged off, so every action that needs a connection is disabled until Logon
  // succeeds.
  SetLoggedOnState(false);
  setWindowTitle("Quillbarrow");
  // 952 matches the splitter split in CreateClientArea: 233 for the tree and 719 for the child
  // area.
  resize(952, 670);
}

TMainForm::~TMainForm() {
  // Child windows go before the managers that track them.
  mdiClient_->closeAllSubWindows();
  // The handler captures this and must not outlive the form.
  if (factory_) factory_->Logon().SetMessageHandler(nullptr);
  if (DialogOwner() == this) SetDialogOwner(nullptr);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // With no background run left, the close goes ahead as usual.
  if (!TResponsiveRun::AnyRunning()) {
    QMainWindow::closeEvent(event);
    return;
  }
  // The close is refused for now. If the user cancels the prompt, the window stays open and the
  // runs go on.
  event->ignore();
  if (!ConfirmOkCancel(this, "An export or a statement is still running. Stop it and close Quillbarrow? The earlier "
                             "file stays as it was."))
    return;
  TResponsiveRun::StopAll();
  // After asking every run to stop, a timer polls every 50 ms. Once none is running it deletes
  // itself and calls close() again, and that close passes the AnyRunning check above.
  auto* wait = new QTimer(this);
  connect(wait, &QTimer::timeout, this, [this, wait] {
    if (TResponsiveRun::AnyRunning()) return;
    wait->deleteLater();
    close();
  });
  wait->start(50);
}

// Creates an action owned by the form. With an empty hint, the tool tip and status tip stay at
// Qt's defaults.
QAction* TMainForm::NewAction(const char* name, const QString& caption, const QString& hint) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  if (!hint.isEmpty()) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  return action;
}

void TMainForm::CreateActions() {
  QStyle* s = style();
  actLogon_ = NewAction("actLogon", "Logon", "Logon");
  actLogon_->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));
  actLogon_->setShortcut(QKeySequence("Ctrl+L"));
  actLogoff_ = NewAction("actLogoff", "Logoff", "Logoff");
  actLogoff_->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
  actLogoff_->setShortcut(QKeySequence("Ctrl+Shift+L"));
  connect(actLogon_, &QAction::triggered, this, [this] { RunGuarded([this] { Logon(); }); });
  connect(actLogoff_, &QAction::triggered, this, [this] { RunGuarded([this] { Logoff(); }); });

  actTableToFile_ = NewAction("actTableToFile", "Export Table To File", "Export Table To File");
  actQueryToFile_ = NewAction("actQueryToFile", "Export Query To File", "Export Query To File");
  actTablesToFile_ = NewAction("actTablesToFile", "Export Similar Tables To File");
  actTablesToFiles_ = NewAction("actTablesToFiles", "Export Tables To Files", "Export Tables To Files");
  // The four export actions share NewExport, which picks the export kind from the action's object
  // name.
  for (QAction* action : {actTableToFile_, actQueryToFile_, actTablesToFile_, actTablesToFiles_})
    connect(action, &QAction::triggered, this, [this, action] { RunGuarded([this, action] { NewExport(action); }); });

  actTableToFileSession_ =
      NewAction("actTableToFileSession", "Export Table To File Session", "Export Table To File Session");
  actQueryToFileSession_ =
      NewAction("actQueryToFileSession", "Export Query To File Session", "Export Query To File Session");
  actTablesToFileSession_ = NewAction("actTablesToFileSession", "Export Similar Tables To File Session");
  actTablesToFilesSession_ =
      NewAction("actTablesToFilesSession", "Export Tables To Files Session", "Export Tables To Files Session");
  // Each row pairs a session action with its convert type, default file extension and open dialog
  // filter.
  struct TSessionAction {
    QAction* action;
    const char* kind;
    const char* ext;
    const char* filter;
  } sessions[] = {
      {actTableToFileSession_, "TableToSelectFile", "uld", "Export Table Session File (*.uld)"},
      {actQueryToFileSession_, "QueryToSelectFile", "ulq", "Export Query Session File (*.ulq)"},
      {actTablesToFileSession_, "TableSetToSelectFile", "uls", "Export Similar Tables Session File (*.uls)"},
      {actTablesToFilesSession_, "TableSetToSelectFileSet", "ula", "Export All Tables Session File (*.ula)"},
  };
  // The row strings are copied into the lambda by value because the sessions array is local and is
  // gone when CreateActions returns. The inner lambda then refers to those copies, which live as
  // long as the connection.
  for (const TSessionAction& session : sessions) {
    const std::string kind = session.kind;
    const QString ext = session.ext;
    const QString filter = session.filter;
    connect(session.action, &QAction::triggered, this, [this, kind, ext, filter] {
      RunGuarded([this, &kind, &ext, &filter] { OpenSessionAction(kind, ext, filter); });
    });
  }

  actQuery_ = NewAction("actQuery", "SQL Query", "SQL Query");
  actQuery_->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
  actQuery_->setShortcut(QKeySequence::New);
  connect(actQuery_, &QAction::triggered, this, [this] { RunGuarded([this] { formManager_->OpenSqlWindow(); }); });
  actOpenSql_ = NewAction("actOpenSql", "Open SQL File");
  actOpenSql_->setShortcut(QKeySequence::Open);
  connect(actOpenSql_, &QAction::triggered, this, [this] { RunGuarded([this] { OpenSqlFileAction(); }); });
  actCreateBatchFile_ = NewAction("actCreateBatchFile", "Create Shell Script");
  connect(actCreateBatchFile_, &QAction::triggered, this, [] { RunGuarded([] { ShowBatchFileDialog(); }); });
  actExit_ = NewAction("actExit", "Exit");
  actExit_->setShortcut(QKeySequence::Quit);
  // Exit goes through close(), so the running work check in closeEvent applies to it as well.
  connect(actExit_, &QAction::triggered, this, &QWidget::close);
  actViewTableData_ = NewAction("actViewTableData", "View Table Data", "View Table Data");
  connect(actViewTableData_, &QAction::triggered, this, [this] { RunGuarded([this] { ViewTableData(); }); });
  actDatabaseInfo_ = NewAction("actDatabaseInfo", "Database Information");
  connect(actDatabaseInfo_, &QAction::triggered, this, [this] { RunGuarded([this] { ShowDatabaseInfo(); }); });
  actScheduledTasks_ = NewAction("actScheduledTasks", "Scheduled Tasks");
  connect(actScheduledTasks_, &QAction::triggered, this,
          [this] { RunGuarded([this] { formManager_->ShowTaskList(); }); });
  actTaskList_ = NewAction("actTaskList", "Select Task", "Select Task");
  actTaskList_->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
  actTaskList_->setShortcut(QKeySequence("Ctrl+T"));
  connect(actTaskList_, &QAction::triggered, this, [this] { RunGuarded([this] { dialogFactory_.ShowStartDialog(); }); });

  // The standard edit actions act on the focused control.
  struct TEditAction {
    const char* name;
    const char* caption;
    QKeySequence::StandardKey key;
    const char* slot;
  } edits[] = {
      {"actEditCut", "Cu&t", QKeySequence::Cut, "cut"},
      {"actEditCopy", "&Copy", QKeySequence::Copy, "copy"},
      {"actEditPaste", "&Paste", QKeySequence::Paste, "paste"},
      {"actEditSelectAll", "Select &All", QKeySequence::SelectAll, "selectAll"},
      {"actEditUndo", "&Undo", QKeySequence::Undo, "undo"},
      {"actEditDelete", "&Delete", QKeySequence::Delete, "delete"},
  };
  // The edit actions are added to the form itself rather than to a menu, so their shortcuts work
  // anywhere in the window. Each one passes its slot name to EditAction.
  for (const TEditAction& edit : edits) {
    QAction* action = NewAction(edit.name, edit.caption);
    action->setShortcut(edit.key);
    action->setShortcutContext(Qt::WindowShortcut);
    const char* slot = edit.slot;
    connect(action, &QAction::triggered, this, [this, slot] { EditAction(slot); });
    addAction(action);
  }

  // Pop-up menus.
  pmExport_ = new QMenu(this);
  pmExport_->setObjectName("pmExport");
  // The export pop-up, the tree pop-up and the File menu share the same action objects, so
  // SetLoggedOnState enables or disables them in every place at once.
  pmExport_->addActions({actTableToFile_, actTablesToFiles_, actQueryToFile_, actTablesToFile_});
  pmSession_ = new QMenu(this);
  pmSession_->setObjectName("pmSession");
  pmSession_->addActions({actTableToFileSession_, actTablesToFilesSession_, actQueryToFileSession_,
                          actTablesToFileSession_});
  // The recent session entries are rebuilt each time the menu opens, so they reflect the session
  // list at that moment.
  connect(pmSession_, &QMenu::aboutToShow, this, [this] { FillRecentSessions(pmSession_); });
  pmSql_ = new QMenu(this);
  pmSql_->setObjectName("pmSql");
  pmTree_ = new QMenu(this);
  pmTree_->setObjectName("pmTree");
  pmTree_->addActions({actTableToFile_, actTablesToFiles_, actQueryToFile_, actTablesToFile_});

  // One open dialog serves both sessions and SQL files. Each caller sets its title, default suffix
  // and filter before running it.
  dlgOpenForm_ = new QFileDialog(this);
  dlgOpenForm_->setObjectName("dlgOpenForm");
  dlgOpenForm_->setFileMode(QFileDialog::ExistingFile);
  dlgOpenForm_->setAcceptMode(QFileDialog::AcceptOpen);
}

void TMainForm::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  file->addActions({actTableToFile_, actQueryToFile_, actTablesToFiles_, actTablesToFile_});
  file->addSeparator();
  file->addActions({actQuery_, actOpenSql_});
  // The recent SQL files of the query button's drop-down, reachable from the
  // keyboard here as well.
  pmSql_->setTitle("Recent SQL Files");
  file->addMenu(pmSql_);
  file->addSeparator();
  // Kept as a member because SetLoggedOnState enables and disables the whole submenu.
  mnuOpenSession_ = file->addMenu("Open Session");
  mnuOpenSession_->setObjectName("mnuOpenSession");
  mnuOpenSession_->addActions(
      {actTableToFileSession_, actQueryToFileSession_, actTablesToFilesSession_, actTablesToFileSession_});
  connect(mnuOpenSession_, &QMenu::aboutToShow, this, [this] { FillRecentSessions(mnuOpenSession_); });
  file->addSeparator();
  file->addAction(actExit_);

  QMenu* database = menuBar()->addMenu("&Database");
  database->setObjectName("mnuDatabase");
  database->addActions({actLogon_, actLogoff_});
  database->addSeparator();
  database->addAction(actDatabaseInfo_);

  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  tools->addActions({actCreateBatchFile_, actScheduledTasks_});

  mnuWindow_ = menuBar()->addMenu("&Window");
  mnuWindow_->setObjectName("mnuWindow");
  // The order of these rows matters: windowActions_[2] below is expected to be Close.
  struct TWindowAction {
    const char* name;
    const char* caption;
    std::function<void()> run;
  } windows[] = {
      {"actWindowArrange", "&Arrange", [this] { mdiClient_->tileSubWindows(); }},
      {"actWindowCascade", "&Cascade", [this] { mdiClient_->cascadeSubWindows(); }},
      {"actWindowClose", "C&lose", [this] { mdiClient_->closeActiveSubWindow(); }},
      {"actWindowMinimizeAll", "&Minimize All",
       [this] {
         for (QMdiSubWindow* window : mdiClient_->subWindowList()) window->showMinimized();
       }},
      {"actWindowTileHorizontal", "Tile &Horizontally", [this] { TileChildren(Qt::Horizontal); }},
      {"actWindowTileVertical", "&Tile Vertically", [this] { TileChildren(Qt::Vertical); }},
  };
  // Each run function is copied into its connection, so the local table can go away afterwards.
  for (TWindowAction& window : windows) {
    QAction* action = NewAction(window.name, window.caption);
    connect(action, &QAction::triggered, this, window.run);
    windowActions_ << action;
  }
  // Index 2 is the "C&lose" row, which gets the platform close shortcut.
  windowActions_[2]->setShortcut(QKeySequence::Close);
  mnuWindow_->addActions(windowActions_);
  connect(mnuWindow_, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);
  // The window actions are enabled only while there are child windows. formManager_ is still null
  // while the menus are built, so they start disabled.
  connect(mdiClient_, &QMdiArea::subWindowActivated, this, [this] {
    for (QAction* action : windowActions_) action->setEnabled(formManager_ && formManager_->ChildCount() > 0);
  });

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  QAction* content = help->addAction("Content");
  content->setObjectName("actHelpContent");
  content->setShortcut(QKeySequence::HelpContents);
  connect(content, &QAction::triggered, this, [this] { OpenHelpTopic(this, "index.html"); });
  help->addSeparator();
  QAction* showLog = help->addAction("Show Log");
  showLog->setObjectName("actShowLog");
  connect(showLog, &QAction::triggered, this, [this] { formManager_->ShowLog(); });
  QAction* exceptionFile = help->addAction("Open Exception File");
  exceptionFile->setObjectName("actOpenExceptionFile");
  connect(exceptionFile, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      // Falls back to the program's fixed name when no TApp instance exists.
      const std::string appName = TApp::Exists() ? TApp::Instance().AppName() : std::string("Quillbarrow");
      OpenWithDesktop(this, Q(GetExceptionLogFile(appName)));
    });
  });
  help->addSeparator();
  QAction* homepage = help->addAction("Homepage");
  homepage->setObjectName("actHomepage");
  connect(homepage, &QAction::triggered, this, [this] { OpenHelpTopic(this, "index.html"); });
  QAction* mail = help->addAction("Support Email");
  mail->setObjectName("actSupportEmail");
  connect(mail, &QAction::triggered, this, [this] {
    // A mailto link with only a subject; the recipient is left for the user to fill in.
    const QUrl url(QString("mailto:?subject=Quillbarrow %1").arg(kVersion));
    if (!QDesktopServices::openUrl(url)) ShowMessage(this, "No mail program is set up on this desktop.");
  });
  QAction* update = help->addAction("Check Update");
  update->setObjectName("actCheckUpdate");
  connect(update, &QAction::triggered, this, [this] { dialogFactory_.CheckUpdate(); });
  help->addSeparator();
  QAction* about = help->addAction("About Quillbarrow");
  about->setObjectName("actAbout");
  connect(about, &QAction::triggered, this, [this] { dialogFactory_.ShowAbout(); });
}

void TMainForm::CreateToolBar() {
  tlbMain_ = addToolBar("Main");
  tlbMain_->setObjectName("tlbMain");
  tlbMain_->setMovable(false);
  tlbMain_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QStyle* s = style();
  // Makes an auto-raised tool button with text beside its icon and adds it to the main toolbar.
  auto button = [this](const char* name) {
    auto* b = new QToolButton(tlbMain_);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    tlbMain_->addWidget(b);
    return b;
  };
  btnLogon_ = button("btnLogon");
  btnLogon_->setDefaultAction(actLogon_);
  btnLogoff_ = button("btnLogoff");
  btnLogoff_->setDefaultAction(actLogoff_);
  tlbMain_->addSeparator();
  btnExport_ = button("btnExport");
  btnExport_->setText("Export");
  btnExport_->setToolTip("Export");
  btnExport_->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
  btnExport_->setMenu(pmExport_);
  // A click anywhere on the button opens the menu, since the button has no action of its own.
  btnExport_->setPopupMode(QToolButton::InstantPopup);
  btnSessions_ = button("btnSessions");
  btnSessions_->setText("Open Session");
  btnSessions_->setToolTip("Open Session");
  btnSessions_->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
  btnSessions_->setMenu(pmSession_);
  btnSessions_->setPopupMode(QToolButton::InstantPopup);
  btnQuery_ = button("btnQuery");
  btnQuery_->setDefaultAction(actQuery_);
  btnQuery_->setMenu(pmSql_);
  // The main part of the button runs the SQL query action, and its arrow opens the recent SQL file
  // list.
  btnQuery_->setPopupMode(QToolButton::MenuButtonPopup);
  tlbMain_->addSeparator();
  btnTaskList_ = button("btnTaskList");
  btnTaskList_->setDefaultAction(actTaskList_);
}

void TMainForm::CreateClientArea() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("splMain");
  // Neither panel can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);

  pnlBg_ = new QWidget(splitter_);
  pnlBg_->setObjectName("pnlBg");
  pnlSchema_ = new QWidget(pnlBg_);
  pnlSchema_->setObjectName("pnlSchema");
  lblSchema_ = new QLabel("&Schema", pnlSchema_);
  lblSchema_->setObjectName("lblSchema");
  cbbSchema_ = new QComboBox(pnlSchema_);
  cbbSchema_->setObjectName("cbbSchema");
  cbbSchema_->setEnabled(false);
  // Links the label to the schema combo box.
  SetFieldLabel(*lblSchema_, *cbbSchema_);
  auto* schemaLayout = new QHBoxLayout(pnlSchema_);
  schemaLayout->setContentsMargins(0, 0, 0, 0);
  schemaLayout->addWidget(lblSchema_);
  schemaLayout->addWidget(cbbSchema_, 1);

  tvDB_ = new QTreeWidget(pnlBg_);
  tvDB_->setObjectName("tvDB");
  tvDB_->setHeaderHidden(true);
  tvDB_->setColumnCount(1);
  tvDB_->setAccessibleName("Database objects");
  tvDB_->setSelectionMode(QAbstractItemView::SingleSelection);
  tvDB_->setUniformRowHeights(true);
  // A long database path keeps its file name in sight.
  tvDB_->setTextElideMode(Qt::ElideMiddle);
  // The selection stays visible while the tree has no focus.
  QPalette palette = tvDB_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  tvDB_->setPalette(palette);
  tvDB_->addAction(actViewTableData_);

  auto* left = new QVBoxLayout(pnlBg_);
  left->setContentsMargins(2, 2, 0, 2);
  left->addWidget(pnlSchema_);
  left->addWidget(tvDB_, 1);

  auto* right = new QWidget(splitter_);
  right->setObjectName("pnlClient");
  // The tab strip stays hidden until a child window is added, since TMDIPager::AddChild shows it.
  pgcChild_ = new QTabBar(right);
  pgcChild_->setObjectName("pgcChild");
  pgcChild_->setAccessibleName("Child windows");
  pgcChild_->setExpanding(false);
  pgcChild_->setDocumentMode(true);
  pgcChild_->setElideMode(Qt::ElideRight);
  pgcChild_->setUsesScrollButtons(true);
  pgcChild_->setVisible(false);
  mdiClient_ = new QMdiArea(right);
  mdiClient_->setObjectName("mdiClient");
  mdiClient_->setAccessibleName("Child window area");
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 2, 2, 2);
  rightLayout->setSpacing(0);
  rightLayout->addWidget(pgcChild_);
  rightLayout->addWidget(mdiClient_, 1);

  splitter_->addWidget(pnlBg_);
  splitter_->addWidget(right);
  // When the window grows, only the child area widens; the tree keeps its width.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // 233 pixels for the tree and the rest of the 952-pixel start width for the child area.
  splitter_->setSizes({233, 952 - 233});
  setCentralWidget(splitter_);
}

void TMainForm::SetLoggedOnState(bool loggedOn) {
  loggedOn_ = loggedOn;
  // Every action that needs a connection follows the logon state, and Logon itself does the
  // opposite.
  for (QAction* action :
       {actLogoff_, actTableToFile_, actQueryToFile_, actTablesToFile_, actTablesToFiles_, actTableToFileSession_,
        actQueryToFileSession_, actTablesToFileSession_, actTablesToFilesSession_, actQuery_, actOpenSql_,
        actCreateBatchFile_, actTaskList_})
    action->setEnabled(loggedOn);
  actLogon_->setEnabled(!loggedOn);
  btnExport_->setEnabled(loggedOn);
  btnSessions_->setEnabled(loggedOn);
  btnTaskList_->setEnabled(loggedOn);
  mnuOpenSession_->setEnabled(loggedOn);
  // The window actions depend on whether child windows exist, not on the logon state.
  for (QAction* action : windowActions_) action->setEnabled(formManager_ && formManager_->ChildCount() > 0);
}

void TMainForm::Logon() {
  // A cancelled or failed logon changes nothing on the form.
  if (!facade_.Logon()) return;
  SetLoggedOnState(true);
  setWindowTitle("Quillbarrow -- " + Q(facade_.DatabaseDescription()));
  // The tree is filled from the factory only after the connection succeeds.
  objectView_->SetFactory(factory_);
  statusBar()->showMessage("Connected: " + Q(facade_.DatabaseDescription()));
}

void TMainForm::Logoff() {
  if (!facade_.Logoff()) return;
  // The children go first: a maximized child gives the caption it changed
  // back when it closes.
  formManager_->CloseAllChildren();
  SetLoggedOnState(false);
  objectView_->Clear();
  setWindowTitle("Quillbarrow -- Not Logged On");
  statusBar()->clearMessage();
}

void TMainForm::showEvent(QShowEvent* event) {
  // The first show alone resizes, centres and schedules the logon; later shows, such as after a
  // restore, do nothing more.
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (QScreen* screen = this->screen()) {
    // The start size, made smaller on a screen that cannot hold it (a small
    // screen at a large scale), centred on the desktop.
    const QRect available = screen->availableGeometry();
    // The frame is the title bar and borders, taken as the frame size minus the client size, so
    // the whole window fits. For example, with 1024 by 600 available and a 16 by 39 frame, the
    // client is capped at 1008 by 561, so 952 by 670 becomes 952 by 561.
    const QSize frame = frameGeometry().size() - size();
    resize(size().boundedTo(available.size() - frame));
    move(available.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  // A zero delay runs the logon after the event loop has shown the window, not during the show
  // event.
  if (logonOnShow_) QTimer::singleShot(0, this, [this] { RunGuarded([this] { AfterShow(); }); });
}

void TMainForm::AfterShow() {
  // The start dialog appears only if a connection exists after this, so cancelling the logon skips
  // it.
  if (!facade_.IsConnected()) Logon();
  if (facade_.IsConnected()) dialogFactory_.ShowStartDialogOnce();
}

void TMainForm::NewExport(QAction* action) {
  // Maps each export action's object name to the convert type the wizard runs.
  static const std::pair<const char*, const char*> kKinds[] = {
      {"actTableToFile", "TableToSelectFile"},
      {"actQueryToFile", "QueryToSelectFile"},
      {"actTablesToFile", "TableSetToSelectFile"},
      {"actTablesToFiles", "TableSetToSelectFileSet"},
  };
  for (const auto& [name, kind] : kKinds)
    if (action->objectName() == name) {
      // The table selected in the tree, if any, is passed on for the wizard to use.
      RunNewExportWizard(kind, this, objectView_ ? objectView_->SelectedTable() : std::string());
      BringToFront();
      return;
    }
  // Only an action missing from the table above reaches this point.
  throw Exception("No export kind for the action " + action->objectName().toStdString());
}

void TMainForm::BringToFront() {
  raise();
  activateWindow();
}

void TMainForm::OpenSessionAction(const std::string& convertType, const QString& defaultExt, const QString& filter) {
  dlgOpenForm_->setWindowTitle("Open Session");
  dlgOpenForm_->setDefaultSuffix(defaultExt);
  dlgOpenForm_->setNameFilter(filter);
  // Where the save window puts sessions (or the nearest folder above it that
  // exists).
  QDir folder(SessionsFolder());
  // Climbs to the nearest existing parent folder. cdUp fails at the root, which ends the loop even
  // if nothing exists.
  while (!folder.exists() && folder.cdUp()) {
  }
  dlgOpenForm_->setDirectory(folder);
  const QString file = RunOpenFileDialog(*dlgOpenForm_);
  // An empty name means the user cancelled the dialog.
  if (file.isEmpty()) return;
  OpenSessionFile(convertType, file);
}

std::unique_ptr<TConvertTypeOptions> TMainForm::OpenSessionFile(const std::string& convertType,
                                                                const QString& fileName) {
  // Throws if the file is missing or the session factory does not exist, before any wizard opens.
  std::unique_ptr<TConvertTypeOptions> kind = LoadSessionKind(convertType, fileName.toStdString());
  RunSessionWizard(*kind, fileName.toStdString(), this);
  BringToFront();
  return kind;
}

void TMainForm::FillRecentSessions(QMenu* menu) {
  // What an earlier showing added goes first.
  for (QAction* action : menu->actions())
    if (action->property("recentSession").isValid()) {
      menu->removeAction(action);
      // The removed entries are deleted later rather than at once.
      action->deleteLater();
    }
  // The kinds in the order of the menu's session actions.
  for (QAction* sessionAction : menu->actions()) {
    const auto* kind = std::find_if(std::begin(TStartTaskDlg::kSessionKinds), std::end(TStartTaskDlg::kSessionKinds),
                                    [sessionAction](const TStartTaskDlg::TSessionKind& k) {
                                      return sessionAction->objectName() == k.Action;
                                    });
    // Menu actions that match no session kind, such as separators, are skipped.
    if (kind == std::end(TStartTaskDlg::kSessionKinds)) continue;
    const std::vector<std::string> files = TSessionManager::RecentSessions(kind->ConvertType);
    if (files.empty()) continue;
    QAction* section = menu->addSection(QString("Recent: ") + kind->Caption);
    section->setProperty("recentSession", QString());
    const std::string convertType = kind->ConvertType;
    for (const std::string& file : files) {
      const QString name = Q(file);
      QAction* item = menu->addAction(PlainMenuText(name));
      item->setProperty("recentSession", name);
      // Recent entries are listed even when logged off, but then they cannot be chosen.
      item->setEnabled(loggedOn_);
      connect(item, &QAction::triggered, this,
              [this, convertType, name] { RunGuarded([this, &convertType, &name] { OpenSessionFile(convertType, name); }); });
    }
  }
}

void TMainForm::OpenSqlFileAction() {
  dlgOpenForm_->setWindowTitle("Open SQL File");
  dlgOpenForm_->setDefaultSuffix("sql");
  dlgOpenForm_->setNameFilter("SQL files (*.sql)");
  const QString file = RunOpenFileDialog(*dlgOpenForm_);
  if (file.isEmpty()) return;
  // A cancelled dialog returns an empty name and opens nothing.
  formManager_->OpenSqlFile(file);
}

void TMainForm::ViewTableData() {
  const std::string object = objectView_->SelectedObject();
  // Needs both a selected object and a factory; otherwise the user gets a prompt and nothing
  // opens.
  if (object.empty() || !factory_) {
    ShowMessage(this, "Please select a table or view.");
    return;
  }
  // The dictionary builds the select-all statement for the object in the current schema, and it
  // opens in an SQL view.
  formManager_->ViewSql(Q(factory_->Dictionary().SelectAllSql(objectView_->CurrentSchema(), object)));
}

void TMainForm::ShowDatabaseInfo() { TDBInfoDlg::Execute(this); }

void TMainForm::FillWindowMenu() {
  // Everything except the fixed window actions is removed. Only actions owned by the menu are
  // deleted: the separator and the numbered entries made here.
  for (QAction* action : mnuWindow_->actions())
    if (!windowActions_.contains(action)) {
      mnuWindow_->removeAction(action);
      if (action->parent() == mnuWindow_) delete action;
    }
  const int count = formManager_->ChildCount();
  for (QAction* action : windowActions_) action->setEnabled(count > 0);
  // With no children, only the fixed window actions are shown, all disabled.
  if (count == 0) return;
  // Made owned by the menu so the cleanup pass above deletes it.
  mnuWindow_->addSeparator()->setParent(mnuWindow_);
  const int active = formManager_->Pager().ActiveIndex();
  for (int i = 0; i < count; ++i) {
    const QString caption = formManager_->Pager().Tabs()->tabText(i).trimmed();
    // The first nine entries get a keyboard accelerator: i = 0 gives "&1 ", while i = 9 gives "10
    // " with none.
    const QString number = i < 9 ? QString("&%1 ").arg(i + 1) : QString("%1 ").arg(i + 1);
    auto* item = new QAction(number + PlainMenuText(caption), mnuWindow_);
    item->setCheckable(true);
    // The entry for the active tab is checked.
    item->setChecked(i == active);
    connect(item, &QAction::triggered, this, [this, i] { formManager_->SetActiveChild(i); });
    mnuWindow_->addAction(item);
  }
}

void TMainForm::TileChildren(Qt::Orientation orientation) {
  QList<QMdiSubWindow*> windows;
  // Only windows that are visible and not minimized are tiled.
  for (QMdiSubWindow* window : mdiClient_->subWindowList())
    if (window->isVisible() && !window->isMinimized()) windows << window;
  if (windows.isEmpty()) return;
  const QRect area = mdiClient_->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* window = windows[i];
    // A maximized window must return to normal before setGeometry can place it.
    window->showNormal();
    if (orientation == Qt::Horizontal) {
      // One above the other, each as wide as the area.
      const int top = area.height() * i / n;
      window->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    } else {
      // The same split across the width, with the windows side by side.
      const int left = area.width() * i / n;
      window->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
    }
  }
}

void TMainForm::EditAction(const char* slot) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  // Delete has no matching slot on these widgets, so it is done by hand. Read-only text edits are
  // left as they are.
  if (std::string_view(slot) == "delete") {
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
      line->del();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
      if (!plain->isReadOnly()) plain->textCursor().deleteChar();
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
      if (!rich->isReadOnly()) rich->textCursor().deleteChar();
    }
    return;
  }
  // Other edit commands call the slot with that name only when the focused widget has such a
  // method. Otherwise the command does nothing.
  if (focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature((std::string(slot) + "()").c_str())) >= 0)
    QMetaObject::invokeMethod(focus, slot);
}

void TMainForm::SetBusy(bool busy) {
  // Shows the moving busy bar and a status message while the object view reads the tables and
  // views.
  prbBusy_->setVisible(busy);
  if (busy)
    statusBar()->showMessage("Reading the tables and views ...");
  else
    statusBar()->clearMessage();
}

}  // namespace qb
