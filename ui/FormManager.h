#pragma once
// Opens and arranges the child windows of the main window (its SQL windows)
// and the windows of the program beside them (the log).

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QTabBar;

namespace qb {

class TDBObjectFactory;
class TMDIPager;
class TSqlForm;
class TSqlMruList;

class TFormManager {
public:
  virtual ~TFormManager() = default;
  virtual void SetActiveChild(int index) = 0;
  virtual int ChildCount() const = 0;
  virtual void CloseAllChildren() = 0;
  virtual void ShowTaskList() = 0;
  virtual void ShowLog() = 0;
};

// Child windows with a tab each.
class TMDIFormManager : public TFormManager {
public:
  TMDIFormManager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area);
  ~TMDIFormManager() override;
  void SetActiveChild(int index) override;
  int ChildCount() const override;
  void CloseAllChildren() override;
  TMDIPager& Pager() const { return *pager_; }

protected:
  // Adds a child window; a window that cannot be made is reported in the
  // "System Error" box and gives nothing.
  QMdiSubWindow* AddChild(const std::function<QWidget*()>& create, const QString& caption);
  QMainWindow* MainWindow() const { return mainWindow_; }

private:
  QMainWindow* mainWindow_;
  TMDIPager* pager_;  // owned by the main window
};

// The in-memory debug log of the program.
class TLogForm : public QDialog {
  Q_OBJECT
public:
  explicit TLogForm(QWidget* parent = nullptr);
  // Shows the log as it is now.
  void RefreshLog();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QPlainTextEdit* memLog_;
};

// Adds the task list and the log window.
class TConvertFormManager : public TMDIFormManager {
public:
  using TMDIFormManager::TMDIFormManager;
  // "Task Scheduler": the program's tasks in the user's crontab.
  void ShowTaskList() override;
  void ShowLog() override;
  TLogForm* LogForm() const { return logForm_; }

private:
  QPointer<TLogForm> logForm_;
};

// Adds the SQL windows, which work on the source database's factory.
class TDBConvertFormManager : public TConvertFormManager {
public:
  // The SQL windows work on `factory`'s connection.
  TDBConvertFormManager(QMainWindow* mainWindow, QTabBar* tabs, QMdiArea* area, TSqlMruList& sqlFiles,
                        TDBObjectFactory* factory);
  // A new SQL window, tab " Query".
  QMdiSubWindow* OpenSqlWindow();
  // The file in a new SQL window, tab " " + its name without folder; the file
  // becomes the first recent SQL file.
  QMdiSubWindow* OpenSqlFile(const QString& fileName);
  // The text in a new SQL window, tab " " + the text; the window runs it at
  // once.
  QMdiSubWindow* ViewSql(const QString& sql);

private:
  TSqlForm* NewSqlForm() const;

  TSqlMruList& sqlFiles_;
  TDBObjectFactory* factory_;
};

}  // namespace qb
