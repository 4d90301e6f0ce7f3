#pragma once
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "writer/FileExportOptions.h"

namespace qb {

class TConvertSessionObjectFactory;

// Base of the frame of one-file-per-table sessions: points each item's
// destination options at its file.
class TDestSetContainOptions : public TDataConvertModel {
public:
  // Called by the session object factory after creating a frame by name.
  virtual void Setup(TConvertSessionObjectFactory& factory, const std::string& destWord) {
    (void)factory;
    (void)destWord;
  }
  // Configures the item's destination options for the pair.
  virtual void ApplyToItem(TDestOptions& destOptions, const TItemPair& pair) = 0;
  virtual std::string GetFolder() const = 0;
  // The item name with every "\" and "/" replaced by "_".
  virtual std::string GetItemFileName(const std::string& itemName) const;
};

// One file per table in one folder; the export options apply to every file.
class TFolderContainOptions : public TDestSetContainOptions {
public:
  TFolderContainOptions(TConvertSessionObjectFactory& factory, const std::string& destWord);

  void Setup(TConvertSessionObjectFactory& factory, const std::string& destWord) override;
  // "DestFolder", "Encoding", then the export options' keys.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // The item's file is DestFolder + "/" + the pair's file name (by default
  // GetItemFileName of the destination name) + "." + the format's extension,
  // with the folder's encoding and export options, told the source item name.
  void ApplyToItem(TDestOptions& destOptions, const TItemPair& pair) override;
  std::string GetFolder() const override { return folderOptions_->DestFolder; }

  const std::string& DestWord() const { return destWord_; }
  TDestFolderOptions& FolderOptions() { return *folderOptions_; }
  const TDestFolderOptions& FolderOptions() const { return *folderOptions_; }
  TFileExportOptions& ExportOptions();
  const TFileExportOptions& ExportOptions() const;

protected:
  // For frames created by name; the factory calls Setup next.
  TFolderContainOptions();

private:
  std::string destWord_;
  std::unique_ptr<TDestFolderOptions> folderOptions_;
  std::unique_ptr<TFileExportOptions> exportOptions_;
};

}  // namespace qb
