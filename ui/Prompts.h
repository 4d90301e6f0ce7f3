#pragma once
// Message boxes, confirmations and file choosers of the main window and its
// small dialogs, in one place. Each goes to the Qt dialog; a test installs a
// TPromptHook that answers instead, so no modal box blocks a test run.

#include <QString>
#include <functional>
#include <string>

class QWidget;
class QFileDialog;

namespace qb {

enum class TMessageKind { mkInformation, mkWarning, mkError };

// What a test sees of one prompt.
struct TPromptRequest {
  // ptOpenDocument: a file handed to the desktop's program for it (Text).
  enum TType { ptMessage, ptConfirm, ptOpenFile, ptSaveFile, ptInput, ptOpenDocument } Type = ptMessage;
  QString Title;
  QString Text;
  TMessageKind Kind = TMessageKind::mkInformation;
  // File choosers: the filter in Qt's form and the default suffix; the
  // proposed name of a save chooser.
  QString Filter;
  QString DefaultSuffix;
  QString Proposed;
  // An open-file chooser: the folder it starts in.
  QString Folder;
};

// The answer of a test: Accepted for a confirmation or an input box (OK);
// Text is the chosen file (empty: cancelled) or the typed text.
struct TPromptAnswer {
  bool Accepted = false;
  QString Text;
};

using TPromptHook = std::function<TPromptAnswer(const TPromptRequest&)>;

// The window that owns dialogs the core creates by name (the logon dialog):
// the main window while it exists.
void SetDialogOwner(QWidget* owner);
QWidget* DialogOwner();

// Installs a hook (an empty one removes it); returns the previous hook.
TPromptHook SetPromptHook(TPromptHook hook);

// A file to be opened with the desktop's program: with a hook installed the
// hook sees it and true is returned (nothing is started); false otherwise.
bool AnswerOpenDocument(const QString& fileName);

// The program's title for message boxes.
QString ProgramTitle();

void ShowMessage(QWidget* parent, const QString& text, TMessageKind kind = TMessageKind::mkInformation,
                 const QString& title = QString());
// A confirmation with the buttons OK and Cancel; true for OK.
bool ConfirmOkCancel(QWidget* parent, const QString& text, const QString& title = QString());
// An input box with the buttons OK and Cancel; true for OK, with the typed
// text in `value` (which holds the proposed text on entry).
bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& value);
// The question about an unknown SSH server key (the tunnel's host-key
// question, db/SSHConnection.h): buttons OK and Cancel, Cancel the default so
// that a stray Enter accepts no key; asked on the window thread whichever
// thread the tunnel opens on. True for OK.
bool AskAboutHostKey(const std::string& text);
// Installs AskAboutHostKey as the tunnel's host-key question while it lives.
class THostKeyQuestionInstaller {
public:
  THostKeyQuestionInstaller();
  ~THostKeyQuestionInstaller();
  THostKeyQuestionInstaller(const THostKeyQuestionInstaller&) = delete;
  THostKeyQuestionInstaller& operator=(const THostKeyQuestionInstaller&) = delete;

private:
  std::function<bool(const std::string&)> previous_;
};
// Runs an open-file dialog that the caller configured (filter, default
// suffix); the chosen file, or empty text when cancelled.
QString RunOpenFileDialog(QFileDialog& dialog);
// A save-file chooser; empty text when cancelled.
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                       const QString& defaultSuffix);

// Runs `work`; an error it raises goes to the application's error handling
// (logged, and shown in the error-report window), so a failing command never
// ends the program.
void RunGuarded(const std::function<void()>& work);
void ReportError(const std::string& message);

}  // namespace qb
