/*
 * Builds the destination side of a conversion page from controllers and UI packages that the
 * session object factory makes for the destination word. Each Configure creates the
 * sub-controllers or sub-packages; BindControls, SetOptions and InitUIForSubControllers check or
 * dereference them, so Configure must run first. Change notifications travel upward:
 * sub-controllers' OnChange hooks call ViewChanged on their owner, except the file area, whose
 * name changes only inform the format controller. Written files are shown through a replaceable
 * handler or, by default, by the desktop or the file viewer.
 */
#include "ui/DestAreas.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "session/SessionObjectFactory.h"
#include "ui/DestFileArea.h"
#include "ui/FileNameEdit.h"
#include "ui/FileViewerForm.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

template <class T>
std::unique_ptr<T> As(std::unique_ptr<TDataConvertController> controller) {
  // The controller is handed over as a TObject so TRttiUtil::CastTo can return it as T.
  return TRttiUtil::CastTo<T>(std::unique_ptr<TObject>(std::move(controller)));
}

TConvertSessionObjectFactory& FactoryOf(const TSessionPartArgs& args, const char* part) {
  // Throws rather than hand back a null reference; part names the caller in the message.
  if (!args.Factory) throw Exception(std::string(part) + " needs the session object factory");
  return *args.Factory;
}
}  // namespace

namespace {
TViewFileHandler& ViewFileHandler() {
  static TViewFileHandler handler;
  return handler;
}
}  // namespace

TViewFileHandler SetViewFileHandler(TViewFileHandler handler) {
  TViewFileHandler previous = std::move(ViewFileHandler());
  ViewFileHandler() = std::move(handler);
  return previous;
}

void ViewWrittenFile(const std::string& destWord, const std::string& fileName) {
  if (fileName.empty()) return;
  // An installed handler takes every request, the choice of viewer included; an empty file name
  // never reaches it.
  if (const TViewFileHandler& handler = ViewFileHandler()) {
    handler(destWord, fileName);
    return;
  }
  // Excel and HTML files open in the desktop's associated program; every other word, such as
  // delimited text, goes to the file viewer with the active window passed as parent.
  if (destWord == "Excel" || destWord == "Html")
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fileName)));
  else
    TFileViewerForm::ShowFile(Q(fileName), QApplication::activeWindow());
}

// ------------------------------------------------------------ one output file

void TFileDestUIPackage::Configure(const TSessionPartArgs& args) {
  // The format package is chosen by the destination word; BindControls throws until this has set
  // it.
  format_ = FactoryOf(args, "TFileDestUIPackage").NewFileExportUIPackage(args.Word);
}

void TFileDestUIPackage::BindControls(TUIPage& page) {
  if (!format_) throw Exception("TFileDestUIPackage has no format package before it is configured");
  File.BindControls(page);
  format_->BindControls(page);
}

void TFileDestController::Configure(const TSessionPartArgs& args) {
  destWord_ = args.Word;
  // file_ and format_ point to the sub-controllers that AddSubController keeps.
  file_ = &AddSubController(std::make_unique<TDestFileController>());
  format_ = &AddSubController(As<TFileExportController>(FactoryOf(args, "TFileDestController").NewFileExportController(destWord_)));
  // A new file name tells the format area; it is no change of the page.
  file_->OnChange = [this](TChangeSender) { format_->FileNameChanged(file_->Options().DestFile); };
  // Changes in the format area count as changes of this destination and are passed up.
  format_->OnChange = [this](TChangeSender sender) { ViewChanged(sender); };
}

void TFileDestController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TFileDestOptions>(model);
  // Each sub-controller gets its own part of the file destination options; the null checks let
  // SetOptions run before Configure.
  if (file_) file_->SetOptions(options_->FileOptions());
  if (format_) format_->SetOptions(options_->ExportOptions());
  TDestController::SetOptions(model);
}

void TFileDestController::InitUIForSubControllers() {
  auto& package = PackageAs<TFileDestUIPackage>(*Package());
  file_->InitUI(package.File);
  format_->InitUI(package.Format());
  // A new page proposes "query" in the documents folder.
  file_->SetDefaultName("query");
}

void TFileDestController::SourceChanged(TSourceOptions& source) {
  if (!options_) return;
  // With NTo1 the proposed name is the source item's label, otherwise its name; the format area
  // then learns the file name and then the source.
  file_->SetDefaultName(options_->NTo1 ? source.ItemLabel() : source.ItemName());
  format_->FileNameChanged(options_->FileOptions().DestFile);
  format_->SourceChanged(source);
}

void TFileDestController::ViewDestination() {
  // Nothing is shown before options are set or while the destination file name is empty.
  if (options_) ViewWrittenFile(destWord_, options_->FileOptions().DestFile);
}

// ------------------------------------------------------------ output folder

void TDestFolderUIPackage::BindControls(TUIPage& page) {
  // The controls are looked up on the page by object name.
  edtDataFolder = page.Control<TFolderEdit>("edtDataFolder");
  cbbEncoding = page.Control<QComboBox>("cbbEncoding");
}

TDestFolderView::TDestFolderView(TDestFolderUIPackage& package)
    : folderEdit_(package.edtDataFolder), encodingBox_(package.cbbEncoding) {
  // Proposed, and made when missing (a new account has no documents folder
  // either), readable by the user only.
  const std::string folder = DocumentsFolder() + "/export_tables";
  MakePrivateFolders(folder);
  {
    // Signals are blocked only inside this block, so setting the first folder emits nothing.
    TNotifyEventWrapper quiet(*folderEdit_);
    folderEdit_->SetFolder(Q(folder));
  }
  ConnectChange(folderEdit_, &TFolderEdit::FolderChanged);
  // Registering each connected event lets DisableEvents block these controls while options are
  // loaded.
  RegisterEvent(folderEdit_, "OnChange");
  ConnectChange(encodingBox_, &QComboBox::currentTextChanged);
  RegisterEvent(encodingBox_, "OnChange");
}

bool TDestFolderView::Validate() {
  const std::string folder = Folder();
  // Folder() trims white space, so a blank folder counts as empty.
  if (folder.empty()) return Refuse(folderEdit_, "Please choose a data file folder.");
  std::error_code error;
  // The error_code overload keeps a failing check from throwing; an error counts as a missing
  // folder.
  if (!std::filesystem::is_directory(folder, error))
    return Refuse(folderEdit_, "Directory \"" + Q(folder) + "\" does not exist.");
  return true;
}

std::string TDestFolderView::Folder() const { return folderEdit_->Folder().trimmed().toStdString(); }

void TDestFolderView::SetFolder(const std::string& folder) { folderEdit_->SetFolder(Q(folder)); }

std::string TDestFolderView::Encoding() const { return ChosenEncoding(*encodingBox_); }

void TDestFolderView::SetEncoding(const std::string& encoding) { ChooseEncoding(*encodingBox_, encoding); }

void TDestFolderController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TDestFolderOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TDestFolderController::CreateView() {
  // view_ keeps a typed pointer to the view whose ownership goes to SetView.
  auto view = std::make_unique<TDestFolderView>(PackageAs<TDestFolderUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TDestFolderController::LoadOwnOptions() {
  // Before CreateView and SetOptions there is nothing to load into.
  if (!view_ || !options_) return;
  view_->SetFolder(options_->DestFolder);
  view_->SetEncoding(options_->Encoding);
}

void TDestFolderController::SaveOwnOptions() {
  // Before CreateView and SetOptions there is nothing to save from.
  if (!view_ || !options_) return;
  options_->DestFolder = view_->Folder();
  options_->Encoding = view_->Encoding();
}

void TFolderContainUIPackage::Configure(const TSessionPartArgs& args) {
  format_ = FactoryOf(args, "TFolderContainUIPackage").NewFileExportUIPackage(args.Word);
}

void TFolderContainUIPackage::BindControls(TUIPage& page) {
  if (!format_) throw Exception("TFolderContainUIPackage has no format package before it is configured");
  Folder.BindControls(page);
  format_->BindControls(page);
}

void TFolderContainController::Configure(const TSessionPartArgs& args) {
  folder_ = &AddSubController(std::make_unique<TDestFolderController>());
  format_ = &AddSubController(
      As<TFileExportController>(FactoryOf(args, "TFolderContainController").NewFileExportController(args.Word)));
}

void TFolderContainController::SetOptions(TDataConvertModel& model) {
  auto& frame = ModelAs<TFolderContainOptions>(model);
  // There are no null checks here: SetOptions must follow Configure.
  folder_->SetOptions(frame.FolderOptions());
  format_->SetOptions(frame.ExportOptions());
  TDestSetContainController::SetOptions(model);
}

void TFolderContainController::InitUIForSubControllers() {
  auto& package = PackageAs<TFolderContainUIPackage>(*Package());
  folder_->InitUI(package.Folder);
  format_->InitUI(package.Format());
}

// Only the format area follows the source; the folder stays as chosen.
void TFolderContainController::SourceChanged(TSourceOptions& source) { format_->SourceChanged(source); }

// ------------------------------------------------------- destination sets

void T1ItemDestSetController::Configure(const TSessionPartArgs& args) {
  dest_ = &AddSubController(As<TDestController>(FactoryOf(args, "T1ItemDestSetController").NewDestController(args.Word)));
  // Changes of the one destination are this set's changes.
  dest_->OnChange = [this](TChangeSender sender) { ViewChanged(sender); };
}

void T1ItemDestSetController::SetOptions(TDataConvertModel& model) {
  // The destination gets the options of the set's current item.
  if (dest_) dest_->SetOptions(ModelAs<TDestSetOptions>(model).CurrentDestOptions());
  TDestSetController::SetOptions(model);
}

void T1ItemDestSetController::InitUIForSubControllers() {
  if (dest_) dest_->InitUI(*Package());
}

void T1ItemDestSetController::SourceChanged() {
  // Nothing happens until SetSourceSet has given the source set.
  if (dest_ && sourceSet_) dest_->SourceChanged(sourceSet_->CurrentSourceOptions());
}

void T1ItemDestSetController::ViewDestination() {
  if (dest_) dest_->ViewDestination();
}

void TNItemDestSetUIPackage::Configure(const TSessionPartArgs& args) {
  frame_ = FactoryOf(args, "TNItemDestSetUIPackage").NewDestSetContainUIPackage(args.Word);
}

void TNItemDestSetUIPackage::BindControls(TUIPage& page) {
  if (!frame_) throw Exception("TNItemDestSetUIPackage has no frame package before it is configured");
  frame_->BindControls(page);
}

void TNItemDestSetController::Configure(const TSessionPartArgs& args) {
  TConvertSessionObjectFactory& factory = FactoryOf(args, "TNItemDestSetController");
  frame_ = &AddSubController(As<TDestSetContainController>(factory.NewDestSetContainController(args.Word)));
  frame_->OnChange = [this](TChangeSender sender) { ViewChanged(sender); };
  // last_ is owned here, not added as a sub-controller, and InitUIForSubControllers never gives it
  // a package; it only receives the current destination options and shows the written file.
  last_ = As<TDestController>(factory.NewDestController(args.Word));
}

void TNItemDestSetController::SetOptions(TDataConvertModel& model) {
  auto& set = ModelAs<TNItemDestSetOptions>(model);
  frame_->SetOptions(set.Frame());
  // last_ follows the current item, so ViewDestination shows that item's file.
  last_->SetOptions(set.CurrentDestOptions());
  TDestSetController::SetOptions(model);
}

void TNItemDestSetController::InitUIForSubControllers() {
  frame_->InitUI(PackageAs<TNItemDestSetUIPackage>(*Package()).Frame());
}

void TNItemDestSetController::SourceChanged() {
  // The frame gets the current source; the source set comes from SetSourceSet.
  if (sourceSet_) frame_->SourceChanged(sourceSet_->CurrentSourceOptions());
}

void TNItemDestSetController::ViewDestination() { last_->ViewDestination(); }

}  // namespace qb
