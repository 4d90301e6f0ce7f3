/*
 * Creates and starts conversion wizards, either for a new export after the user picks a format or
 * from a saved session file. Every Run function installs the session save dialogs first and
 * reports any std::exception through ReportWizardError, so callers never see one. The factory must
 * exist, or RequireFactory throws. The wizard is held by a local unique_ptr, so it lives only
 * until the Run function returns.
 */
#include "ui/WizardLauncher.h"

#include <QComboBox>
#include <QPointer>
#include <exception>

#include "app/App.h"
#include "platform/Error.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/SessionSaveDlg.h"
#include "ui/WizardDlg.h"

namespace qb {

namespace {
// With no factory registered, this throws instead of returning null.
TConvertSessionObjectFactory& RequireFactory() {
  TConvertSessionObjectFactory* factory = SessionObjectFactory();
  if (!factory) throw Exception("No session object factory exists.");
  return *factory;
}

// The wizard is passed through TObject to TRttiUtil::CastTo to get the base wizard type.
std::unique_ptr<TConvertWizardBase> AsWizard(std::unique_ptr<TConvertWizard> wizard) {
  return TRttiUtil::CastTo<TConvertWizardBase>(std::unique_ptr<TObject>(std::move(wizard)));
}
}  // namespace

std::unique_ptr<TConvertWizardBase> NewExportWizard(TConvertSessionObjectFactory& factory,
                                                    const std::string& convertType, const std::string& formatWord) {
  std::unique_ptr<TConvertTypeOptions> kind = NewConvertTypeOptions(convertType);
  // If IsSetWord accepts the kind's DestType, the format "Csv" becomes "CsvSet"; otherwise it
  // stays "Csv".
  kind->DestType = IsSetWord(kind->DestType) ? formatWord + "Set" : formatWord;
  return AsWizard(factory.NewWizard(*kind));
}

std::unique_ptr<TConvertWizardBase> NewSessionWizard(TConvertSessionObjectFactory& factory,
                                                     const std::string& convertType, const std::string& sessionFile) {
  // The factory reads the kind the file holds the way every run reads it.
  std::unique_ptr<TConvertSession> stored = factory.LoadConvertSession(sessionFile);
  // The options are copied, and the loaded session is released before the wizard is built;
  // LoadSessionFile reads the file again later.
  std::unique_ptr<TConvertTypeOptions> kind = CopyConvertTypeOptions(stored->ConvertTypeOptions());
  // A file with no convert type falls back to the one passed in.
  if (kind->ConvertType.empty()) kind->ConvertType = convertType;
  stored.reset();
  return AsWizard(factory.NewWizard(*kind));
}

TSelectDestFileTypeDlg& SelectDestFileTypeDialog(QWidget* parent) {
  // The QPointer keeps one dialog across calls and becomes null if the dialog is deleted, so a new
  // one is built then; only the first creation's parent is used.
  static QPointer<TSelectDestFileTypeDlg> dialog;
  if (!dialog) dialog = new TSelectDestFileTypeDlg(parent);
  return *dialog;
}

void StartOnTable(TConvertWizardBase& wizard, const std::string& table) {
  // With no table name, or a wizard that has no pages, nothing is preselected.
  if (table.empty() || wizard.Pages().empty()) return;
  auto* box = wizard.Pages().front()->findChild<QComboBox*>("cbbSourceTable");
  if (!box) return;
  // The match is exact and case-sensitive; a name not in the list leaves the current selection.
  const int index = box->findText(QString::fromStdString(table), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index >= 0) box->setCurrentIndex(index);
}

void RunNewExportWizard(const std::string& convertType, QWidget* parent, const std::string& table) {
  try {
    InstallSessionSaveDialogs();
    TSelectDestFileTypeDlg& dialog = SelectDestFileTypeDialog(parent);
    // Accepted is cleared because the dialog is reused and would still hold the answer from the
    // last call.
    dialog.Accepted = false;
    dialog.exec();
    if (!dialog.Accepted) return;
    std::unique_ptr<TConvertWizardBase> wizard = NewExportWizard(RequireFactory(), convertType, dialog.DestType());
    wizard->SetParentWindow(parent);
    StartOnTable(*wizard, table);
    wizard->Show();
  } catch (const std::exception& error) {
    ReportWizardError(error.what());
  }
}

void RunSessionWizard(const std::string& convertType, const std::string& sessionFile, QWidget* parent) {
  try {
    InstallSessionSaveDialogs();
    std::unique_ptr<TConvertWizardBase> wizard = NewSessionWizard(RequireFactory(), convertType, sessionFile);
    wizard->SetParentWindow(parent);
    wizard->LoadSessionFile(sessionFile);
  } catch (const std::exception& error) {
    ReportWizardError(error.what());
  }
}

void RunSessionWizard(const TConvertTypeOptions& kind, const std::string& sessionFile, QWidget* parent) {
  try {
    InstallSessionSaveDialogs();
    // Builds the wizard straight from the given options, without reading the file first to find
    // its kind.
    std::unique_ptr<TConvertWizardBase> wizard = AsWizard(RequireFactory().NewWizard(kind));
    wizard->SetParentWindow(parent);
    wizard->LoadSessionFile(sessionFile);
  } catch (const std::exception& error) {
    ReportWizardError(error.what());
  }
}

}  // namespace qb
