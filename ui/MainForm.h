#pragma once
// The main window of the windowed program: logon and logoff, the database
// tree, the four exports and their saved sessions, the SQL windows in tabs,
// the start dialog and the small windows.

#include <QIcon>
#include <QMainWindow>
#include <array>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace qb {

class TConvertTypeOptions;
class TDBConvertFormManager;
class TDBObjectFactory;
class TDBObjectView;
class TSqlMruList;
class TMainForm;

// Logon, logoff and connection state on top of the database object factory.
class TDBFacade {
public:
  explicit TDBFacade(TDBObjectFactory* factory) : factory_(factory) {}
  // Closes an open connection (and tunnel), shows the logon dialog; true
  // when the connection is open afterwards.
  bool Logon();
  // True when the connection is closed afterwards.
  bool Logoff();
  bool IsConnected() const;
  // The dictionary's description of the connection (window caption).
  std::string DatabaseDescription() const;
  TDBObjectFactory* Factory() const { return factory_; }

private:
  TDBObjectFactory* factory_;
};

// Shows the start dialog and the about box.
class TDialogFactory {
public:
  explicit TDialogFactory(TMainForm& mainForm) : mainForm_(mainForm) {}
  // The start dialog, modal.
  void ShowStartDialog();
  // The start dialog unless "NotShowLaunch" is set, and only once in a run.
  void ShowStartDialogOnce();
  void ShowAbout();
  void CheckUpdate();
  bool StartDialogShown() const { return startDialogShown_; }

private:
  TMainForm& mainForm_;
  bool startDialogShown_ = false;
};

// What opening a saved session of an action's kind builds: the kind of the
// action (ConvertType, SourceType) with the destination type read from the
// file; for "TableSetToSelectFileSet" "Set" is appended unless the type holds
// it already. The file is loaded through the session object factory, so a
// file that cannot be loaded raises the loading error.
std::unique_ptr<TConvertTypeOptions> LoadSessionKind(const std::string& convertType, const std::string& fileName);

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // Works on `factory` (the application's source database factory when
  // none is given).
  explicit TMainForm(TDBObjectFactory* factory = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Logon and logoff as the actions run them.
  void Logon();
  void Logoff();
  bool LoggedOn() const { return loggedOn_; }

  // After the window is shown: logon when not connected, then the start
  // dialog once. Runs by itself after the first show unless switched off.
  void AfterShow();
  void SetLogonOnShow(bool logon) { logonOnShow_ = logon; }

  // Opens a saved session of a kind ("TableToSelectFile", ...) from a file:
  // what the four session actions and the start dialog's recent sessions do
  // after a file is chosen. The wizard of the kind opens on its summary page
  // and this returns when it has closed, with the session kind built for the
  // file.
  std::unique_ptr<TConvertTypeOptions> OpenSessionFile(const std::string& convertType, const QString& fileName);

  // The data of the selected table or view in a new SQL window.
  void ViewTableData();

  TDBObjectView& ObjectView() const { return *objectView_; }
  TDBConvertFormManager& FormManager() const { return *formManager_; }
  TDialogFactory& DialogFactory() { return dialogFactory_; }
  TDBFacade& Facade() { return facade_; }
  TSqlMruList& SqlFiles() const { return *sqlMru_; }

protected:
  void showEvent(QShowEvent* event) override;
  // While an export runs: asks whether to stop it and close; on yes the
  // run stops as Stop ends it and the window closes when it ended.
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateClientArea();
  void SetLoggedOnState(bool loggedOn);
  // The format dialog, then the wizard of the action's kind.
  void NewExport(QAction* action);
  void BringToFront();
  void OpenSessionAction(const std::string& convertType, const QString& defaultExt, const QString& filter);
  // After the session actions of a session menu, the recent session files of
  // each kind, under a heading "Recent: " + the kind's caption.
  void FillRecentSessions(QMenu* menu);
  void OpenSqlFileAction();
  void ShowDatabaseInfo();
  void FillWindowMenu();
  void TileChildren(Qt::Orientation orientation);
  void EditAction(const char* slot);
  void SetBusy(bool busy);
  QAction* NewAction(const char* name, const QString& caption, const QString& hint = QString());

  TDialogFactory dialogFactory_;
  TDBObjectFactory* factory_;
  TDBFacade facade_;
  std::unique_ptr<TSqlMruList> sqlMru_;
  std::unique_ptr<TDBConvertFormManager> formManager_;
  TDBObjectView* objectView_ = nullptr;
  bool loggedOn_ = false;
  bool logonOnShow_ = true;
  bool shownOnce_ = false;

  // Controls.
  QToolBar* tlbMain_ = nullptr;
  QToolButton* btnLogon_ = nullptr;
  QToolButton* btnLogoff_ = nullptr;
  QToolButton* btnExport_ = nullptr;
  QToolButton* btnSessions_ = nullptr;
  QToolButton* btnQuery_ = nullptr;
  QToolButton* btnTaskList_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* pnlBg_ = nullptr;
  QWidget* pnlSchema_ = nullptr;
  QLabel* lblSchema_ = nullptr;
  QComboBox* cbbSchema_ = nullptr;
  QTreeWidget* tvDB_ = nullptr;
  QTabBar* pgcChild_ = nullptr;
  QMdiArea* mdiClient_ = nullptr;
  QFileDialog* dlgOpenForm_ = nullptr;
  std::array<QIcon, 5> ilDBObject_;
  QProgressBar* prbBusy_ = nullptr;

  QMenu* pmExport_ = nullptr;
  QMenu* pmSession_ = nullptr;
  QMenu* pmSql_ = nullptr;
  QMenu* pmTree_ = nullptr;
  QMenu* mnuOpenSession_ = nullptr;
  QMenu* mnuWindow_ = nullptr;

  // Actions.
  QAction* actLogon_ = nullptr;
  QAction* actLogoff_ = nullptr;
  QAction* actTableToFile_ = nullptr;
  QAction* actQueryToFile_ = nullptr;
  QAction* actTablesToFile_ = nullptr;
  QAction* actTablesToFiles_ = nullptr;
  QAction* actTableToFileSession_ = nullptr;
  QAction* actQueryToFileSession_ = nullptr;
  QAction* actTablesToFileSession_ = nullptr;
  QAction* actTablesToFilesSession_ = nullptr;
  QAction* actQuery_ = nullptr;
  QAction* actOpenSql_ = nullptr;
  QAction* actCreateBatchFile_ = nullptr;
  QAction* actExit_ = nullptr;
  QAction* actViewTableData_ = nullptr;
  QAction* actDatabaseInfo_ = nullptr;
  QAction* actScheduledTasks_ = nullptr;
  QAction* actTaskList_ = nullptr;
  QList<QAction*> windowActions_;
};

}  // namespace qb
