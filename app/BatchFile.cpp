/*
 * Turns a saved session into a /bin/sh script that reruns it without windows, and offers this
 * through a window the windowed program installs. TBatchOptions holds the three file names.
 * DeriveNames fills the log and script names from the session name, Validate trims, checks and
 * absolutizes them, and Create writes ScriptText, which exports the run's locale and folder
 * variables and ends with CommandLine. The logon layer checks its logon options first and stores
 * them in the session file before the script is written, and the creator fills the options with
 * its logon options and hands them to the installed runner.
 */
#include "app/BatchFile.h"

#include <cstdlib>
#include <filesystem>

#include "app/TaskScheduler.h"
#include "db/DBLogonOption.h"
#include "db/SqliteDBLogonOption.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// Empty until SetBatchFileDialogRunner installs a window.
TBatchFileDialogRunner& InstalledRunner() {
  static TBatchFileDialogRunner runner;
  return runner;
}

// The variables of this session that shape a run: the locale (number and
// date texts) and the folders of the per-user files. cron starts a script
// with almost none of them.
constexpr const char* kRunVariables[] = {"LANG",          "LC_ALL",          "LC_CTYPE",         "LC_NUMERIC",
                                         "LC_TIME",       "XDG_DATA_HOME",   "XDG_CONFIG_HOME",  "XDG_DOCUMENTS_DIR"};

// Validate uses this to refuse any name holding a carriage return or line feed.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// An empty name stays empty, and a name whose absolute path cannot be made is kept as given.
// Otherwise "." and ".." are folded: "./a/../s.uld" in /home/u gives "/home/u/s.uld".
std::string Absolute(const std::string& name) {
  if (name.empty()) return name;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(name, error);
  return error ? name : path.lexically_normal().string();
}

// Replaces the extension at the end of the name, or appends one.
std::string WithExtension(const std::string& name, const std::string& extension) {
  const std::filesystem::path path(name);
  // "orders.uld" becomes "orders.log"; "orders" has no extension and becomes "orders.log" by
  // appending.
  if (!path.has_extension() || path.filename() == path.extension()) return name + extension;
  return name.substr(0, name.size() - path.extension().string().size()) + extension;
}

}  // namespace

// --------------------------------------------------------------- TBatchOptions

void TBatchOptions::DeriveNames() {
  // Without a session name, the log and script names keep whatever they held.
  if (SessionFileName.empty()) return;
  LogFileName = WithExtension(SessionFileName, ".log");
  BatchFileName = WithExtension(SessionFileName, ".sh");
}

bool TBatchOptions::Validate() {
  ErrorMessage.clear();
  // Trimming comes before the empty checks, so a name made only of blanks counts as empty; only
  // the first empty field is reported.
  SessionFileName = std::string(Trim(SessionFileName));
  LogFileName = std::string(Trim(LogFileName));
  BatchFileName = std::string(Trim(BatchFileName));
  if (SessionFileName.empty()) {
    ErrorMessage = "Please enter sessoin file name.";
  } else if (LogFileName.empty()) {
    ErrorMessage = "Please enter log file name.";
  } else if (BatchFileName.empty()) {
    ErrorMessage = "Please enter batch file name.";
  }
  if (!ErrorMessage.empty()) return false;
  // Line breaks are refused before the names are made absolute or looked up.
  for (const std::string* name : {&SessionFileName, &LogFileName, &BatchFileName})
    if (HasLineBreak(*name)) {
      ErrorMessage = "A file name cannot hold a line break.";
      return false;
    }
  SessionFileName = Absolute(SessionFileName);
  LogFileName = Absolute(LogFileName);
  BatchFileName = Absolute(BatchFileName);
  // The error_code overloads never throw: a check that cannot be made counts as a missing file or
  // folder.
  std::error_code error;
  if (!std::filesystem::is_regular_file(SessionFileName, error)) {
    ErrorMessage = "Session file " + SessionFileName + " not exists.";
    return false;
  }
  // Only the folder must exist; the log file itself may not exist yet.
  const std::filesystem::path logFolder = std::filesystem::path(LogFileName).parent_path();
  if (!std::filesystem::is_directory(logFolder, error)) {
    ErrorMessage = "The folder " + logFolder.string() + " of the log file does not exist.";
    return false;
  }
  const std::filesystem::path batchFolder = std::filesystem::path(BatchFileName).parent_path();
  if (!std::filesystem::is_directory(batchFolder, error)) {
    ErrorMessage = "The folder " + batchFolder.string() + " of the batch file does not exist.";
    return false;
  }
  return true;
}

std::string TBatchOptions::CommandLine() const {
  // An empty ProgramPath falls back to the running program's path.
  const std::string program = ProgramPath.empty() ? GetProgramPath() : ProgramPath;
  return ShellQuote(program) + "  " + KindWord + "=" + ShellQuote(SessionFileName) + " logfile=" +
         ShellQuote(LogFileName);
}

std::string TBatchOptions::ScriptText() const {
  std::string text = "#!/bin/sh\n# Made by Quillbarrow: runs a saved export session without a window.\n";
  for (const char* name : kRunVariables) {
    const char* value = std::getenv(name);
    // Unset and empty variables are left out rather than exported as empty.
    if (!value || !*value) continue;
    // Each kept variable gives one line such as LANG=<quoted value>; export LANG, set before the
    // command line runs.
    text += std::string(name) + "=" + ShellQuote(value) + "; export " + name + "\n";
  }
  // Notes are written as shell comments, so the shell does not run them.
  for (const std::string& line : NoteLines()) text += "# " + line + "\n";
  text += CommandLine() + "\n";
  return text;
}

void TBatchOptions::Create() {
  // Private to the user, and a program to run: 0700 whatever the umask.
  WriteFileAtomically(BatchFileName, ScriptText(), 0700, true);
}

// ---------------------------------------------------------- TLogonBatchOptions

bool TLogonBatchOptions::Validate() {
  // A null option is skipped; the first one failing its Check stops validation with its own
  // message, before any file name is looked at.
  for (TDBLogonOption* option : {SourceLogonOption, DestLogonOption}) {
    if (option && !option->Check()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

bool TLogonBatchOptions::KeepsPassword(const TDBLogonOption& option) { return option.KeepsPassword(); }

void TLogonBatchOptions::Create() {
  // The logons are stored in the session file, under "SourceDB" and "TargetDB", before the script
  // is written; Create itself does not run Validate.
  if (SourceLogonOption) SourceLogonOption->SaveToSessionFile(SessionFileName, "SourceDB");
  if (DestLogonOption) DestLogonOption->SaveToSessionFile(SessionFileName, "TargetDB");
  TBatchOptions::Create();
}

std::vector<std::string> TLogonBatchOptions::NoteLines() const {
  std::vector<std::string> lines;
  // Only the source logon gets a note, and only when it has a password that is not saved.
  if (SourceLogonOption && !SourceLogonOption->Password.empty() && !SourceLogonOption->SavePassword) {
    lines.push_back("The database password is not saved with the session. Give it to the run in the");
    lines.push_back(std::string("environment variable ") + kSqlitePasswordVariable +
                    ", or add sqlite_password_file=FILE (a file only");
    lines.push_back("you can read, holding the password) to the command line below.");
  }
  return lines;
}

std::string TLogonBatchOptions::LogonDescription(const TDBLogonOption& option) {
  return std::string(Trim(option.MaskedParams()));
}

// ------------------------------------------------------ TLogonBatchFileCreator

TBatchFileDialogRunner SetBatchFileDialogRunner(TBatchFileDialogRunner runner) {
  // The previous runner is moved out before the new one is stored, so the caller can put it back
  // later.
  TBatchFileDialogRunner previous = std::move(InstalledRunner());
  InstalledRunner() = std::move(runner);
  return previous;
}

const TBatchFileDialogRunner& BatchFileDialogRunner() { return InstalledRunner(); }

TLogonBatchFileCreator::TLogonBatchFileCreator(TDBLogonOption* sourceLogonOption, TDBLogonOption* destLogonOption)
    : source_(sourceLogonOption), dest_(destLogonOption) {}

bool TLogonBatchFileCreator::NewDialog(TLogonBatchOptions& options) {
  // The options are filled before the runner is checked, so the throw leaves them filled.
  options.SourceLogonOption = source_;
  options.DestLogonOption = dest_;
  options.KindWord = KindWord;
  if (!InstalledRunner()) throw Exception("The Create Batch File window is not part of this program.");
  return InstalledRunner()(options);
}

bool TLogonBatchFileCreator::ShowDialog() {
  TLogonBatchOptions options;
  return NewDialog(options);
}

bool TLogonBatchFileCreator::CreateBatchFor(const std::string& sessionFileName) {
  TLogonBatchOptions options;
  options.SessionFileName = sessionFileName;
  // The log and script names are derived from the given session name before the window shows them.
  options.DeriveNames();
  return NewDialog(options);
}

std::string GetProgramPath() { return ExecutablePath(); }

}  // namespace qb
