#pragma once
// The scheduled tasks of the program: entries of the user's crontab that run
// its scripts (app/TaskScheduler.h). The "Task Scheduler" window lists them
// and creates, changes, runs and deletes them; the task window edits one.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/TaskScheduler.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

namespace qb {

class TFileNameEdit;

// "New Task" / "Task Properties": the name, the script, when it runs and
// whether it is enabled.
class TTaskEditDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTaskEditDlg(QWidget* parent = nullptr);

  // Shows a task; for a new one only the script may be given.
  void SetTask(const TScheduledTask& task);
  // The task the fields describe.
  TScheduledTask Task() const;
  // OK: the task is checked (name, schedule, script: a file that exists and
  // can be run) and the window closes; otherwise the message is shown and
  // the window stays with the field in question focused.
  bool CheckFields();

  QLineEdit* NameEdit() const { return edtTaskName_; }
  TFileNameEdit* ScriptEdit() const { return edtScript_; }
  QComboBox* RunList() const { return cbbRun_; }
  QTimeEdit* TimeEdit() const { return tmeTime_; }
  QSpinBox* MinuteEdit() const { return spnMinute_; }
  QComboBox* WeekDayList() const { return cbbWeekDay_; }
  QSpinBox* MonthDayEdit() const { return spnMonthDay_; }
  QLineEdit* CustomEdit() const { return edtSchedule_; }
  QCheckBox* EnabledBox() const { return chkEnabled_; }
  QLabel* NextRunLabel() const { return lblNextRun_; }

private:
  void ShowScheduleFields();
  void UpdateNextRun();
  TSimpleSchedule Schedule() const;

  QLineEdit* edtTaskName_;
  TFileNameEdit* edtScript_;
  QComboBox* cbbRun_;
  QTimeEdit* tmeTime_;
  QSpinBox* spnMinute_;
  QComboBox* cbbWeekDay_;
  QSpinBox* spnMonthDay_;
  QLineEdit* edtSchedule_;
  QCheckBox* chkEnabled_;
  QLabel* lblNextRun_;
  std::vector<QWidget*> timeRow_, minuteRow_, weekDayRow_, monthDayRow_, customRow_;
  // A command that is not one script path stays as it was unless changed.
  std::string originalCommand_;
};

// "Task Scheduler": the program's tasks in the user's crontab.
class TTaskListForm : public QDialog {
  Q_OBJECT
public:
  explicit TTaskListForm(QWidget* parent = nullptr);

  // Reads the crontab again; a crontab that cannot be read empties the list
  // and says why.
  void Refresh();
  // The task window for a new task; `script` fills its script and name.
  // True when a task was created.
  bool NewTask(const QString& script = QString());
  // The task window of the selected task; true when it was changed.
  bool EditSelected();
  // Runs the selected task's command now, in the background, as cron would.
  void RunSelected();
  // Deletes the selected task after a confirmation.
  void DeleteSelected();

  const std::vector<TScheduledTask>& Tasks() const { return tasks_; }
  QTableWidget* Grid() const { return grdTasks_; }
  QLabel* StatusLabel() const { return lblStatus_; }

  // How the task window is answered: the default shows it modally; a test
  // fills it instead. Returns whether it was accepted.
  using TEditRunner = std::function<bool(TTaskEditDlg& dialog)>;
  static TEditRunner SetEditRunner(TEditRunner runner);

private:
  const TScheduledTask* Selected() const;
  bool RunEditor(TTaskEditDlg& dialog, const std::string& oldName);
  void UpdateButtons();

  std::vector<TScheduledTask> tasks_;
  QTableWidget* grdTasks_;
  QLabel* lblStatus_;
  QPushButton* btnRun_;
  QPushButton* btnDelete_;
  QPushButton* btnProperties_;
};

// Shows the task list modally; with a script, its new-task window opens at
// once for it (what "Create && Schedule Task" does).
void ShowTaskList(QWidget* parent, const QString& newTaskScript = QString());

}  // namespace qb
