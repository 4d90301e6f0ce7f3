#pragma once
#include <string>

namespace qb {

class TTaskSession;
class TConvertSession;
class TDBLogonOption;
class TConvertSessionFormMapper;

// What saving a session from the wizard asks of the windows: a question with
// the buttons Yes and No, and the "Save Session" window. The windowed program
// installs its implementation; without one, saving from a wizard raises
// "No session save window is installed.".
class TSessionSaveDialogs {
public:
  virtual ~TSessionSaveDialogs() = default;
  // True when the user answers Yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // Shows the save window for the session, saves the session when the user
  // accepts (making its batch file when asked to); true when the session
  // file exists afterwards.
  virtual bool SaveInteractive(TTaskSession& session) = 0;
};

// The installed dialogs (not owned), or nullptr.
TSessionSaveDialogs* SessionSaveDialogs();
// Installs the dialogs; nullptr removes them. Returns the ones replaced.
TSessionSaveDialogs* SetSessionSaveDialogs(TSessionSaveDialogs* dialogs);

// Whether a session is worth saving.
class TSessionSaver {
public:
  // True when the session has no file yet, or a new session of the same kind
  // loaded from its file is not the same.
  static bool IsChanged(const TTaskSession& session);
  // True when the session is not blank, is changed, and the user answers Yes
  // to "Save changed session now?\r\n" + the session's description.
  static bool AskToSave(const TTaskSession& session);
  // The installed save window; returns whether the session file exists.
  static bool SaveInteractive(TTaskSession& session);
  // What the save window writes: the session, then the logon of the source
  // database in the section "SourceDB" (TLogonOption::SaveToSessionFile: the
  // password only when "Save Password" was ticked), so that a run of the
  // file alone (quillbarrow session=FILE) logs on by itself.
  static void SaveToFile(TTaskSession& session, const std::string& fileName);
  // The logon a saved session keeps: that of the logged-on source database,
  // or nullptr when there is none.
  static TDBLogonOption* SourceLogonOption();
};

// Saves and loads the session of a wizard: the form mapper moves the values
// between the pages and the models.
class TConvertSessionSaveLoadAgent {
public:
  explicit TConvertSessionSaveLoadAgent(TConvertSessionFormMapper& mapper) : mapper_(mapper) {}

  // The session (not owned).
  void SetSession(TConvertSession& session) { session_ = &session; }
  TConvertSession* Session() const { return session_; }

  // When the user leaves: every page into the models; when the user wants
  // the changed session saved, every page is validated (a refusal returns
  // false and the wizard stays) and the save window is shown. Otherwise, and
  // after any error, true.
  bool SaveOnLeave();
  // The save command: every page validated, then into the models, then the
  // save window; returns whether the session file exists.
  bool SaveNow();
  // Loads the file into the session, then fills every page.
  void LoadIntoWizard(const std::string& fileName);

private:
  TConvertSession& RequireSession() const;

  TConvertSessionFormMapper& mapper_;
  TConvertSession* session_ = nullptr;
};

}  // namespace qb
