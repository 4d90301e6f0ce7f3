#pragma once
#include <string>
#include <string_view>

#include "session/FolderContainOptions.h"

namespace qb {

// The frame of one-file-per-table sessions in an Excel format: each table
// becomes a workbook of its own in DestFolder whose one sheet is named after
// the table. Keys: "DestFolder" (legacy "DataFolder", read when "DestFolder"
// is empty; when both are empty, the folder the other one-file-per-table
// kinds use), "FileType" ("Xls (Excel)" or "Xlsx (Excel 2007)", letter case
// ignored, also "xls" and "xlsx"; empty or "Excel" is "Xls (Excel)"; any
// other value fails the load), "RecordLimit" (default 65536).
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

  // "xls" for "Xls (Excel)", "xlsx" for "Xlsx (Excel 2007)" (letter case
  // ignored), else empty.
  static std::string ExtensionOfFileType(const std::string& fileType);
  // The file type a "FileType" value stands for, in its own spelling; raises
  // a message naming the value and the file types for any other value.
  static std::string SettleFileType(std::string_view text);

private:
  std::string initialFolder_;
};

}  // namespace qb
