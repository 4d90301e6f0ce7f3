#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class TDBLogonOption;

// A saved session turned into a shell script that runs it without any
// window: the program started with "session=" and "logfile=", every value
// quoted for /bin/sh. The script is what cron runs.
class TBatchOptions {
public:
  virtual ~TBatchOptions() = default;

  std::string KindWord = "session";
  std::string SessionFileName;
  std::string LogFileName;
  std::string BatchFileName;
  // Set by Validate.
  std::string ErrorMessage;
  // The program the script starts; GetProgramPath() when empty.
  std::string ProgramPath;

  // With a session file name: the log file is the session file with its
  // extension replaced by ".log", the script the same with ".sh" (a name
  // without extension gets them appended).
  void DeriveNames();
  // "Please enter sessoin file name.", "Please enter log file name.",
  // "Please enter batch file name."; a session file that does not exist, a
  // log folder that does not exist and a name with a line break are refused
  // too. The names are made absolute: cron starts the script in the home
  // folder.
  virtual bool Validate();
  // Writes the script (mode 0700, replacing an earlier one).
  virtual void Create();
  // The script: "#!/bin/sh", the locale and folder variables of this
  // session that shape a run (cron starts with almost none), and the command
  // line.
  virtual std::string ScriptText() const;
  // The one command line: program, two blanks, kind=session file, blank,
  // logfile=log file, each value in single quotes.
  std::string CommandLine() const;

protected:
  // Lines of the script between the variables and the command line.
  virtual std::vector<std::string> NoteLines() const { return {}; }
};

// A batch file whose session logs on by itself: Create first stores the
// current logon in the session file ("SourceDB", and "TargetDB" for a
// destination). The password goes with it only when the logon says to save
// it; the session file is then made private to the user (0600).
class TLogonBatchOptions : public TBatchOptions {
public:
  // Not owned; either may be absent.
  TDBLogonOption* SourceLogonOption = nullptr;
  TDBLogonOption* DestLogonOption = nullptr;

  // A logon option that is not valid fails with its own message first.
  bool Validate() override;
  void Create() override;

  // The logon description of a window: the command-line values with the
  // password shown as "******".
  static std::string LogonDescription(const TDBLogonOption& option);
  // Whether the session file will hold the password.
  static bool KeepsPassword(const TDBLogonOption& option);

protected:
  // A logon with a password that is not saved: how the run can get it.
  std::vector<std::string> NoteLines() const override;
};

// What the windows put up for the batch options: the "Create Batch File"
// window, true when a file was created. Installed by the windowed program.
using TBatchFileDialogRunner = std::function<bool(TLogonBatchOptions& options)>;
// Installs the window; returns the one replaced.
TBatchFileDialogRunner SetBatchFileDialogRunner(TBatchFileDialogRunner runner);
// The installed window (empty when none is).
const TBatchFileDialogRunner& BatchFileDialogRunner();

// Offers the "Create Batch File" window with the application's logon
// options.
class TLogonBatchFileCreator {
public:
  TLogonBatchFileCreator(TDBLogonOption* sourceLogonOption, TDBLogonOption* destLogonOption);
  virtual ~TLogonBatchFileCreator() = default;

  std::string KindWord = "session";

  // Slot 0: the window's options with the two logon options and the kind
  // word, run in the installed window ("The Create Batch File window is not
  // part of this program." without one). True when a file was created.
  virtual bool NewDialog(TLogonBatchOptions& options);
  // The window with empty fields.
  bool ShowDialog();
  // The window with the session file filled in and the log and script names
  // derived from it.
  bool CreateBatchFor(const std::string& sessionFileName);

  TDBLogonOption* SourceLogonOption() const { return source_; }
  TDBLogonOption* DestLogonOption() const { return dest_; }

private:
  TDBLogonOption* source_;
  TDBLogonOption* dest_;
};

// The full path of the running program.
std::string GetProgramPath();

}  // namespace qb
