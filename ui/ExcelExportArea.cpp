/*
 * Serves the workbook settings of two export pages. For a single output workbook, the view follows
 * the output file name, lists the sheets of an existing workbook, caps the rows per sheet by file
 * type and checks the sheet name; its controller copies TExcelExportOptions into and out of the
 * controls. For one workbook per table, the view names two radio buttons after the xls and xlsx
 * types, resets the rows per sheet when the type changes, and proposes and creates a default
 * folder. Helpers at the top find, read and set the radio buttons that are direct children of a
 * group box. Signal blockers are used throughout so that changes made by code fire neither the
 * change handlers nor the limit check.
 */
#include "ui/ExcelExportArea.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <filesystem>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"
#include "ui/FileNameEdit.h"
#include "ui/UIPage.h"
#include "writer/NativeExcelObject.h"
#include "writer/Workbook.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// These texts are put on the folder page's radio buttons and compared exactly in SheetRowsOfType;
// the chosen text is also what FileType stores.
const QString kXlsType = "Xls (Excel)";
const QString kXlsxType = "Xlsx (Excel 2007)";

// A workbook file to look into: an existing regular file that holds more than
// an empty line.
bool HoldsWorkbook(const std::string& fileName) {
  // The error_code overloads make a missing or unreadable path give false instead of throwing. A
  // 0-byte file or a lone CR LF (2 bytes) gives false; a 3-byte file gives true.
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  const auto size = std::filesystem::file_size(fileName, error);
  return !error && size > 2;
}

QList<QRadioButton*> Radios(const QGroupBox& group) {
  // Only direct children count, so radio buttons inside nested widgets are not found; the list
  // keeps child order.
  return group.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

QString ChosenRadioText(const QGroupBox& group) {
  for (QRadioButton* radio : Radios(group))
    if (radio->isChecked()) return radio->text();
  // Empty when no radio is checked or the group has none.
  return {};
}

bool ChooseRadio(QGroupBox& group, const QString& text) {
  for (QRadioButton* radio : Radios(group))
    if (radio->text().compare(text, Qt::CaseInsensitive) == 0) {
      radio->setChecked(true);
      return true;
    }
  return false;
}

void ChooseRadioIndex(QGroupBox& group, int index) {
  const QList<QRadioButton*> radios = Radios(group);
  // An index outside the list is ignored.
  if (index >= 0 && index < radios.size()) radios[index]->setChecked(true);
}

// ------------------------------------------------------------- one workbook

void TExcelExportUIPackage::BindControls(TUIPage& page) {
  chkNewFile = page.Control<QCheckBox>("chkNewFile");
  cbbSheetName = page.Control<QComboBox>("cbbSheetName");
  btnNewSheet = page.Control<QAbstractButton>("btnNewSheet");
  edtRecordsPerSheet = page.Control<QSpinBox>("edtRecordsPerSheet");
  // Only the save-type group is optional, so the code below tests it for null before use.
  rgSaveType = page.OptionalControl<QGroupBox>("rgSaveType");
}

TExcelExportView::TExcelExportView(TExcelExportUIPackage& package)
    : package_(package), inspector_(std::make_unique<TNativeExcelObject>()) {
  ConnectChange(package.chkNewFile, &QCheckBox::clicked);
  RegisterEvent(package.chkNewFile, "OnClick");
  ConnectChange(package.cbbSheetName, &QComboBox::currentTextChanged);
  RegisterEvent(package.cbbSheetName, "OnChange");
  if (package.rgSaveType)
    for (QRadioButton* radio : Radios(*package.rgSaveType)) ConnectChange(radio, &QRadioButton::clicked);
  RegisterEvent(package.rgSaveType, "OnClick");
  Connect(package.btnNewSheet, &QAbstractButton::clicked, [this] { AskNewSheet(); });
  // CheckLimit sets its correction under a blocker, so the correction does not re-enter this
  // handler.
  Connect(package.edtRecordsPerSheet, &QSpinBox::valueChanged, [this](int value) { CheckLimit(value); });
  // The box starts checked without notifying the handlers connected above.
  const QSignalBlocker quiet(package.chkNewFile);
  package.chkNewFile->setChecked(true);
}

TExcelExportView::~TExcelExportView() = default;

int TExcelExportView::SheetRowsOfFile() const {
  // For example, "out.xlsx" gives 1048576 when WorkbookKindOf reports Excel2007; any other kind,
  // including an empty name, gives 65536.
  return WorkbookKindOf(fileName_) == TWorkbookKind::Excel2007 ? kXlsxSheetRows : kXlsSheetRows;
}

void TExcelExportView::SetFileName(const std::string& fileName) {
  // Stored first because SheetRowsOfFile, called next, reads fileName_.
  fileName_ = fileName;
  {
    const QSignalBlocker quiet(package_.edtRecordsPerSheet);
    // Each new file name resets the rows per sheet to its type's maximum. The blocker keeps
    // CheckLimit and its message out of this step.
    package_.edtRecordsPerSheet->setValue(SheetRowsOfFile());
  }
  std::error_code error;
  // Replacing is offered only when the file already exists.
  package_.chkNewFile->setEnabled(std::filesystem::is_regular_file(fileName, error));
  const QSignalBlocker quiet(package_.cbbSheetName);
  package_.cbbSheetName->clear();
  // Blank names and empty or tiny files stop after the clear and leave the list empty, so a later
  // ChooseSheet types the name into the edit.
  if (Trim(fileName).empty() || !HoldsWorkbook(fileName)) return;
  try {
    inspector_->Open(fileName);
  } catch (const std::exception& error) {
    // Reported here, so that what follows a new file name (the sheet of a
    // new table, the column map) still happens; no sheets are listed.
    ReportViewError(error.what());
    return;
  }
  for (const std::string& sheet : inspector_->SheetNames()) package_.cbbSheetName->addItem(Q(sheet));
  // Emptying the list emptied the sheet name too: the workbook's own "Data"
  // sheet, or its first, is proposed.
  ChooseSheet("Data");
}

void TExcelExportView::ChooseSheet(const std::string& name) {
  QComboBox* box = package_.cbbSheetName;
  const QSignalBlocker quiet(box);
  if (box->count() > 0) {
    // The match is exact and case-sensitive. With items "Sheet1" and "data", the name "Data" is
    // not found and "Sheet1" (index 0) is chosen.
    const int found = box->findText(Q(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    box->setCurrentIndex(found >= 0 ? found : 0);
  } else {
    // With nothing listed, the name is typed into the edit, as for a workbook that does not exist
    // yet.
    box->setEditText(Q(name));
  }
}

int TExcelExportView::CheckLimit(int records) {
  const bool xlsx = SheetRowsOfFile() == kXlsxSheetRows;
  const int limit = xlsx ? kXlsxSheetRows : kXlsSheetRows;
  // For an .xls file, 70000 shows the message, sets the box to 65536 and returns 65536, while
  // 65536 itself passes unchanged.
  if (records <= limit) return records;
  ShowPlainMessage(xlsx ? "xlsx file sheet max records 1048576." : "xls file sheet max records 65536.");
  const QSignalBlocker quiet(package_.edtRecordsPerSheet);
  package_.edtRecordsPerSheet->setValue(limit);
  return limit;
}

void TExcelExportView::AskNewSheet() {
  QString name;
  // A cancelled prompt or an empty name changes nothing.
  if (!AskText("New Sheet", "Sheet Name", name) || name.isEmpty()) return;
  QComboBox* box = package_.cbbSheetName;
  // Duplicates are not added, but the match is case-sensitive, so "data" and "Data" can both be
  // listed.
  if (box->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) box->addItem(name);
  // This is not blocked, so currentTextChanged fires and the change handlers see the new sheet.
  box->setCurrentIndex(box->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

bool TExcelExportView::Validate() {
  // Refused workbook types are only checked when a file name is set.
  if (!fileName_.empty() && WorkbookKindOf(fileName_) == TWorkbookKind::Refused)
    return Refuse(package_.cbbSheetName, Q("Cannot write \"" + fileName_ + "\": " + kWorkbookExtensionsReason));
  if (package_.cbbSheetName->currentText().isEmpty())
    return Refuse(package_.cbbSheetName, "Choose or enter a sheet name.");
  return true;
}

void TExcelExportController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TExcelExportOptions>(model);
  TFileExportController::SetOptions(model);
}

void TExcelExportController::CreateView() {
  auto view = std::make_unique<TExcelExportView>(PackageAs<TExcelExportUIPackage>(*Package()));
  // view_ does not own the view; the unique_ptr is handed to SetView.
  view_ = view.get();
  SetView(std::move(view));
}

void TExcelExportController::FileNameChanged(const std::string& fileName) {
  if (view_) view_->SetFileName(fileName);
}

void TExcelExportController::SourceChanged(TSourceOptions& source) {
  // Takes the source's label: a listed sheet of that name is chosen, otherwise the first listed
  // one, or the name is typed when the list is empty.
  if (view_) view_->ChooseSheet(source.ItemLabel());
}

void TExcelExportController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  TExcelExportUIPackage& package = view_->Package();
  // This must come first, because SetFileName clears and refills the sheet list and resets the
  // rows per sheet, which would undo the steps below.
  view_->SetFileName(options_->DestFile());
  {
    const QSignalBlocker quiet(package.chkNewFile);
    package.chkNewFile->setChecked(options_->ReplaceExistFile);
  }
  // A sheet the workbook does not hold yet is the sheet the session adds: the
  // name stays as the session has it.
  const QString sheet = Q(options_->SheetName);
  QComboBox* box = package.cbbSheetName;
  if (box->count() > 0 && box->findText(sheet, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
    const QSignalBlocker quiet(box);
    // Clearing the index and then typing the edit text shows the session's name with no listed
    // item chosen; for example, with "Sheet1" listed and "Orders" saved, the edit shows "Orders".
    box->setCurrentIndex(-1);
    box->setEditText(sheet);
  } else {
    view_->ChooseSheet(options_->SheetName);
  }
  {
    const QSignalBlocker quiet(package.edtRecordsPerSheet);
    package.edtRecordsPerSheet->setValue(options_->RecordLimit);
  }
  // The limit is set quietly, then checked explicitly, so a saved 100000 for an .xls file becomes
  // 65536 with the message.
  view_->CheckLimit(options_->RecordLimit);
  if (package.rgSaveType) {
    const QSignalBlocker quiet(package.rgSaveType);
    ChooseRadio(*package.rgSaveType, Q(options_->SaveType));
  }
}

void TExcelExportController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  TExcelExportUIPackage& package = view_->Package();
  options_->ReplaceExistFile = package.chkNewFile->isChecked();
  options_->SheetName = package.cbbSheetName->currentText().toStdString();
  options_->RecordLimit = package.edtRecordsPerSheet->value();
  // Pages without a save-type group store "Replace".
  options_->SaveType = package.rgSaveType ? ChosenRadioText(*package.rgSaveType).toStdString() : "Replace";
}

// ----------------------------------------------------- one workbook per table

void TExcelFolderContainUIPackage::BindControls(TUIPage& page) {
  edtDataFolder = page.Control<TFolderEdit>("edtDataFolder");
  cbbEncoding = page.Control<QComboBox>("cbbEncoding");
  rgFileType = page.Control<QGroupBox>("rgFileType");
  edtRecordsPerSheet = page.Control<QSpinBox>("edtRecordsPerSheet");
}

TExcelFolderContainView::TExcelFolderContainView(TExcelFolderContainUIPackage& package) : package_(package) {
  const QList<QRadioButton*> radios = Radios(*package.rgFileType);
  // Exactly two radio buttons are needed: index 0 becomes xls and index 1 becomes xlsx.
  if (radios.size() != 2) throw Exception("rgFileType needs two radio buttons");
  radios[0]->setText(kXlsType);
  radios[1]->setText(kXlsxType);
  ConnectChange(package.edtDataFolder, &TFolderEdit::FolderChanged);
  ConnectChange(package.cbbEncoding, &QComboBox::currentTextChanged);
  for (QRadioButton* radio : radios)
    Connect(radio, &QRadioButton::clicked, [this, radio] {
      {
        const QSignalBlocker quiet(package_.edtRecordsPerSheet);
        // Choosing a type resets the rows to that type's maximum, for example 1048576 for xlsx.
        // The blocker keeps CheckLimit from running on this value.
        package_.edtRecordsPerSheet->setValue(SheetRowsOfType());
      }
      DoChange(radio);
    });
  Connect(package.edtRecordsPerSheet, &QSpinBox::valueChanged, [this](int value) {
    CheckLimit(value);
    // User edits are capped first and then reported as a change.
    DoChange(package_.edtRecordsPerSheet);
  });
  RegisterEvent(package.edtDataFolder, "OnChange");
  RegisterEvent(package.cbbEncoding, "OnChange");
  RegisterEvent(package.edtRecordsPerSheet, "OnChange");
  // Proposed, and made when missing (a new account has no documents folder
  // either), readable by the user only.
  const std::string folder = DocumentsFolder() + "/export_tables";
  MakePrivateFolders(folder);
  const QSignalBlocker quiet(package.edtDataFolder);
  package.edtDataFolder->SetFolder(Q(folder));
}

int TExcelFolderContainView::SheetRowsOfType() const {
  // When no radio is checked, the xls limit applies.
  return ChosenRadioText(*package_.rgFileType) == kXlsxType ? kXlsxSheetRows : kXlsSheetRows;
}

int TExcelFolderContainView::CheckLimit(int records) {
  const int limit = SheetRowsOfType();
  if (records <= limit) return records;
  ShowPlainMessage(limit == kXlsxSheetRows ? "xlsx file sheet max records 1048576."
                                           : "xls file sheet max records 65536.");
  const QSignalBlocker quiet(package_.edtRecordsPerSheet);
  package_.edtRecordsPerSheet->setValue(limit);
  return limit;
}

std::string TExcelFolderContainView::Folder() const {
  return package_.edtDataFolder->Folder().trimmed().toStdString();
}

bool TExcelFolderContainView::Validate() {
  const std::string folder = Folder();
  if (folder.empty()) return Refuse(package_.edtDataFolder, "Please choose a data file folder.");
  std::error_code error;
  // The error_code overload avoids throwing; a path that names a regular file is refused like a
  // missing one.
  if (!std::filesystem::is_directory(folder, error))
    return Refuse(package_.edtDataFolder, "Directory \"" + Q(folder) + "\" does not exist.");
  return true;
}

void TExcelFolderContainController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TExcelFolderContainOptions>(model);
  TDestSetContainController::SetOptions(model);
}

void TExcelFolderContainController::CreateView() {
  auto view = std::make_unique<TExcelFolderContainView>(PackageAs<TExcelFolderContainUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
  // Creating the view overwrites the model's folder with the proposed default.
  if (options_) options_->DestFolder = view_->Folder();
}

void TExcelFolderContainController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  TExcelFolderContainUIPackage& package = view_->Package();
  {
    const QSignalBlocker quiet(package.edtDataFolder);
    package.edtDataFolder->SetFolder(Q(options_->DestFolder));
  }
  // Index 0 is chosen first, so an unknown or empty FileType leaves xls chosen instead of whatever
  // was chosen before.
  ChooseRadioIndex(*package.rgFileType, 0);
  ChooseRadio(*package.rgFileType, Q(options_->FileType));
  const QSignalBlocker quiet(package.edtRecordsPerSheet);
  package.edtRecordsPerSheet->setValue(view_->SheetRowsOfType());
  package.edtRecordsPerSheet->setValue(options_->RecordLimit);
  view_->CheckLimit(options_->RecordLimit);
}

void TExcelFolderContainController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  TExcelFolderContainUIPackage& package = view_->Package();
  options_->DestFolder = view_->Folder();
  // Stores the radio text (kXlsType or kXlsxType), which ChooseRadio matches again on load.
  options_->FileType = ChosenRadioText(*package.rgFileType).toStdString();
  options_->RecordLimit = package.edtRecordsPerSheet->value();
}

}  // namespace qb
