/*
 * Lists the user's scheduled tasks, read through TTaskScheduler, and lets them be created, edited,
 * started at once or deleted. Each action runs inside RunGuarded, and every change is followed by
 * Refresh, which rebuilds tasks_ and the grid together so that grid row n always shows tasks_[n].
 * TTaskEditDlg turns a TScheduledTask into form fields and back; the schedule is either a simple
 * kind picked from a list or custom text. The dialog checks its fields before it accepts. A static
 * edit runner, when set, takes the place of the edit dialog's exec.
 */
#include "ui/TaskListForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "platform/Paths.h"
#include "platform/Utf8.h"
#include "ui/FileNameEdit.h"
#include "ui/Prompts.h"

namespace qb {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// This order must follow TSimpleSchedule::TKind, because the list index is cast to a kind and a
// kind is set back as an index.
constexpr const char* kRunChoices[] = {"Every Hour", "Every Day", "Every Week", "Every Month", "Custom"};
// Sunday comes first, so the saved WeekDay runs from 0 for Sunday to 6 for Saturday.
constexpr const char* kWeekDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A function-local static that holds the runner; while it is empty, the edit dialog runs with
// exec.
TTaskListForm::TEditRunner& EditRunner() {
  static TTaskListForm::TEditRunner runner;
  return runner;
}

// Empty when NextRunTime finds no next time; otherwise the local date and time, to the minute.
QString NextRunText(const std::string& schedule) {
  const std::optional<std::time_t> next = NextRunTime(schedule, std::time(nullptr));
  if (!next) return QString();
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*next)).toString("yyyy-MM-dd HH:mm");
}

}  // namespace

// ---------------------------------------------------------------- TTaskEditDlg

TTaskEditDlg::TTaskEditDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TaskEditDlg");
  setWindowTitle("New Task");
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // The label and field are returned together, so a whole row can be shown or hidden at once.
  auto row = [this, form](const char* labelName, const QString& caption, QWidget* field, const char* fieldName) {
    field->setObjectName(fieldName);
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    SetFieldLabel(*label, *field);
    form->addRow(label, field);
    return std::vector<QWidget*>{label, field};
  };
  edtTaskName_ = new QLineEdit(this);
  row("lblTaskName", "&Name:", edtTaskName_, "edtTaskName");
  edtScript_ = new TFileNameEdit(this);
  edtScript_->SetFilter("Shell scripts (*.sh)|*.sh|All files (*)|*");
  edtScript_->SetDefaultExt("sh");
  row("lblScript", "&Script:", edtScript_, "edtScript");
  cbbRun_ = new QComboBox(this);
  for (const char* choice : kRunChoices) cbbRun_->addItem(choice);
  row("lblRun", "&Run:", cbbRun_, "cbbRun");
  tmeTime_ = new QTimeEdit(this);
  tmeTime_->setDisplayFormat("HH:mm");
  timeRow_ = row("lblTime", "&At:", tmeTime_, "tmeTime");
  spnMinute_ = new QSpinBox(this);
  spnMinute_->setRange(0, 59);
  minuteRow_ = row("lblMinute", "At &Minute:", spnMinute_, "spnMinute");
  cbbWeekDay_ = new QComboBox(this);
  for (const char* day : kWeekDays) cbbWeekDay_->addItem(day);
  weekDayRow_ = row("lblWeekDay", "&On:", cbbWeekDay_, "cbbWeekDay");
  spnMonthDay_ = new QSpinBox(this);
  spnMonthDay_->setRange(1, 31);
  monthDayRow_ = row("lblMonthDay", "On &Day:", spnMonthDay_, "spnMonthDay");
  edtSchedule_ = new QLineEdit(this);
  edtSchedule_->setPlaceholderText("minute hour day-of-month month day-of-week, e.g. 30 2 * * 1-5");
  customRow_ = row("lblSchedule", "S&chedule:", edtSchedule_, "edtSchedule");
  chkEnabled_ = new QCheckBox("&Enabled", this);
  chkEnabled_->setObjectName("chkEnabled");
  chkEnabled_->setChecked(true);
  // A row with an empty label, so the check box lines up with the fields above it.
  form->addRow(QString(), chkEnabled_);
  lblNextRun_ = new QLabel(this);
  lblNextRun_->setObjectName("lblNextRun");
  form->addRow(QString(), lblNextRun_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (CheckFields()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addWidget(buttons);

  // The defaults, every day at 02:00, are set before the change signals are connected; the two
  // calls below then update the rows and the next-run line once.
  cbbRun_->setCurrentIndex(TSimpleSchedule::skDaily);
  tmeTime_->setTime(QTime(2, 0));
  connect(cbbRun_, &QComboBox::currentIndexChanged, this, [this] {
    ShowScheduleFields();
    UpdateNextRun();
  });
  // Each field matches exactly one of the casts, so each one gets a single connection to
  // UpdateNextRun.
  for (QObject* field : {static_cast<QObject*>(tmeTime_), static_cast<QObject*>(spnMinute_),
                         static_cast<QObject*>(cbbWeekDay_), static_cast<QObject*>(spnMonthDay_),
                         static_cast<QObject*>(edtSchedule_)}) {
    if (auto* time = qobject_cast<QTimeEdit*>(field)) connect(time, &QTimeEdit::timeChanged, this, [this] { UpdateNextRun(); });
    if (auto* spin = qobject_cast<QSpinBox*>(field)) connect(spin, &QSpinBox::valueChanged, this, [this] { UpdateNextRun(); });
    if (auto* list = qobject_cast<QComboBox*>(field))
      connect(list, &QComboBox::currentIndexChanged, this, [this] { UpdateNextRun(); });
    if (auto* edit = qobject_cast<QLineEdit*>(field)) connect(edit, &QLineEdit::textChanged, this, [this] { UpdateNextRun(); });
  }
  ShowScheduleFields();
  UpdateNextRun();
  resize(560, sizeHint().height());
}

void TTaskEditDlg::ShowScheduleFields() {
  // The list index is the kind, because kRunChoices follows TKind.
  const auto kind = static_cast<TSimpleSchedule::TKind>(cbbRun_->currentIndex());
  auto show = [](const std::vector<QWidget*>& widgets, bool visible) {
    for (QWidget* widget : widgets) widget->setVisible(visible);
  };
  // Hourly shows only the minute; daily, weekly and monthly share the time row, and custom shows
  // only the schedule text.
  show(minuteRow_, kind == TSimpleSchedule::skHourly);
  show(timeRow_, kind == TSimpleSchedule::skDaily || kind == TSimpleSchedule::skWeekly ||
                     kind == TSimpleSchedule::skMonthly);
  show(weekDayRow_, kind == TSimpleSchedule::skWeekly);
  show(monthDayRow_, kind == TSimpleSchedule::skMonthly);
  show(customRow_, kind == TSimpleSchedule::skCustom);
}

TSimpleSchedule TTaskEditDlg::Schedule() const {
  TSimpleSchedule schedule;
  schedule.Kind = static_cast<TSimpleSchedule::TKind>(cbbRun_->currentIndex());
  // Hourly takes its minute from the minute spin box, the other kinds from the time edit; every
  // field is copied whatever the kind.
  schedule.Minute = schedule.Kind == TSimpleSchedule::skHourly ? spnMinute_->value() : tmeTime_->time().minute();
  schedule.Hour = tmeTime_->time().hour();
  schedule.WeekDay = cbbWeekDay_->currentIndex();
  schedule.MonthDay = spnMonthDay_->value();
  schedule.Custom = edtSchedule_->text().toStdString();
  return schedule;
}

void TTaskEditDlg::UpdateNextRun() {
  // Runs on every field change, so the line follows what is being typed.
  const std::string schedule = Schedule().ToSchedule();
  const std::string error = CheckSchedule(schedule);
  if (!error.empty()) {
    // An empty schedule clears the line instead of showing its error.
    lblNextRun_->setText(schedule.empty() ? QString() : Q(error));
    return;
  }
  const QString next = NextRunText(schedule);
  // The description, plus "; next run " and the time when a next time is found.
  lblNextRun_->setText(Q(DescribeSchedule(schedule)) + (next.isEmpty() ? QString() : "; next run " + next));
}

void TTaskEditDlg::SetTask(const TScheduledTask& task) {
  edtTaskName_->setText(Q(task.Name));
  const std::string script = task.Script();
  // A command that is not a script call is kept, so Task can return it unchanged if the field is
  // left as it is.
  originalCommand_ = script.empty() ? task.Command : std::string();
  edtScript_->SetFileName(Q(script.empty() ? task.Command : script));
  // Without a schedule, the constructor's defaults stay.
  if (!task.Schedule.empty()) {
    const TSimpleSchedule schedule = TSimpleSchedule::Parse(task.Schedule);
    cbbRun_->setCurrentIndex(schedule.Kind);
    // The time and the minute are both set from the parsed schedule, so switching the kind
    // afterwards keeps them.
    tmeTime_->setTime(QTime(schedule.Hour, schedule.Minute));
    spnMinute_->setValue(schedule.Minute);
    cbbWeekDay_->setCurrentIndex(schedule.WeekDay);
    spnMonthDay_->setValue(schedule.MonthDay);
    // Custom text is filled in only for custom schedules.
    edtSchedule_->setText(schedule.Kind == TSimpleSchedule::skCustom ? Q(schedule.Custom) : QString());
  }
  chkEnabled_->setChecked(task.Enabled);
  // Called directly, because setCurrentIndex signals nothing when the index does not change.
  ShowScheduleFields();
  UpdateNextRun();
}

TScheduledTask TTaskEditDlg::Task() const {
  TScheduledTask task;
  task.Name = edtTaskName_->text().trimmed().toStdString();
  task.Schedule = Schedule().ToSchedule();
  const std::string script = edtScript_->FileName().trimmed().toStdString();
  // An unchanged raw command is kept as it was; any other text becomes a command through
  // CommandForScript.
  task.Command = !originalCommand_.empty() && script == originalCommand_ ? originalCommand_
                                                                          : TScheduledTask::CommandForScript(script);
  // An empty script field always gives an empty command.
  if (script.empty()) task.Command.clear();
  task.Enabled = chkEnabled_->isChecked();
  return task;
}

bool TTaskEditDlg::CheckFields() {
  const TScheduledTask task = Task();
  // Shows the warning over the dialog's window, moves focus to the field concerned and returns
  // false.
  auto refuse = [](QWidget* field, const QString& message) {
    ShowMessage(field->window(), message, TMessageKind::mkWarning);
    field->setFocus(Qt::OtherFocusReason);
    return false;
  };
  if (const std::string error = task.Check(); !error.empty()) {
    // The field the message is about: the name, the schedule, the script.
    QWidget* field = edtScript_;
    // The name is checked alone, with a fixed schedule and command: if that still fails, the name
    // is at fault. Otherwise a failing schedule points to the schedule text, and anything else
    // points to the script.
    if (TScheduledTask{task.Name, "@daily", "x", true}.Check() != "")
      field = edtTaskName_;
    else if (!CheckSchedule(task.Schedule).empty())
      field = edtSchedule_;
    return refuse(field, Q(error));
  }
  // A script chosen in the window must exist and be a program to run.
  const std::string script = task.Script();
  // Only a command built from a script has a file to check; a kept raw command skips these tests.
  if (!script.empty()) {
    const QFileInfo info(Q(script));
    // A missing file is refused first, then an existing file that has no execute permission.
    if (!info.isFile()) return refuse(edtScript_, "File " + Q(script) + " does not exist.");
    if (!info.isExecutable())
      return refuse(edtScript_, "The script " + Q(script) + " cannot be run: it is not executable (chmod 700).");
  }
  return true;
}

// --------------------------------------------------------------- TTaskListForm

TTaskListForm::TEditRunner TTaskListForm::SetEditRunner(TEditRunner runner) {
  // The previous runner is returned, so the caller can restore it afterwards.
  TEditRunner previous = std::move(EditRunner());
  EditRunner() = std::move(runner);
  return previous;
}

TTaskListForm::TTaskListForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TaskListForm");
  setWindowTitle("Task Scheduler");
  // Five columns, one for each of the five cells Refresh fills.
  grdTasks_ = new QTableWidget(0, 5, this);
  grdTasks_->setObjectName("grdTasks");
  grdTasks_->setAccessibleName("Scheduled tasks");
  grdTasks_->setHorizontalHeaderLabels({"Name", "Schedule", "Next Run", "Status", "Script"});
  grdTasks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdTasks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdTasks_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdTasks_->verticalHeader()->hide();
  grdTasks_->horizontalHeader()->setStretchLastSection(true);
  // A long script path keeps its file name in sight.
  grdTasks_->setTextElideMode(Qt::ElideMiddle);
  // Each row is the font's height plus 8 pixels.
  grdTasks_->verticalHeader()->setDefaultSectionSize(grdTasks_->fontMetrics().height() + 8);

  auto* btnNew = new QPushButton("&New Task", this);
  btnNew->setObjectName("btnNewTask");
  btnRun_ = new QPushButton("&Run", this);
  btnRun_->setObjectName("btnRun");
  btnDelete_ = new QPushButton("&Delete", this);
  btnDelete_->setObjectName("btnDelete");
  btnProperties_ = new QPushButton("&Properties", this);
  btnProperties_->setObjectName("btnProperties");
  auto* btnRefresh = new QPushButton("Re&fresh", this);
  btnRefresh->setObjectName("btnRefresh");
  btnRefresh->setShortcut(QKeySequence::Refresh);
  auto* btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  // No button is an auto-default, so Enter does not click whichever button has focus.
  for (QPushButton* button : {btnNew, btnRun_, btnDelete_, btnProperties_, btnRefresh, btnClose})
    button->setAutoDefault(false);

  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setWordWrap(true);
  lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* note = new QLabel(
      "The tasks are entries of your crontab; cron runs them while the computer is on. Other entries of the crontab "
      "are not shown here and are never changed.",
      this);
  note->setObjectName("lblCrontab");
  note->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnNew, btnRun_, btnDelete_, btnProperties_, btnRefresh}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grdTasks_, 1);
  layout->addWidget(lblStatus_);
  layout->addWidget(note);
  layout->addLayout(buttons);

  // Every action runs through RunGuarded; Close only accepts the dialog.
  connect(btnNew, &QPushButton::clicked, this, [this] { RunGuarded([this] { NewTask(); }); });
  connect(btnRun_, &QPushButton::clicked, this, [this] { RunGuarded([this] { RunSelected(); }); });
  connect(btnDelete_, &QPushButton::clicked, this, [this] { RunGuarded([this] { DeleteSelected(); }); });
  connect(btnProperties_, &QPushButton::clicked, this, [this] { RunGuarded([this] { EditSelected(); }); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { RunGuarded([this] { Refresh(); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(grdTasks_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // Double-clicking a row opens its properties, as the Properties button does.
  connect(grdTasks_, &QTableWidget::cellDoubleClicked, this, [this] { RunGuarded([this] { EditSelected(); }); });
  UpdateButtons();
  resize(760, 380);
}

void TTaskListForm::Refresh() {
  // The selected name is read before tasks_ is cleared, because Selected points into tasks_; the
  // row is then found again by that name.
  const QString selected = Selected() ? Q(Selected()->Name) : QString();
  tasks_.clear();
  grdTasks_->setRowCount(0);
  try {
    // On failure, tasks_ and the grid stay empty, the error appears in the status line and in a
    // message box, and the row buttons are disabled.
    tasks_ = TTaskScheduler().Tasks();
    lblStatus_->clear();
  } catch (const std::exception& error) {
    lblStatus_->setText(Q(error.what()));
    UpdateButtons();
    ShowMessage(this, Q(error.what()), TMessageKind::mkError);
    return;
  }
  for (const TScheduledTask& task : tasks_) {
    const int row = grdTasks_->rowCount();
    grdTasks_->insertRow(row);
    const std::string script = task.Script();
    // Next Run stays empty for disabled tasks; the last column shows the script, or the raw
    // command when there is no script.
    const QString cells[] = {Q(task.Name), Q(DescribeSchedule(task.Schedule)),
                             task.Enabled ? NextRunText(task.Schedule) : QString(),
                             task.Enabled ? "Enabled" : "Disabled", Q(script.empty() ? task.Command : script)};
    for (int column = 0; column < 5; ++column) grdTasks_->setItem(row, column, new QTableWidgetItem(cells[column]));
    if (Q(task.Name) == selected) grdTasks_->selectRow(row);
  }
  grdTasks_->resizeColumnsToContents();
  // When the remembered name is not found, the first row is selected, so the row buttons are
  // enabled whenever there are tasks.
  if (grdTasks_->currentRow() < 0 && grdTasks_->rowCount() > 0) grdTasks_->selectRow(0);
  UpdateButtons();
}

const TScheduledTask* TTaskListForm::Selected() const {
  const QList<QTableWidgetItem*> items = grdTasks_->selectedItems();
  if (items.isEmpty()) return nullptr;
  // Grid rows are built in the order of tasks_, so the row number indexes tasks_ directly.
  const int row = items.front()->row();
  return row >= 0 && row < static_cast<int>(tasks_.size()) ? &tasks_[row] : nullptr;
}

void TTaskListForm::UpdateButtons() {
  const bool any = Selected() != nullptr;
  for (QPushButton* button : {btnRun_, btnDelete_, btnProperties_}) button->setEnabled(any);
}

// The loop runs while the dialog is confirmed: with a runner set, the runner's result counts as
// OK; otherwise exec must return Accepted. Cancel returns false.
bool TTaskListForm::RunEditor(TTaskEditDlg& dialog, const std::string& oldName) {
  // The crontab is read again for the change; a refusal keeps the window
  // open with what was typed.
  while (EditRunner() ? EditRunner()(dialog) : dialog.exec() == QDialog::Accepted) {
    const TScheduledTask task = dialog.Task();
    try {
      TTaskScheduler scheduler;
      // An empty oldName creates a new task; otherwise the task of that name is changed.
      if (oldName.empty())
        scheduler.Create(task);
      else
        scheduler.Change(oldName, task);
    } catch (const std::exception& error) {
      ShowMessage(this, Q(error.what()), TMessageKind::mkError);
      // With a runner set, a failure ends the edit with false; otherwise the loop reopens the
      // dialog with the fields as typed.
      if (EditRunner()) return false;
      continue;
    }
    // Refresh rebuilds tasks_, and the saved task is then selected under its new name.
    Refresh();
    for (int row = 0; row < static_cast<int>(tasks_.size()); ++row)
      if (tasks_[row].Name == task.Name) grdTasks_->selectRow(row);
    return true;
  }
  return false;
}

bool TTaskListForm::NewTask(const QString& script) {
  TTaskEditDlg dialog(this);
  dialog.setWindowTitle("New Task");
  if (!script.isEmpty()) {
    TScheduledTask task;
    // "/opt/jobs/backup.daily.sh" proposes the name "backup.daily"; the script becomes the command
    // through CommandForScript.
    task.Name = QFileInfo(script).completeBaseName().toStdString();
    task.Command = TScheduledTask::CommandForScript(script.toStdString());
    dialog.SetTask(task);
  }
  return RunEditor(dialog, std::string());
}

bool TTaskListForm::EditSelected() {
  const TScheduledTask* selected = Selected();
  if (!selected) {
    ShowMessage(this, "Please select a task.");
    return false;
  }
  TTaskEditDlg dialog(this);
  dialog.setWindowTitle("Task Properties");
  dialog.SetTask(*selected);
  // Passing the old name makes RunEditor change that task rather than create a new one.
  return RunEditor(dialog, selected->Name);
}

void TTaskListForm::RunSelected() {
  const TScheduledTask* selected = Selected();
  if (!selected) {
    ShowMessage(this, "Please select a task.");
    return;
  }
  // As cron runs it: /bin/sh -c with the command, from the home folder,
  // its output going nowhere (the script's run writes its own log).
  QProcess process;
  process.setProgram("/bin/sh");
  process.setArguments({"-c", Q(selected->Command)});
  process.setWorkingDirectory(Q(HomeFolder()));
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // startDetached does not wait for the shell, so only a failure to start is reported.
  if (!process.startDetached()) {
    ShowMessage(this, "The task " + Q(selected->Name) + " could not be started: " + process.errorString(),
                TMessageKind::mkError);
    return;
  }
  // Only the start time is shown; the task's result is not followed.
  lblStatus_->setText("The task " + Q(selected->Name) + " was started at " +
                      QDateTime::currentDateTime().toString("HH:mm:ss") + ".");
}

void TTaskListForm::DeleteSelected() {
  const TScheduledTask* selected = Selected();
  if (!selected) {
    ShowMessage(this, "Please select a task.");
    return;
  }
  // The name is copied out of tasks_, because Refresh rebuilds that list.
  const std::string name = selected->Name;
  // Cancel leaves the crontab untouched.
  if (!ConfirmOkCancel(this, "Delete the task " + Q(name) + "?")) return;
  try {
    TTaskScheduler().Delete(name);
  } catch (const std::exception& error) {
    ShowMessage(this, Q(error.what()), TMessageKind::mkError);
    return;
  }
  Refresh();
}

void ShowTaskList(QWidget* parent, const QString& newTaskScript) {
  TTaskListForm form(parent);
  // The list is filled before the dialog opens.
  form.Refresh();
  // The new task's window opens over the list once the list is up.
  if (!newTaskScript.isEmpty())
    QTimer::singleShot(0, &form, [&form, newTaskScript] { RunGuarded([&] { form.NewTask(newTaskScript); }); });
  // The queued new-task call runs only inside this exec; form, which the timer captures by
  // reference, lives until exec returns.
  form.exec();
}

}  // namespace qb
