/*
 * Folder frame of one-file-per-table sessions. It owns the folder options and one set of export
 * options made from the destination word. For each item it points that item's file destination
 * options at a file in the folder and copies the shared export settings into them. A frame created
 * by name starts without export options until Setup supplies them, and ExportOptions() throws
 * until then.
 */
#include "session/FolderContainOptions.h"

#include "platform/Error.h"
#include "session/FileDestOptions.h"
#include "session/SessionObjectFactory.h"

namespace qb {

std::string TDestSetContainOptions::GetItemFileName(const std::string& itemName) const {
  std::string name = itemName;
  // Example: "dbo/Orders" becomes "dbo_Orders", so a table name stays a single path part inside
  // the folder.
  for (char& c : name)
    if (c == '\\' || c == '/') c = '_';
  return name;
}

// exportOptions_ stays null here until Setup runs.
TFolderContainOptions::TFolderContainOptions() : folderOptions_(std::make_unique<TDestFolderOptions>()) {}

TFolderContainOptions::TFolderContainOptions(TConvertSessionObjectFactory& factory, const std::string& destWord)
    : TFolderContainOptions() {
  Setup(factory, destWord);
}

void TFolderContainOptions::Setup(TConvertSessionObjectFactory& factory, const std::string& destWord) {
  destWord_ = destWord;
  // Setup replaces any export options made earlier.
  exportOptions_ = factory.NewFileExportOptions(destWord);
}

TFileExportOptions& TFolderContainOptions::ExportOptions() {
  if (!exportOptions_) throw Exception("TFolderContainOptions has no export options.");
  return *exportOptions_;
}

const TFileExportOptions& TFolderContainOptions::ExportOptions() const {
  if (!exportOptions_) throw Exception("TFolderContainOptions has no export options.");
  return *exportOptions_;
}

void TFolderContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  folderOptions_->SaveToFile(fileName, section);
  ExportOptions().SaveToFile(fileName, section);
}

void TFolderContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  folderOptions_->LoadFromFile(fileName, section);
  ExportOptions().LoadFromFile(fileName, section);
}

bool TFolderContainOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFolderContainOptions*>(&other);
  // The destination word is not compared; only the folder options and the export options are.
  return o && folderOptions_->SameAs(*o->folderOptions_) && ExportOptions().SameAs(o->ExportOptions());
}

void TFolderContainOptions::ApplyToItem(TDestOptions& destOptions, const TItemPair& pair) {
  auto* item = dynamic_cast<TFileDestOptions*>(&destOptions);
  if (!item)
    throw Exception("Cast Error: TDestOptions to TFileDestOptions, Real type: " + destOptions.ClassName());
  const std::string file = pair.FileName.empty() ? GetItemFileName(pair.DestItemName) : pair.FileName;
  // Example: folder "/out", file "Orders" and a format extension "csv" give "/out/Orders.csv".
  item->FileOptions().DestFile = folderOptions_->DestFolder + "/" + file + "." + ExportOptions().FileExt();
  item->FileOptions().Encoding = folderOptions_->Encoding;
  // The frame's settings are copied over the item's each time. The source name is set afterwards,
  // so it is not overwritten by the copy.
  item->ExportOptions().Assign(ExportOptions());
  item->ExportOptions().SetSourceName(pair.SourceItemName);
}

}  // namespace qb
