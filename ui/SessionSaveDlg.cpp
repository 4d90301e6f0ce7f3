/*
 * Builds the Save Session window and the windowed program's save dialogs for the wizards. The
 * window shows the session's description, a file field preset from the session and a note on how
 * the database password is handled. OK and the script button both run CheckFile, which completes
 * the name and creates a missing file readable by its owner only, and then close with Saved set.
 * SaveInteractive runs the window, writes the session through TSessionSaver, may open the
 * shell-script window, and reports whether a session file exists afterwards.
 */
#include "ui/SessionSaveDlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "db/DBLogonOption.h"
#include "db/SqliteDBLogonOption.h"
#include "platform/Paths.h"
#include "session/TaskSession.h"
#include "ui/BatchFileDlg.h"
#include "ui/DataConvertView.h"
#include "ui/FileNameEdit.h"
#include "ui/Prompts.h"

namespace qb {

namespace {
// What a run of the saved session needs to know of the database password.
QString PasswordNoteText(const TDBLogonOption& logon) {
  // A logon without a password gets no note, which also keeps the label hidden.
  if (logon.Password.empty()) return {};
  // KeepsPassword picks one of two notes; the second names the environment variable held in
  // kSqlitePasswordVariable as the other way to a password file.
  if (logon.KeepsPassword())
    return "The database password is saved in the session file, enciphered; only you can read the file.";
  return QString("The database password is not saved (\"Save Password\" was not ticked at the logon). A run of "
                 "the session gets it from the environment variable %1, or from a password file that only you "
                 "can read: quillbarrow session=FILE sqlite_password_file=PASSWORDFILE")
      .arg(kSqlitePasswordVariable);
}
}  // namespace

// The folder is joined with "/", matching the "/" test by which CheckFile tells a bare name from a
// path.
QString SessionsFolder() { return QString::fromStdString(DocumentsFolder()) + "/Quillbarrow"; }

TSessionSaveDlg::TSessionSaveDlg(TTaskSession& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName("SessionSaveDlg");
  setWindowTitle("Save Session");
  auto* layout = new QVBoxLayout(this);
  description_ = new QLabel(this);
  description_->setObjectName("lblDescription");
  description_->setWordWrap(true);
  QString text = QString::fromStdString(session.GetDescription());
  // CR LF pairs in the description become two blanks, so the label reads as one line before it
  // wraps.
  text.replace("\r\n", "  ");
  description_->setText("Save Session (" + text + ")");
  fileEdit_ = new TFileNameEdit(this);
  fileEdit_->setObjectName("edtSessionFile");
  fileEdit_->SetFilter(QString::fromStdString(session.Filter()));
  fileEdit_->SetDefaultExt(QString::fromStdString(session.DefaultExt()));
  fileEdit_->SetFileName(QString::fromStdString(session.FileName()));
  // Browsing starts in the sessions folder, where CheckFile also puts bare names.
  fileEdit_->SetStartFolder(SessionsFolder());
  fileEdit_->setAccessibleName("Session File");
  SetFieldLabel(*description_, *fileEdit_);
  passwordNote_ = new QLabel(this);
  passwordNote_->setObjectName("lblPassword");
  passwordNote_->setWordWrap(true);
  passwordNote_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // With no source logon option the note stays empty and is hidden by the next line.
  const TDBLogonOption* logon = TSessionSaver::SourceLogonOption();
  passwordNote_->setText(logon ? PasswordNoteText(*logon) : QString());
  passwordNote_->setVisible(!passwordNote_->text().isEmpty());
  layout->addWidget(description_);
  layout->addWidget(fileEdit_);
  layout->addWidget(passwordNote_);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  // "&&" shows as one literal ampersand in a Qt button caption.
  auto* batch = new QPushButton("Save && Make Shell Script", this);
  batch->setObjectName("btnSaveAndBatch");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btnCancel");
  for (QPushButton* button : {ok, batch, cancel}) buttons->addWidget(button);
  layout->addLayout(buttons);
  // Both accepting buttons share Accept and differ only in MakeBatchFile; Cancel rejects without
  // any check, so Saved stays false.
  connect(ok, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(batch, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(560, sizeHint().height());
}

QString TSessionSaveDlg::FileName() const { return fileEdit_->FileName(); }

bool TSessionSaveDlg::CheckFile() {
  // Blanks at either end are dropped before any check.
  QString name = fileEdit_->FileName().trimmed();
  if (name.isEmpty()) {
    ShowPlainMessage("Please choose or enter a session file.");
    fileEdit_->setFocus();
    return false;
  }
  // A name without "/" counts as bare: "daily run" becomes SessionsFolder() + "/daily_run", and
  // then gets the default extension below.
  if (!name.contains('/')) {
    name.replace(' ', '_');
    const QString folder = SessionsFolder();
    MakePrivateFolders(folder.toStdString());
    name = folder + "/" + name;
  }
  // A name with any suffix keeps it; only a name without one, and only when a default extension is
  // set, gets "." plus that extension.
  if (QFileInfo(name).suffix().isEmpty() && !fileEdit_->DefaultExt().isEmpty()) name += "." + fileEdit_->DefaultExt();
  // An existing file passes as it is; a missing one is created now with O_EXCL and mode 0600, so
  // an unwritable place is reported while the window is still open.
  if (!QFileInfo::exists(name)) {
    // Readable by its owner only: a session file may come to hold a logon.
    const int fd = ::open(name.toStdString().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::string reason;
    // The errno text of the first failure is kept: open, then write, then close, whose error
    // counts only when nothing failed before.
    if (fd < 0) {
      reason = std::strerror(errno);
    } else {
      // One CR LF line is written so that the new file is not empty.
      if (::write(fd, "\r\n", 2) != 2) reason = std::strerror(errno);
      if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
    }
    if (!reason.empty()) {
      ShowPlainMessage("Cannot create session file \"" + name + "\": " + QString::fromStdString(reason) +
                       ". Please select another file.");
      fileEdit_->setFocus();
      return false;
    }
  }
  // The completed path goes back into the field, so FileName() returns it afterwards.
  fileEdit_->SetFileName(name);
  return true;
}

void TSessionSaveDlg::Accept(bool makeBatchFile) {
  if (!CheckFile()) return;
  // Saved and MakeBatchFile are set before accept(), so they can be read once exec() has returned.
  Saved = true;
  MakeBatchFile = makeBatchFile;
  accept();
}

bool TWindowSessionSaveDialogs::AskYesNo(const std::string& question) {
  QString text = QString::fromStdString(question);
  text.replace("\r\n", "\n");
  // The box belongs to the active window; with none active it has no parent.
  return QMessageBox::question(QApplication::activeWindow(), ProgramTitle(), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TWindowSessionSaveDialogs::SaveInteractive(TTaskSession& session) {
  TSessionSaveDlg dialog(session, QApplication::activeWindow());
  dialog.exec();
  // A cancelled window still gives true when the session already has a file that exists, so a
  // session saved before counts as saved.
  if (!dialog.Saved) return !session.FileName().empty() && QFileInfo::exists(QString::fromStdString(session.FileName()));
  const std::string fileName = dialog.FileName().toStdString();
  // Saved under the name CheckFile completed, not under the raw text typed.
  TSessionSaver::SaveToFile(session, fileName);
  // An error in the shell-script window is reported by RunGuarded and does not keep the result
  // below from being computed.
  if (dialog.MakeBatchFile) RunGuarded([&fileName] { ShowBatchFileDialog(QString::fromStdString(fileName)); });
  // Success is judged by the file existing after the save.
  return QFileInfo::exists(QString::fromStdString(fileName));
}

void InstallSessionSaveDialogs() {
  // One static instance for the whole run; a set of dialogs installed before is left in place.
  static TWindowSessionSaveDialogs dialogs;
  if (!SessionSaveDialogs()) SetSessionSaveDialogs(&dialogs);
}

}  // namespace qb
