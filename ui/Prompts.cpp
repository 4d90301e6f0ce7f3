#include "ui/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "app/App.h"
#include "app/ErrorReport.h"
#include "platform/Error.h"

namespace qb {

namespace {

TPromptHook& Hook() {
  static TPromptHook hook;
  return hook;
}

QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}

}  // namespace

void SetDialogOwner(QWidget* owner) { Owner() = owner; }
QWidget* DialogOwner() { return Owner(); }

TPromptHook SetPromptHook(TPromptHook hook) {
  TPromptHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

QString ProgramTitle() { return "Quillbarrow"; }

void ShowMessage(QWidget* parent, const QString& text, TMessageKind kind, const QString& title) {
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
  switch (kind) {
    case TMessageKind::mkInformation:
      QMessageBox::information(parent, caption, text);
      return;
    case TMessageKind::mkWarning:
      QMessageBox::warning(parent, caption, text);
      return;
    case TMessageKind::mkError:
      QMessageBox::critical(parent, caption, text);
      return;
  }
}

void ShowNotBuiltYet(QWidget* parent, const QString& feature) {
  ShowMessage(parent, "\"" + feature + "\" is not built yet in this version of Quillbarrow.");
}

bool ConfirmOkCancel(QWidget* parent, const QString& text, const QString& title) {
  const QString caption = title.isEmpty() ? ProgramTitle() : title;
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptConfirm;
    request.Title = caption;
    request.Text = text;
    return Hook()(request).Accepted;
  }
  return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

QString RunOpenFileDialog(QFileDialog& dialog) {
  if (Hook()) {
    TPromptRequest request;
    request.Type = TPromptRequest::ptOpenFile;
    request.Title = dialog.windowTitle();
    request.Filter = dialog.nameFilters().join(";;");
    request.DefaultSuffix = dialog.defaultSuffix();
    return Hook()(request).Text;
  }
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
  if (TApp::Exists())
    TApp::Instance().HandleException(message);
  else
    ShowErrorReport(message);
}

void RunGuarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const EAbort&) {
    // A silent abort.
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
}

}  // namespace qb
