#pragma once
#include <memory>
#include <string>

class QWidget;

namespace qb {

class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TConvertWizardBase;
class TSelectDestFileTypeDlg;

// Where the main window starts the export wizards. Errors (a session that
// does not load, a format whose pages this program lacks) go to the
// application's error handling; no page is shown then.

// A new export of the kind ("TableToSelectFile", "QueryToSelectFile",
// "TableSetToSelectFile", "TableSetToSelectFileSet"): asks the format in the
// "Select Convert Type" dialog (closing it starts nothing), then runs the
// wizard from its first page and returns when it has closed. A table export
// starts on `table` when the source page lists it (the table selected in the
// main window's tree).
void RunNewExportWizard(const std::string& convertType, QWidget* parent, const std::string& table = {});
// Chooses `table` on the wizard's source page when the page lists it.
void StartOnTable(TConvertWizardBase& wizard, const std::string& table);

// A saved session: the wizard of the file's kind opens on its summary page
// with every page filled from the file, and returns when it has closed.
// convertType is the kind the caller expects (from the file's extension);
// the kind stored in the file wins.
void RunSessionWizard(const std::string& convertType, const std::string& sessionFile, QWidget* parent);

// The same for a kind the caller built (the main window: the kind of the
// action with the destination type of the file).
void RunSessionWizard(const TConvertTypeOptions& kind, const std::string& sessionFile, QWidget* parent);

// The parts of the three, for callers with their own factory.
// The wizard of a new session of the kind in the format word ("Csv"); a set
// kind gets the word + "Set".
std::unique_ptr<TConvertWizardBase> NewExportWizard(TConvertSessionObjectFactory& factory,
                                                    const std::string& convertType, const std::string& formatWord);
// The wizard of the kind stored in the session file (not loaded into it yet).
std::unique_ptr<TConvertWizardBase> NewSessionWizard(TConvertSessionObjectFactory& factory,
                                                     const std::string& convertType, const std::string& sessionFile);
// The format dialog, made once and reused so the last choice stays chosen.
TSelectDestFileTypeDlg& SelectDestFileTypeDialog(QWidget* parent);

}  // namespace qb
