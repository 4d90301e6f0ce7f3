/*
 * Binds the output-file area of a destination page and keeps it in step with the destination
 * options. The file-name edit is optional and the encoding list is required. The view registers
 * both controls' changes, checks the file name before the page is left, and proposes a name built
 * from an item's name until the user picks another. The free functions fill the encoding list so
 * that each entry shows a caption but carries its plain name as item data, and they convert
 * between entries and plain names. The controller copies DestFile and Encoding between the model
 * and the view, so SetOptions has to run before CreateView.
 */
#include "ui/DestFileArea.h"

#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>

#include "platform/Codepage.h"
#include "platform/Paths.h"
#include "ui/FileNameEdit.h"
#include "ui/UIPage.h"

namespace qb {

// -------------------------------------------------------- TDestFileUIPackage

void TDestFileUIPackage::BindControls(TUIPage& page) {
  // edtDataFile may be absent, leaving a null pointer, which every file method of the view checks;
  // cbbEncoding is dereferenced by the view without a check.
  edtDataFile = page.OptionalControl<TFileNameEdit>("edtDataFile");
  cbbEncoding = page.Control<QComboBox>("cbbEncoding");
}

// ------------------------------------------------------------ TDestFileView

TDestFileView::TDestFileView(TDestFileUIPackage& package)
    : fileEdit_(package.edtDataFile), encodingBox_(package.cbbEncoding) {
  ConnectChange(encodingBox_, &QComboBox::currentTextChanged);
  RegisterEvent(encodingBox_, "OnChange");
  ConnectChange(fileEdit_, &TFileNameEdit::FileNameChanged);
  RegisterEvent(fileEdit_, "OnChange");
}


bool TDestFileView::Validate() {
  if (!fileEdit_) return true;
  const std::string fileName = FileName();
  if (fileName.empty()) return Refuse(fileEdit_, "Please enter a data file name.");
  std::error_code error;
  // The error_code overload does not throw: an unreadable path counts as not existing and goes on
  // to the creation check.
  if (std::filesystem::exists(fileName, error)) return true;
  // The documents folder the page proposes: a new account may have none yet.
  const std::size_t slash = fileName.rfind('/');
  // Only a file directly in the documents folder triggers this: with the folder
  // "/home/u/Documents", "/home/u/Documents/a.txt" matches, but "/home/u/Documents/x/a.txt"
  // compares "/home/u/Documents/x" and does not.
  if (slash != std::string::npos && fileName.compare(0, slash, DocumentsFolder()) == 0) MakeDocumentsFolder();
  // Whether the file can be made there, without making it: the export writes
  // it, and a file made here would be kept as the backup of the first export.
  const std::string reason = CheckCanCreateFile(fileName);
  if (!reason.empty())
    return Refuse(fileEdit_, QString::fromStdString("Cannot create data file \"" + fileName + "\": " + reason));
  return true;
}

void TDestFileView::SetDefaultName(const std::string& name) {
  if (!fileEdit_) return;
  const QString current = fileEdit_->FileName();
  // The proposal is replaced only while the edit is blank or still holds it; proposed_ starts
  // empty, so a non-empty name that came from elsewhere never equals it and stays.
  if (!current.trimmed().isEmpty() && current != proposed_) return;
  QString stem = QString::fromStdString(name);
  // For example, "Sales/Q1 \"Final\"" becomes "Sales_Q1 \"Final\"", then "Sales_Q1 Final" once the
  // quotes go, then "sales_q1 final"; spaces are kept.
  for (QChar unsafe : {QChar('*'), QChar('\\'), QChar('/'), QChar('|')}) stem.replace(unsafe, '_');
  stem.remove('"');
  stem = stem.toLower();
  QString folder;
  const int slash = current.lastIndexOf('/');
  // The folder keeps its trailing slash: the current name "/data/old.csv" gives "/data/".
  if (slash >= 0) folder = current.left(slash + 1);
  if (folder.isEmpty()) folder = QString::fromStdString(DocumentsFolder()) + "/";
  // With the example above and the default extension "csv", this gives "/data/sales_q1 final.csv".
  proposed_ = folder + stem + "." + fileEdit_->DefaultExt();
  fileEdit_->SetFileName(proposed_);
}

std::string TDestFileView::FileName() const { return fileEdit_ ? fileEdit_->FileName().toStdString() : std::string(); }

void TDestFileView::SetFileName(const std::string& fileName) {
  if (fileEdit_) fileEdit_->SetFileName(QString::fromStdString(fileName));
}

std::string TDestFileView::Encoding() const { return ChosenEncoding(*encodingBox_); }

void TDestFileView::SetEncoding(const std::string& encoding) { ChooseEncoding(*encodingBox_, encoding); }

// ---------------------------------------------------------- encoding lists

namespace {
// "CP1252" as a user knows it: "Windows-1252"; other names as they are.
QString CodePageCaption(const std::string& codePage) {
  const QString name = QString::fromStdString(codePage);
  // Case-insensitive and anchored: "cp1252" and "WINDOWS-874" become "Windows-1252" and
  // "Windows-874", while "CP1259" and "UTF-8" are shown unchanged.
  static const QRegularExpression windows("^(?:CP|WINDOWS-)(874|125[0-8])$",
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = windows.match(name);
  return match.hasMatch() ? "Windows-" + match.captured(1) : name;
}
}  // namespace

void FillEncodingList(QComboBox& box) {
  box.clear();
  // The caption varies with the system's code page, but the item data, which ChosenEncoding
  // returns and ChooseEncoding looks up, is always "ANSI".
  box.addItem("ANSI (" + CodePageCaption(AnsiCodePage()) + ")", QString("ANSI"));
  box.addItem("UTF-8", QString("UTF-8"));
  box.addItem("UTF-8 + BOM (byte-order mark)", QString("UTF-8 + BOM"));
  box.addItem("Unicode (UTF-16 LE)", QString("Unicode"));
}

std::string ChosenEncoding(const QComboBox& box) {
  const QVariant name = box.currentData();
  // Entries without item data fall back to their text; with no current entry both are empty, so
  // the result is "".
  return (name.isValid() ? name.toString() : box.currentText()).toStdString();
}

void ChooseEncoding(QComboBox& box, const std::string& encoding) {
  const QString name = QString::fromStdString(encoding);
  // The plain name is looked up among the item data first and then among the texts; when neither
  // matches, the index -1 leaves the list with no entry chosen.
  int index = box.findData(name, Qt::UserRole, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index < 0) index = box.findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  box.setCurrentIndex(index);
}

// ------------------------------------------------------ TDestFileController

void TDestFileController::SetOptions(TDataConvertModel& model) {
  // CreateView relies on options_ being set here first; otherwise it cannot copy the edit's name
  // into an empty DestFile.
  options_ = &ModelAs<TDestFileOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TDestFileController::CreateView() {
  auto view = std::make_unique<TDestFileView>(PackageAs<TDestFileUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
  // A model without a destination file name takes whatever name the edit starts with.
  if (options_ && options_->DestFile.empty()) options_->DestFile = view_->FileName();
}

void TDestFileController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  view_->SetFileName(options_->DestFile);
  view_->SetEncoding(options_->Encoding);
}

void TDestFileController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  // Without a file edit, DestFile keeps its value instead of being overwritten with the empty
  // string FileName returns.
  if (view_->HasFileEdit()) options_->DestFile = view_->FileName();
  options_->Encoding = view_->Encoding();
}

void TDestFileController::SetDefaultName(const std::string& name) {
  if (view_) view_->SetDefaultName(name);
}

}  // namespace qb
