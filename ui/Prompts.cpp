/*
 * Sends every prompt of the windowed program either to an installed test hook or to the matching
 * Qt dialog. Each function checks Hook() first: with a hook it fills a TPromptRequest, passes it
 * in and turns the TPromptAnswer into its result, so no modal window opens; without one it opens a
 * Qt box on the window BoxOwner picks. The hook and the dialog owner are function-local statics
 * shared by all calls. The host-key question is also carried over to the application's thread, and
 * RunGuarded turns exceptions into error reports.
 */
#include "ui/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "app/App.h"
#include "app/ErrorReport.h"
#include "db/SSHConnection.h"
#include "platform/Error.h"

namespace qb {

namespace {

// A function-local static, so the hook exists on first use whatever order other statics start in;
// it is empty until SetPromptHook installs one.
TPromptHook& Hook() {
  static TPromptHook hook;
  return hook;
}

// A QPointer, so the stored owner reads as null once that window is destroyed instead of dangling.
QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}

}  // namespace

void SetDialogOwner(QWidget* owner) { Owner() = owner; }
QWidget* DialogOwner() { return Owner(); }

TPromptHook SetPromptHook(TPromptHook hook) {
  // The old hook is moved out before the new one goes in, so a caller can restore it by passing
  // the returned value back.
  TPromptHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

QString ProgramTitle() { return "Quillbarrow"; }

namespace {
// The window a message box belongs to and is centred on: the caller's, else
// the active window (a wizard page), else the program's main window.
QWidget* BoxOwner(QWidget* parent) {
  // parent->window() gives the top-level window of a child widget, so a box raised from a field is
  // centred on its dialog.
  if (parent) return parent->window();
  // A modal dialog comes before the merely active window, so a box raised while a wizard runs
  // modally belongs to that wizard.
  if (QWidget* active = QApplication::activeModalWidget()) return active;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return DialogOwner();
}
}  // namespace

bool AnswerOpenDocument(const QString& fileName) {
  // Without a hook nothing happens here and the caller opens the document itself; with one, the
  // hook's answer is ignored and true tells the caller to start nothing.
  if (!Hook()) return false;
  TPromptRequest request;
  request.Type = TPromptRequest::ptOpenDocument;
  request.Text = fileName;
  Hook()(request);
  return true;
}

void ShowMessage(QWidget* parent, const QString& text, TMessageKind kind, const QString& title) {
  // An empty title falls back to the program's title, both in the hook request and in the box.
  const QString caption = title.isEmpty() ? ProgramTitle() : title;
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptMessage;
    request.Title = caption;
    request.Text = text;
    request.Kind = kind;
    Hook()(request);
    return;
  }
  // Each kind maps to the Qt box with the matching icon; the box is modal and this returns once it
  // is closed.
  switch (kind) {
    case TMessageKind::mkInformation:
      QMessageBox::information(BoxOwner(parent), caption, text);
      return;
    case TMessageKind::mkWarning:
      QMessageBox::warning(BoxOwner(parent), caption, text);
      return;
    case TMessageKind::mkError:
      QMessageBox::critical(BoxOwner(parent), caption, text);
      return;
  }
}

bool ConfirmOkCancel(QWidget* parent, const QString& text, const QString& title) {
  const QString caption = title.isEmpty() ? ProgramTitle() : title;
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptConfirm;
    request.Title = caption;
    request.Text = text;
    // The hook's Accepted stands for OK; its Text is not used.
    return Hook()(request).Accepted;
  }
  // OK is the default button, so Enter confirms; any other button gives false.
  return QMessageBox::question(BoxOwner(parent), caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& value) {
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptInput;
    request.Title = title;
    request.Text = prompt;
    request.Proposed = value;
    const TPromptAnswer answer = Hook()(request);
    // value is overwritten only on acceptance, so a cancelled prompt leaves the caller's proposed
    // text in place.
    if (answer.Accepted) value = answer.Text;
    return answer.Accepted;
  }
  bool ok = false;
  const QString typed = QInputDialog::getText(BoxOwner(parent), title, prompt, QLineEdit::Normal, value, &ok);
  if (ok) value = typed;
  return ok;
}

bool AskAboutHostKey(const std::string& text) {
  // The question's lines end in CR LF; a message box wants LF.
  const QString question = QString::fromStdString(text).replace("\r\n", "\n");
  auto ask = [&question] {
    if (Hook()) {
      TPromptRequest request;
      request.Type = TPromptRequest::ptConfirm;
      request.Title = ProgramTitle();
      request.Text = question;
      return Hook()(request).Accepted;
    }
    QMessageBox box(QMessageBox::Warning, ProgramTitle(), question, QMessageBox::Ok | QMessageBox::Cancel,
                    DialogOwner());
    box.setObjectName("dlgHostKey");
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
  };
  QCoreApplication* application = QCoreApplication::instance();
  // Without an application object, or already on its thread, the question is asked directly; a
  // blocking queued call made from that same thread would deadlock.
  if (!application || QThread::currentThread() == application->thread()) return ask();
  bool accepted = false;
  // From another thread the question runs on the application's thread while this thread waits;
  // capturing `accepted` by reference works because the call blocks until ask() has written it.
  QMetaObject::invokeMethod(application, [&] { accepted = ask(); }, Qt::BlockingQueuedConnection);
  return accepted;
}

THostKeyQuestionInstaller::THostKeyQuestionInstaller()
    : previous_(TSSHConnection::SetHostKeyQuestion(AskAboutHostKey)) {}

THostKeyQuestionInstaller::~THostKeyQuestionInstaller() { TSSHConnection::SetHostKeyQuestion(std::move(previous_)); }

QString RunOpenFileDialog(QFileDialog& dialog) {
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptOpenFile;
    request.Title = dialog.windowTitle();
    // Several name filters are joined with ";;", the same form ChooseSaveFile hands its filter
    // over in.
    request.Filter = dialog.nameFilters().join(";;");
    request.DefaultSuffix = dialog.defaultSuffix();
    request.Folder = dialog.directory().absolutePath();
    // Empty Text from the hook means cancelled, just as with the dialog.
    return Hook()(request).Text;
  }
  // A dialog accepted with no file selected also gives empty text.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                       const QString& defaultSuffix) {
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptSaveFile;
    request.Title = title;
    request.Filter = filter;
    request.DefaultSuffix = defaultSuffix;
    request.Proposed = proposed;
    return Hook()(request).Text;
  }
  QFileDialog dialog(parent, title, proposed, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void ReportError(const std::string& message) {
  // When no TApp instance exists, the error-report window is shown directly instead of going
  // through the application's handler.
  if (TApp::Exists())
    TApp::Instance().HandleException(message);
  else
    ShowErrorReport(message);
}

void RunGuarded(const std::function<void()>& work) {
  // An EAbort ends the work with no message; any other std::exception is reported by its what()
  // text, and the caller carries on.
  try {
    work();
  } catch (const EAbort&) {
    // A silent abort.
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
}

}  // namespace qb
