#include "ui/BatchFileDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SessionManager.h"
#include "base/Published.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBLogonOption.h"
#include "ui/FileNameEdit.h"
#include "ui/Help.h"
#include "ui/Prompts.h"
#include "ui/SessionSaveDlg.h"
#include "ui/TaskListForm.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Runs the options' own name derivation on a blank options object holding only the trimmed session
// name; any `which` other than "log" yields the script name.
QString Derived(const QString& session, const char* which) {
  TBatchOptions options;
  options.SessionFileName = session.trimmed().toStdString();
  options.DeriveNames();
  return Q(std::string(which) == "log" ? options.LogFileName : options.BatchFileName);
}
}  // namespace

TBatchFileDlg::TBatchFileDlg(TLogonBatchOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName("BatchFileDlg");
  setWindowTitle("Create Shell Script");
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  int row = 0;
  // Puts a label and an edit on the current grid row, advances `row` and returns the edit.
  auto addFile = [&](const char* labelName, const QString& caption, const char* fieldName, const std::string& value) {
    auto* edit = new TFileNameEdit(this);
    edit->setObjectName(fieldName);
    edit->SetFileName(Q(value));
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    SetFieldLabel(*label, *edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
    return edit;
  };
  edtSessionFile_ = addFile("lblSessionFile", "&Session File:", "edtSessionFile", options.SessionFileName);
  edtSessionFile_->SetFilter("Session files (*.uld *.ulq *.uls *.ula)|*.uld;*.ulq;*.uls;*.ula");
  edtSessionFile_->SetStartFolder(SessionsFolder());
  edtLogFile_ = addFile("lblLogFile", "&Log File:", "edtLogFile", options.LogFileName);
  edtLogFile_->SetFilter("Log files (*.log)|*.log");
  edtLogFile_->SetDefaultExt("log");
  edtBatchFile_ = addFile("lblBatchFile", "Shell Sc&ript:", "edtBatchFile", options.BatchFileName);
  edtBatchFile_->SetFilter("Shell scripts (*.sh)|*.sh");
  edtBatchFile_->SetDefaultExt("sh");
  // Records the starting proposals, so SessionFileChanged can tell whether the log and script
  // fields still hold them.
  derivedLog_ = Derived(edtSessionFile_->FileName(), "log");
  derivedBatch_ = Derived(edtSessionFile_->FileName(), "batch");
  connect(edtSessionFile_, &TFileNameEdit::FileNameChanged, this, [this] { SessionFileChanged(); });

  // An empty 8-pixel row separates the file fields from the logon rows.
  grid->setRowMinimumHeight(row++, 8);
  AddLogonRows(*grid, row, options.SourceLogonOption, " (Source DB)", "Source");
  AddLogonRows(*grid, row, options.DestLogonOption, " (Target DB)", "Target");

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* schedule = new QPushButton("Create && Schedule Task", this);
  schedule->setObjectName("btnSchedule");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btnCancel");
  // OK and "Create && Schedule Task" differ only in the flag passed to Accept.
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { Accept(false); }); });
  connect(schedule, &QPushButton::clicked, this, [this] { RunGuarded([this] { Accept(true); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {ok, schedule, cancel}) buttons->addWidget(button);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(12);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(640, sizeHint().height());
}

void TBatchFileDlg::AddLogonRows(QGridLayout& grid, int& row, TDBLogonOption* option, const char* role,
                                 const char* name) {
  // Shown only when the kind is known.
  if (!option) return;
  // E.g. a kind of "SQLite" with role " (Source DB)" shows "SQLite (Source DB)"; `name` builds
  // object names such as lblSourceDB, lblSourceLogon and lblSourcePassword.
  auto* kind = new QLabel(Q(option->DBType() + role), this);
  kind->setObjectName(QString("lbl%1DB").arg(name));
  QFont bold = kind->font();
  bold.setBold(true);
  kind->setFont(bold);
  grid.addWidget(kind, row++, 0, 1, 2);
  auto* logon = new QLabel(Q(TLogonBatchOptions::LogonDescription(*option)), this);
  logon->setObjectName(QString("lbl%1Logon").arg(name));
  logon->setWordWrap(true);
  logon->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  grid.addWidget(logon, row++, 0, 1, 2);
  // With no password there is nothing to say about it, so the note row is left out.
  if (option->Password.empty()) return;
  auto* note = new QLabel(this);
  note->setObjectName(QString("lbl%1Password").arg(name));
  note->setWordWrap(true);
  note->setText(TLogonBatchOptions::KeepsPassword(*option)
                    ? "The password is saved in the session file, which only you can read."
                    : QString("The password is not saved (\"Save Password\" was not ticked at the logon): the script "
                              "takes it from the environment variable %1 or from a password file, as the script "
                              "explains.")
                          .arg(kSqlitePasswordVariable));
  grid.addWidget(note, row++, 0, 1, 2);
}

void TBatchFileDlg::SessionFileChanged() {
  const QString log = Derived(edtSessionFile_->FileName(), "log");
  const QString batch = Derived(edtSessionFile_->FileName(), "batch");
  // The field is replaced only when it is blank or still equals the previous proposal. E.g. if the
  // user typed a log name of their own, renaming the session file leaves it alone while the
  // untouched script name follows.
  if (edtLogFile_->FileName().trimmed().isEmpty() || edtLogFile_->FileName() == derivedLog_)
    edtLogFile_->SetFileName(log);
  if (edtBatchFile_->FileName().trimmed().isEmpty() || edtBatchFile_->FileName() == derivedBatch_)
    edtBatchFile_->SetFileName(batch);
  // The proposals are updated even when a field was kept, so a later match is measured against the
  // latest derivation.
  derivedLog_ = log;
  derivedBatch_ = batch;
}

void TBatchFileDlg::Accept(bool schedule) {
  options_.SessionFileName = edtSessionFile_->FileName().toStdString();
  options_.LogFileName = edtLogFile_->FileName().toStdString();
  options_.BatchFileName = edtBatchFile_->FileName().toStdString();
  if (!options_.Validate()) {
    ShowMessage(this, Q(options_.ErrorMessage), TMessageKind::mkWarning);
    // The field the message is about.
    const std::string& message = options_.ErrorMessage;
    // The session field is the default; the message text decides whether focus goes to the log or
    // script field instead.
    TFileNameEdit* field = edtSessionFile_;
    if (message.find("log file") != std::string::npos)
      field = edtLogFile_;
    else if (message.find("batch file") != std::string::npos)
      field = edtBatchFile_;
    field->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The names as they were completed (absolute).
  edtSessionFile_->SetFileName(Q(options_.SessionFileName));
  edtLogFile_->SetFileName(Q(options_.LogFileName));
  edtBatchFile_->SetFileName(Q(options_.BatchFileName));
  // If Create raises, Created stays false and the dialog stays open.
  options_.Create();
  Created = true;
  ScheduleRequested = schedule;
  // Only OK reports the script and opens it; scheduling is left to the caller.
  if (!schedule) {
    ShowMessage(this, "Shell script " + Q(options_.BatchFileName) + " created.");
    OpenWithDesktop(this, Q(options_.BatchFileName));
  }
  accept();
}

bool RunBatchFileDialog(TLogonBatchOptions& options, QWidget* parent) {
  // The task list belongs to the same window as this one, not to it.
  QWidget* owner = parent ? parent : QApplication::activeWindow();
  bool created = false;
  bool schedule = false;
  {
    TBatchFileDlg dialog(options, owner);
    dialog.exec();
    created = dialog.Created;
    schedule = dialog.ScheduleRequested;
  }
  if (created && schedule) ShowTaskList(owner, Q(options.BatchFileName));
  return created;
}

void InstallBatchFileDialog() {
  // An installed runner is kept; this one passes no parent, so the dialog uses the active window.
  if (!BatchFileDialogRunner())
    SetBatchFileDialogRunner([](TLogonBatchOptions& options) { return RunBatchFileDialog(options, nullptr); });
}

bool ShowBatchFileDialog(const QString& sessionFile) {
  InstallBatchFileDialog();
  TSessionManager* manager = SessionManager();
  TLogonBatchFileCreator* creator = manager ? manager->BatchFileCreator() : nullptr;
  // A program without the application object: the source database's logon.
  TDBObjectFactory* source = SourceDBObjectFactory();
  // Built on every call and used only when the session manager offers no creator; with no source
  // factory it gets a null logon option.
  TLogonBatchFileCreator standIn(source ? &source->Logon().LogonOption() : nullptr, nullptr);
  if (!creator) creator = &standIn;
  // An empty name shows the dialog as is; otherwise the creator works from that session file.
  return sessionFile.isEmpty() ? creator->ShowDialog() : creator->CreateBatchFor(sessionFile.toStdString());
}

}  // namespace qb
