#pragma once
#include <string>

#include "base/DataConvertModel.h"

namespace qb {

// How long-text and binary columns are exported.
class TLobConvertOptions : public TDataConvertModel {
public:
  bool ExportClob = true;
  bool ExportBlob = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Copies the values of other.
  virtual void Assign(const TLobConvertOptions& other);
};

// Large objects written to separate files, at most FolderFileCount files per
// numbered folder under FolderRoot.
class TBlobUnloadOptions : public TLobConvertOptions {
public:
  static constexpr long long kDefaultFolderFileCount = 1000;

  bool ToSeparateFile = false;
  std::string FolderRoot;  // the user's documents folder when empty
  long long FolderFileCount = kDefaultFolderFileCount;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Assign(const TLobConvertOptions& other) override;

  // The folder of row r: FolderRoot + "/" + r div FolderFileCount, at least 8
  // digits.
  std::string GetBlobFolder(long long row) const;
  // That folder + "/" + r, at least 8 digits.
  std::string GetBlobFileName(long long row) const;
  // Creates FolderRoot when missing, then the row's folder; raises
  // "Can not create folder \"...\"" when one cannot be created.
  void EnsureBlobFolder(long long row) const;

private:
  std::string Root() const;
  long long FileCount() const;
};

}  // namespace qb
