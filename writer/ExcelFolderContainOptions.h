#pragma once
#include <string>

#include "session/FolderContainOptions.h"

namespace qb {

// The frame of one-file-per-table sessions in an Excel format: each table
// becomes a workbook of its own in DestFolder whose one sheet is named after
// the table. Keys: "DestFolder" (legacy "DataFolder", read when "DestFolder"
// is empty), "FileType" ("Xls (Excel)" or "Xlsx (Excel 2007)"),
// "RecordLimit" (default 65536).
class TExcelFolderContainOptions : public TDestSetContainOptions {
public:
  TExcelFolderContainOptions();

  std::string DestFolder;
  std::string FileType;
  int RecordLimit = 65536;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // DestFolder, FileType and RecordLimit equal.
  bool SameAs(const TDataConvertModel& other) const override;
  // The item's workbook is DestFolder + "/" + the pair's file name (by
  // default the item file name) + "." + the extension of FileType; its sheet
  // is the destination name, replaced in a new workbook, with the folder's
  // record limit.
  void ApplyToItem(TDestOptions& destOptions, const TItemPair& pair) override;
  std::string GetFolder() const override { return DestFolder; }

  // "xls" for "Xls (Excel)", "xlsx" for "Xlsx (Excel 2007)", else empty.
  static std::string ExtensionOfFileType(const std::string& fileType);
};

}  // namespace qb
