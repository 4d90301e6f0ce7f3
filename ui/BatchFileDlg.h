#pragma once
// The "Create Shell Script" window: a shell script that runs a saved session
// without any window, with the logon stored in the session file.

#include <QDialog>
#include <QString>

#include "app/BatchFile.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace qb {

class TFileNameEdit;

class TBatchFileDlg : public QDialog {
  Q_OBJECT
public:
  // Shows the options' names and logon descriptions (the password as
  // "******"); OK and "Create && Schedule Task" write them back.
  explicit TBatchFileDlg(TLogonBatchOptions& options, QWidget* parent = nullptr);

  // Set when the script was written; ScheduleRequested by "Create && Schedule
  // Task".
  bool Created = false;
  bool ScheduleRequested = false;

  // The two buttons: the fields into the options, Validate (a refusal is
  // shown and the window stays open with the field in question focused),
  // Create, then for OK "File " + script + " Created." and the script opened
  // in the desktop's text editor; then the window closes.
  void Accept(bool schedule);

  TFileNameEdit* SessionFileEdit() const { return edtSessionFile_; }
  TFileNameEdit* LogFileEdit() const { return edtLogFile_; }
  TFileNameEdit* BatchFileEdit() const { return edtBatchFile_; }

private:
  // A new session file proposes its log and script names, unless the user
  // chose others.
  void SessionFileChanged();
  void AddLogonRows(QGridLayout& grid, int& row, TDBLogonOption* option, const char* role, const char* name);

  TLogonBatchOptions& options_;
  TFileNameEdit* edtSessionFile_;
  TFileNameEdit* edtLogFile_;
  TFileNameEdit* edtBatchFile_;
  QString derivedLog_;
  QString derivedBatch_;
};

// Shows the window modally for the options; after "Create && Schedule Task"
// the task list opens with a new task for the script. True when a script was
// created.
bool RunBatchFileDialog(TLogonBatchOptions& options, QWidget* parent);
// Makes RunBatchFileDialog the window of the batch-file creator unless one
// is installed.
void InstallBatchFileDialog();
// The batch-file window of the application's creator (or, in a program
// without one, of a creator over the source database's logon): empty, or
// for a saved session file. True when a script was created.
bool ShowBatchFileDialog(const QString& sessionFile = QString());

}  // namespace qb
