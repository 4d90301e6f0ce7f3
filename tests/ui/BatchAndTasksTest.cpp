/*
 * Drives the shell-script window and the scheduled-task list through their widgets, checking their
 * captions, their messages and the files they write. Each test gets a fresh temporary folder
 * holding a SQLite database, a session file and a crontab file. While the fixture lives,
 * TPrivateCrontab points every crontab read and write at that file, and TEditAnswer hands each
 * task window to a lambda instead of a user. TPrompts captures the messages, and
 * test::WhenDialogShown callbacks drive the modal windows. The fixture's member order matters:
 * dir_ must be built before crontabFile_ and crontab_ are made from it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTimeEdit>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/BatchFile.h"
#include "app/TaskScheduler.h"
#include "db/SqliteDBClasses.h"
#include "db/SqliteDBLogonOption.h"
#include "platform/Crontab.h"
#include "platform/IniFile.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "session/RecentFiles.h"
#include "ui/BatchFileDlg.h"
#include "ui/MainForm.h"
#include "ui/FileNameEdit.h"
#include "ui/TaskListForm.h"

namespace qb {
namespace {

using test::ReadFile;
using test::TPrompts;
using test::WriteFile;

// Gives the permission bits, with the setuid, setgid and sticky bits kept by the 07777 mask, or 0
// when stat fails. A missing file therefore never matches an expected mode such as 0700.
unsigned Mode(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The user's own crontab lines, which the windows never change.
const std::string kOtherLines = "MAILTO=ann@example.org\n*/5 * * * * /usr/bin/backup 50%\n# a note\n";

// The tests' crontab: a file of their own, never the user's.
class TPrivateCrontab {
public:
  explicit TPrivateCrontab(std::string file) : file_(std::move(file)) {
    // The lambda captures this, so the object must stay where it is while the factory is
    // installed; copying is deleted for that reason. The factory that was in place before is kept
    // so it can be put back.
    previous_ = SetCrontabFactory([this] { return std::make_unique<TCrontabFile>(file_); });
  }
  // Putting the earlier factory back keeps this test's crontab file from leaking into later tests.
  ~TPrivateCrontab() { SetCrontabFactory(std::move(previous_)); }
  TPrivateCrontab(const TPrivateCrontab&) = delete;
  TPrivateCrontab& operator=(const TPrivateCrontab&) = delete;

private:
  std::string file_;
  TCrontabFactory previous_;
};

// Answers the task window for the test while it lives.
class TEditAnswer {
public:
  // While this object lives, every task window the list form opens is passed to answer, and its
  // bool return is what the form receives as the window's result. The runner it replaces is kept
  // for the destructor.
  explicit TEditAnswer(std::function<bool(TTaskEditDlg&)> answer) {
    previous_ = TTaskListForm::SetEditRunner(std::move(answer));
  }
  // Restoring the earlier runner lets a test swap answers by scope, as the nested blocks in the
  // task-list test do.
  ~TEditAnswer() { TTaskListForm::SetEditRunner(std::move(previous_)); }
  TEditAnswer(const TEditAnswer&) = delete;
  TEditAnswer& operator=(const TEditAnswer&) = delete;

private:
  TTaskListForm::TEditRunner previous_;
};

// Each test gets its own database, session and crontab under dir_. The crontab_ member stays
// installed for the whole test, so no test touches the user's real crontab.
class BatchAndTasksTest : public ::testing::Test {
protected:
  // Members are built in declaration order (dir_, crontabFile_, crontab_), which the initializer
  // list relies on: crontabFile_ needs dir_ and crontab_ needs crontabFile_.
  BatchAndTasksTest() : crontabFile_(dir_.File("crontab")), crontab_(crontabFile_) {
    test::App();
    RegisterSqliteDBClasses();
    database_ = dir_.File("shop.db");
    test::MakePlainDb(database_, "create table t(a integer);");
    session_ = dir_.File("orders.uld");
    // A minimal session: only the convert type, so the batch window has to fill in the database
    // itself.
    WriteFile(session_, "[Unload]\nConvertType=TableToSelectFile\n");
    logon_.Database = database_;
    logon_.UseUnicode = "True";
    logon_.Password = "s3cret!";
    // The password is set but not saved. The tests check that it never shows in a label, the
    // script or the session file.
    logon_.SavePassword = false;
    // options_ keeps a pointer to logon_, and both are fixture members, so the pointer stays valid
    // for the whole test.
    options_.SourceLogonOption = &logon_;
    options_.ProgramPath = test::ProgramPath();
  }
  // An executable script that leaves a mark when it runs.
  std::string Script(const std::string& name) {
    // The script writes "ran" into ran.txt in the temporary folder. The quoted path inside is that
    // of ran.txt, not of the script, so script names with spaces or quotes do not affect its body.
    const std::string path = dir_.File(name);
    WriteFile(path, "#!/bin/sh\necho ran > '" + dir_.File("ran.txt") + "'\n");
    ::chmod(path.c_str(), 0700);
    // Mode 0700 makes the script executable, which the task window requires before it accepts a
    // script.
    return path;
  }
  // Looks the button up by object name, so a misspelt name dereferences a null pointer rather than
  // failing cleanly.
  static void Click(QWidget& window, const char* name) { window.findChild<QPushButton*>(name)->click(); }

  test::TTempDir dir_;
  std::string crontabFile_;
  TPrivateCrontab crontab_;
  std::string database_;
  std::string session_;
  TSqliteDBLogonOption logon_;
  TLogonBatchOptions options_;
};

TEST_F(BatchAndTasksTest, BatchWindowShowsItsFieldsAndNeverThePassword) {
  options_.SessionFileName = session_;
  // DeriveNames proposes names next to the session: orders.uld gives orders.log and orders.sh, as
  // the checks below expect.
  options_.DeriveNames();
  TBatchFileDlg dialog(options_);
  EXPECT_EQ(dialog.windowTitle(), "Create Shell Script");
  const struct {
    const char* label;
    const char* caption;
    const char* field;
  } fields[] = {{"lblSessionFile", "Session File:", "edtSessionFile"},
                {"lblLogFile", "Log File:", "edtLogFile"},
                {"lblBatchFile", "Shell Script:", "edtBatchFile"}};
  for (const auto& f : fields) {
    auto* label = dialog.findChild<QLabel*>(f.label);
    ASSERT_NE(label, nullptr) << f.label;
    // Removing '&' drops the mnemonic marker, so a label text such as "&Log File:" compares equal
    // to its caption.
    EXPECT_EQ(label->text().remove('&'), f.caption);
    // The buddy link is what makes the label's mnemonic move focus into the matching file field.
    EXPECT_EQ(label->buddy(), dialog.findChild<TFileNameEdit*>(f.field)) << f.field;
  }
  EXPECT_EQ(dialog.SessionFileEdit()->FileName().toStdString(), session_);
  EXPECT_EQ(dialog.LogFileEdit()->FileName().toStdString(), dir_.File("orders.log"));
  EXPECT_EQ(dialog.BatchFileEdit()->FileName().toStdString(), dir_.File("orders.sh"));
  EXPECT_EQ(dialog.BatchFileEdit()->Filter(), "Shell scripts (*.sh)|*.sh");
  EXPECT_EQ(dialog.findChild<QLabel*>("lblSourceDB")->text(), "Sqlite (Source DB)");
  // A source-only export shows no target database label.
  EXPECT_EQ(dialog.findChild<QLabel*>("lblTargetDB"), nullptr);
  // The logon line masks the password as six asterisks, whatever its real length.
  EXPECT_EQ(dialog.findChild<QLabel*>("lblSourceLogon")->text().toStdString(),
            "sqlite_database=\"" + database_ + "\" sqlite_password=\"******\" sqlite_unicode=\"True\"");
  // Instead of the password, the window points at the environment variable from which the script
  // takes it.
  EXPECT_TRUE(dialog.findChild<QLabel*>("lblSourcePassword")->text().contains("QUILLBARROW_SQLITE_PASSWORD"));
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    EXPECT_FALSE(label->text().contains("s3cret")) << label->objectName().toStdString();
  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"btnOK", "OK"}, {"btnSchedule", "Create && Schedule Task"}, {"btnCancel", "Cancel"}};
  for (const auto& b : buttons) EXPECT_EQ(dialog.findChild<QPushButton*>(b.name)->text(), b.caption);
  EXPECT_TRUE(dialog.findChild<QPushButton*>("btnOK")->isDefault());

  // A new session file proposes its names; a name the user typed stays.
  dialog.LogFileEdit()->SetFileName("/my/own.log");
  // Changing the session file derives the names again, sub/other.ula giving sub/other.sh, but a
  // log name the user typed is left alone.
  dialog.SessionFileEdit()->SetFileName(QString::fromStdString(dir_.File("sub/other.ula")));
  EXPECT_EQ(dialog.LogFileEdit()->FileName(), "/my/own.log");
  EXPECT_EQ(dialog.BatchFileEdit()->FileName().toStdString(), dir_.File("sub/other.sh"));
}

TEST_F(BatchAndTasksTest, BatchWindowRefusesWithTheFieldFocusedAndCreatesOnOk) {
  TPrompts prompts;
  options_.SessionFileName = session_;
  options_.DeriveNames();
  TBatchFileDlg dialog(options_);
  // The dialog is shown so that it can take focus; the focus check below needs a visible widget.
  dialog.show();
  // A name of only spaces counts as no name.
  dialog.BatchFileEdit()->SetFileName("  ");
  Click(dialog, "btnOK");
  EXPECT_EQ(prompts.LastMessage(), "Please enter batch file name.");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.Created);
  // Focus lands on the line edit inside the file-name widget, not on the composite widget itself.
  EXPECT_EQ(dialog.focusWidget(), dialog.BatchFileEdit()->LineEdit());
  EXPECT_FALSE(test::FileExists(dir_.File("orders.sh")));

  // The space in the name checks that the script path is written and reported as given.
  const std::string script = dir_.File("run orders.sh");
  dialog.BatchFileEdit()->SetFileName(QString::fromStdString(script));
  Click(dialog, "btnOK");
  EXPECT_TRUE(dialog.Created);
  EXPECT_FALSE(dialog.ScheduleRequested);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(prompts.Messages().back().toStdString(), "Shell script " + script + " created.");
  // The script opens in the desktop's editor.
  EXPECT_EQ(prompts.Seen.back().Type, TPromptRequest::ptOpenDocument);
  EXPECT_EQ(prompts.Seen.back().Text.toStdString(), script);
  // The script is made owner-only executable, and the session file it rewrites is owner-only
  // readable.
  EXPECT_EQ(Mode(script), 0700u);
  EXPECT_EQ(Mode(session_), 0600u);
  EXPECT_EQ(ReadFile(script).find("s3cret"), std::string::npos);
  EXPECT_EQ(TIniFile(session_).ReadString("SourceDB", "Database", ""), database_);
  // The database reaches the session file but the password does not; it is written as an empty
  // value.
  EXPECT_EQ(TIniFile(session_).ReadString("SourceDB", "Password", ""), "");
}

// "Create && Schedule Task" hands the new script to the task list, whose new
// task runs it from the crontab.
TEST_F(BatchAndTasksTest, CreateAndScheduleTaskPutsTheScriptIntoTheCrontab) {
  // The user's lines come first and must stay byte for byte ahead of the new task.
  WriteFile(crontabFile_, kOtherLines);
  TPrompts prompts;
  options_.SessionFileName = session_;
  options_.DeriveNames();
  std::vector<std::string> seen;
  // The answer records the window's title, proposed name and script, then picks weekly at 03:15 on
  // week-day index 5. The expected crontab line "15 3 * * 5" shows minute first, then hour, with
  // index 5 written as day-of-week 5.
  TEditAnswer answer([&seen](TTaskEditDlg& editor) {
    seen.push_back(editor.windowTitle().toStdString() + "|" + editor.NameEdit()->text().toStdString() + "|" +
                   editor.ScriptEdit()->FileName().toStdString());
    editor.RunList()->setCurrentIndex(TSimpleSchedule::skWeekly);
    editor.TimeEdit()->setTime(QTime(3, 15));
    editor.WeekDayList()->setCurrentIndex(5);
    return editor.CheckFields();
  });
  bool listShown = false;
  // When the batch window appears, its schedule button is clicked, which hands the new script on
  // to the task list.
  auto batchWatch = test::WhenDialogShown("BatchFileDlg", [this](QWidget* dialog) { Click(*dialog, "btnSchedule"); });
  auto listWatch = test::WhenDialogShown("TaskListForm", [&listShown](QWidget* dialog) {
    listShown = true;
    // The new task's window comes once the list is up.
    QTimer::singleShot(0, dialog, [dialog] {
      auto* form = static_cast<TTaskListForm*>(dialog);
      EXPECT_EQ(form->Grid()->rowCount(), 1);
      form->accept();
    });
  });
  // The whole chain runs modally inside this call: batch window, then task list, then task window.
  EXPECT_TRUE(RunBatchFileDialog(options_, nullptr));
  EXPECT_TRUE(listShown);
  // Exactly one task window opened: the default task name is the session's base name and the
  // script is the one just created.
  EXPECT_EQ(seen, std::vector<std::string>{"New Task|orders|" + dir_.File("orders.sh")});
  // The new task is appended after the user's lines: a marker comment with the task name, then the
  // schedule with the single-quoted script path.
  EXPECT_EQ(ReadFile(crontabFile_),
            kOtherLines + "# Quillbarrow task: orders\n15 3 * * 5 '" + dir_.File("orders.sh") + "'\n");
}

TEST_F(BatchAndTasksTest, TaskListCreatesChangesAndDeletesOnlyItsEntries) {
  // Only the entry under the marker comment becomes a row; the user's lines, including their own
  // cron job, are not listed.
  WriteFile(crontabFile_, kOtherLines + "# Quillbarrow task: nightly\n30 2 * * * '/s/nightly.sh'\n");
  TPrompts prompts;
  TTaskListForm form;
  form.Refresh();
  ASSERT_EQ(form.Grid()->rowCount(), 1);
  const QStringList expected{"nightly", "Every day at 02:30", "", "Enabled", "/s/nightly.sh"};
  for (int column = 0; column < 5; ++column) {
    // Column 2 is only checked for being non-empty below, since its text is not fixed.
    if (column != 2) {
      EXPECT_EQ(form.Grid()->item(0, column)->text(), expected[column]) << column;
    }
  }
  EXPECT_FALSE(form.Grid()->item(0, 2)->text().isEmpty());

  const std::string script = Script("my export.sh");
  {
    TEditAnswer answer([&script](TTaskEditDlg& editor) {
      editor.NameEdit()->setText("hourly export");
      editor.ScriptEdit()->SetFileName(QString::fromStdString(script));
      editor.RunList()->setCurrentIndex(TSimpleSchedule::skHourly);
      // An hourly task at minute 7 becomes "7 * * * *" and the description "Every hour at minute
      // 7".
      editor.MinuteEdit()->setValue(7);
      return editor.CheckFields();
    });
    EXPECT_TRUE(form.NewTask());
  }
  ASSERT_EQ(form.Grid()->rowCount(), 2);
  EXPECT_EQ(form.Grid()->item(1, 1)->text(), "Every hour at minute 7");
  {
    // Properties: the window shows the task; it is switched off and renamed.
    form.Grid()->selectRow(0);
    // The Properties window is filled from row 0: "30 2 * * *" shows as daily at 02:30.
    TEditAnswer answer([](TTaskEditDlg& editor) {
      EXPECT_EQ(editor.windowTitle(), "Task Properties");
      EXPECT_EQ(editor.NameEdit()->text(), "nightly");
      EXPECT_EQ(editor.ScriptEdit()->FileName(), "/s/nightly.sh");
      EXPECT_EQ(editor.RunList()->currentIndex(), TSimpleSchedule::skDaily);
      EXPECT_EQ(editor.TimeEdit()->time(), QTime(2, 30));
      editor.NameEdit()->setText("nightly (paused)");
      // A disabled task stays in the crontab with its schedule line commented out by a leading
      // "#", as the expected text below shows.
      editor.EnabledBox()->setChecked(false);
      return true;
    });
    EXPECT_TRUE(form.EditSelected());
  }
  // The edited entry keeps its place and gets its new name in the marker, and the new task follows
  // it.
  EXPECT_EQ(ReadFile(crontabFile_), kOtherLines + "# Quillbarrow task: nightly (paused)\n#30 2 * * * '/s/nightly.sh'\n"
                                                  "# Quillbarrow task: hourly export\n7 * * * * '" + script + "'\n");
  EXPECT_EQ(form.Grid()->item(0, 3)->text(), "Disabled");
  // Delete asks first; Cancel keeps the task.
  form.Grid()->selectRow(0);
  // With the confirmation answered No, nothing is removed.
  prompts.Confirm = false;
  form.DeleteSelected();
  EXPECT_EQ(form.Tasks().size(), 2u);
  prompts.Confirm = true;
  form.DeleteSelected();
  // The question names the task by its current name.
  EXPECT_EQ(prompts.Seen.back().Text, "Delete the task nightly (paused)?");
  // Deleting removes both the marker comment and the schedule line; the user's lines stay.
  EXPECT_EQ(ReadFile(crontabFile_), kOtherLines + "# Quillbarrow task: hourly export\n7 * * * * '" + script + "'\n");
  ASSERT_EQ(form.Tasks().size(), 1u);
}

TEST_F(BatchAndTasksTest, TaskWindowChecksItsFields) {
  const std::string runnable = Script("ok.sh");
  const std::string plain = dir_.File("plain.sh");
  // Written with mode 0600, this script exists but cannot be run, which is the last case below.
  WriteFile(plain, "#!/bin/sh\n");
  ::chmod(plain.c_str(), 0600);
  struct Case {
    const char* name;
    std::function<void(TTaskEditDlg&)> arrange;
    std::string message;
    const char* focus;
  } cases[] = {
      {"no name", [](TTaskEditDlg& d) { d.NameEdit()->setText(" "); }, "Please enter the task name.", "edtTaskName"},
      {"wrong schedule",
       [](TTaskEditDlg& d) {
         d.RunList()->setCurrentIndex(TSimpleSchedule::skCustom);
         d.CustomEdit()->setText("0 25 * * *");
       },
       "The hour field \"25\" of the schedule is wrong: 25 is out of range 0-23.", "edtSchedule"},
      {"no script", [](TTaskEditDlg& d) { d.ScriptEdit()->SetFileName(""); }, "Please choose the script the task runs.",
       "edtScript"},
      {"script missing", [&](TTaskEditDlg& d) { d.ScriptEdit()->SetFileName(QString::fromStdString(dir_.File("no.sh"))); },
       "File " + dir_.File("no.sh") + " does not exist.", "edtScript"},
      {"script not executable", [&](TTaskEditDlg& d) { d.ScriptEdit()->SetFileName(QString::fromStdString(plain)); },
       "The script " + plain + " cannot be run: it is not executable (chmod 700).", "edtScript"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPrompts prompts;
    TTaskEditDlg dialog;
    // Every case starts from a task that passes, a daily run at 01:00 of the runnable script, as
    // the assertion right after checks, so the arranged change alone makes it fail.
    dialog.SetTask({"t", "0 1 * * *", TScheduledTask::CommandForScript(runnable), true});
    dialog.show();
    ASSERT_TRUE(dialog.CheckFields());
    c.arrange(dialog);
    EXPECT_FALSE(dialog.CheckFields());
    EXPECT_EQ(prompts.LastMessage().toStdString(), c.message);
    QWidget* focus = dialog.focusWidget();
    while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
    // Each failure moves focus to the field it names: the name edit, the schedule edit or the
    // script field.
    EXPECT_EQ(focus ? focus->objectName().toStdString() : "", c.focus);
  }
  // Every simple schedule shows in its fields and comes back the same.
  for (const char* schedule : {"15 * * * *", "30 2 * * *", "0 8 * * 6", "5 0 28 * *", "*/10 8-18 * * 1-5", "@reboot"}) {
    TTaskEditDlg dialog;
    TScheduledTask task{"t", schedule, "/usr/bin/x --flag", false};
    dialog.SetTask(task);
    EXPECT_EQ(dialog.Task(), task) << schedule;
  }
}

TEST_F(BatchAndTasksTest, ACrontabThatCannotBeReadOrWrittenSaysSoAndChangesNothing) {
  // A folder where the crontab file should be: neither read nor written.
  ASSERT_EQ(::mkdir(crontabFile_.c_str(), 0700), 0);
  TPrompts prompts;
  TTaskListForm form;
  form.Refresh();
  EXPECT_EQ(form.Grid()->rowCount(), 0);
  // The same text goes to the message box and to the status label.
  const std::string expected = "Cannot read the crontab file \"" + crontabFile_ + "\": Is a directory";
  EXPECT_EQ(prompts.LastMessage().toStdString(), expected);
  EXPECT_EQ(form.StatusLabel()->text().toStdString(), expected);
  const std::string script = Script("a.sh");
  TEditAnswer answer([&script](TTaskEditDlg& editor) {
    editor.NameEdit()->setText("a");
    editor.ScriptEdit()->SetFileName(QString::fromStdString(script));
    return true;
  });
  // Adding a task fails because the crontab cannot be written. The message is repeated, and the
  // directory is still there afterwards.
  EXPECT_FALSE(form.NewTask());
  EXPECT_EQ(prompts.LastMessage().toStdString(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(crontabFile_));
}

TEST_F(BatchAndTasksTest, RunStartsTheTasksCommandNow) {
  // The apostrophe in the name checks that CommandForScript quotes the path so the shell still
  // finds the file.
  const std::string script = Script("it's mine.sh");
  // The schedule, midnight on January 1, does not matter here: Run starts the command at once.
  WriteFile(crontabFile_, "# Quillbarrow task: mine\n0 0 1 1 * " + TScheduledTask::CommandForScript(script) + "\n");
  TPrompts prompts;
  TTaskListForm form;
  form.Refresh();
  form.Grid()->selectRow(0);
  form.RunSelected();
  EXPECT_TRUE(form.StatusLabel()->text().startsWith("The task mine was started at "));
  // The script runs on its own; wait for its mark.
  QElapsedTimer waited;
  waited.start();
  while (!test::FileExists(dir_.File("ran.txt")) && waited.elapsed() < 20000) QThread::msleep(20);
  EXPECT_EQ(ReadFile(dir_.File("ran.txt")), "ran\n");
}

// The Tools menu's two items open the two windows, on the logged-on
// database and the user's (here: the test's) crontab.
TEST_F(BatchAndTasksTest, TheToolsMenuOpensTheBatchWindowAndTheTaskList) {
  WriteFile(crontabFile_, kOtherLines + "# Quillbarrow task: nightly\n30 2 * * * '/s/nightly.sh'\n");
  test::RunInApp([&] {
    TPrompts prompts;
    TMainForm form;
    // The logon goes through the source factory, so the batch window's logon line describes this
    // database.
    ASSERT_TRUE(SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + database_}));
    QString logon;
    auto batchWatch = test::WhenDialogShown("BatchFileDlg", [&logon](QWidget* dialog) {
      logon = dialog->findChild<QLabel*>("lblSourceLogon")->text();
      dialog->close();
    });
    QAction* batch = form.findChild<QAction*>("actCreateBatchFile");
    // The action is enabled by hand, so the test does not depend on when the form itself would
    // enable it.
    batch->setEnabled(true);
    batch->trigger();
    EXPECT_TRUE(logon.startsWith(QString::fromStdString("sqlite_database=\"" + database_ + "\""))) << logon.toStdString();
    int rows = -1;
    auto listWatch = test::WhenDialogShown("TaskListForm", [&rows](QWidget* dialog) {
      rows = static_cast<TTaskListForm*>(dialog)->Grid()->rowCount();
      dialog->close();
    });
    form.findChild<QAction*>("actScheduledTasks")->trigger();
    // The list reads the test's crontab, whose single marked entry gives one row.
    EXPECT_EQ(rows, 1);
    // Opening either window on a working setup shows no message at all.
    EXPECT_TRUE(prompts.Messages().empty()) << prompts.LastMessage().toStdString();
  });
}

// Collects the texts of a menu's actions, skipping empty ones so separators are left out.
QStringList Texts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions())
    if (!action->text().isEmpty()) texts << action->text();
  return texts;
}

TEST_F(BatchAndTasksTest, TheSessionMenusListTheRecentSessionsOfEachKind) {
  const std::string gone = dir_.File("gone.uld");
  // "R&D" is added first and "gone" second, so "gone" is newer and is listed above it. In a menu
  // "&" marks a mnemonic, hence the doubled "R&&D" expected below.
  TRecentFiles(TRecentFiles::KeyFor("TableSessions")).Add(dir_.File("R&D.uld"));
  TRecentFiles(TRecentFiles::KeyFor("TableSessions")).Add(gone);
  TRecentFiles(TRecentFiles::KeyFor("QuerySessions")).Add(dir_.File("q.ulq"));
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  const QString table = QString::fromStdString(dir_.File("R&&D.uld"));
  const struct {
    const char* menu;
    QStringList texts;
  } cases[] = {
      {"pmSession",
       {"Export Table To File Session", "Export Tables To Files Session", "Export Query To File Session",
        "Export Similar Tables To File Session", "Recent: Export From Table", QString::fromStdString(gone), table,
        "Recent: Export From Query", QString::fromStdString(dir_.File("q.ulq"))}},
      {"mnuOpenSession",
       {"Export Table To File Session", "Export Query To File Session", "Export Tables To Files Session",
        "Export Similar Tables To File Session", "Recent: Export From Table", QString::fromStdString(gone), table,
        "Recent: Export From Query", QString::fromStdString(dir_.File("q.ulq"))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    QMenu* menu = form.findChild<QMenu*>(c.menu);
    // Emitting aboutToShow is what fills in the recent entries, as opening the menu would.
    emit menu->aboutToShow();
    EXPECT_EQ(Texts(menu), c.texts);
    // Shown again, with a session saved meanwhile: listed once, newest first.
    TRecentFiles(TRecentFiles::KeyFor("QuerySessions")).Add(dir_.File("q.ulq"));
    emit menu->aboutToShow();
    EXPECT_EQ(Texts(menu), c.texts);
  }
  // An entry opens its file as a session of its kind; a file that is gone
  // reports the loading error.
  test::RunInApp([&] {
    test::TErrorCapture errors;
    TMainForm appForm;
    QMenu* menu = appForm.findChild<QMenu*>("pmSession");
    emit menu->aboutToShow();
    // Index 5 is the "gone" entry: after the four session items and the "Recent: Export From
    // Table" heading.
    QAction* entry = menu->actions()[5];
    // The entry for a file that no longer exists is disabled; it is enabled by hand to reach the
    // loading error.
    EXPECT_FALSE(entry->isEnabled());
    entry->setEnabled(true);
    entry->trigger();
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_EQ(errors.Messages[0], "File " + gone + " not exists.");
  });
}

}  // namespace
}  // namespace qb
