#pragma once
#include <QDialog>
#include <QString>
#include <string>

#include "session/SessionSaver.h"

class QLabel;

namespace qb {

class TFileNameEdit;
class TTaskSession;

// The "Save Session" window: the session file (the kind's filter and
// default extension), a line describing the session, and the buttons "OK",
// "Save && Make Shell Script" and "Cancel".
class TSessionSaveDlg : public QDialog {
  Q_OBJECT
public:
  TSessionSaveDlg(TTaskSession& session, QWidget* parent = nullptr);

  // Set when the window closed with a valid file: OK or the batch button.
  bool Saved = false;
  bool MakeBatchFile = false;
  // The file, completed by the checks.
  QString FileName() const;
  TFileNameEdit* FileEdit() const { return fileEdit_; }
  // What the window says of the logon's password, when the source database
  // has one: kept in the session file, or how a later run gets it. Hidden
  // otherwise.
  QLabel* PasswordNote() const { return passwordNote_; }

  // The checks of OK and the batch button: an empty name shows "Please
  // choose or enter a session file."; a bare name (blanks made "_") goes into the
  // folder "Quillbarrow" of the documents folder (SessionsFolder, made when
  // missing); a name without extension gets the default one; a file that
  // does not exist is made with one empty line, and when that fails "Cannot
  // create Session file " + the name in double quotes + ": " + the reason +
  // ". Please select another file." is shown. True when the file is usable;
  // the field then holds it.
  bool CheckFile();
  // The two buttons: CheckFile, then close with Saved (and MakeBatchFile).
  void Accept(bool makeBatchFile);

private:
  TTaskSession& session_;
  TFileNameEdit* fileEdit_;
  QLabel* description_;
  QLabel* passwordNote_;
};

// The folder of saved sessions: "Quillbarrow" in the documents folder. The
// save window puts a bare name there and the session open dialogs start in it.
QString SessionsFolder();

// The save window and the question of the windowed program, installed for
// the wizards.
class TWindowSessionSaveDialogs : public TSessionSaveDialogs {
public:
  // Yes or No in a question box.
  bool AskYesNo(const std::string& question) override;
  // Shows TSessionSaveDlg; a saved session is written to the file with the
  // source logon (TSessionSaver::SaveToFile), and after "Save && Make Batch
  // File" the "Create Shell Script" window opens for it.
  bool SaveInteractive(TTaskSession& session) override;
};

// Installs the windowed program's save window unless one is installed.
void InstallSessionSaveDialogs();

}  // namespace qb
