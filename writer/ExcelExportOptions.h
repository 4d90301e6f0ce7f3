#pragma once
#include <string>

#include "writer/ExcelWriter.h"
#include "writer/FileExportOptions.h"

namespace qb {

// The options of the Excel formats as kept in the session file:
//   "SheetName"         text, default empty
//   "SaveType"          "Replace" replaces the sheet of an existing workbook;
//                       any other value appends below its used rows
//   "RecordLimit"       rows per sheet, header included, default 65536; 0 or
//                       less means the most the file type holds
//   "ReplaceExistFile"  "-1"/"0": a new workbook in place of an existing one
class TExcelExportOptions : public TFileExportOptions {
public:
  std::string SheetName;
  std::string SaveType;
  int RecordLimit = 65536;
  bool ReplaceExistFile = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A "ReplaceExistFile" that is neither a Boolean word nor an integer makes
  // loading fail.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void Assign(const TFileExportOptions& other) override;
  // Creates a TDirectExcelWriter.
  void CreateWriter() override;
  // Sheet name, record limit, save type; the backup copy when the
  // destination file exists; then the table structure.
  void ConfigWriter() override;
  // "Sheet: " + SheetName.
  std::string DescExtra() const override { return "Sheet: " + SheetName; }

  TDirectExcelWriter* ExcelWriter() const { return excelWriter_; }

private:
  TDirectExcelWriter* excelWriter_ = nullptr;
};

}  // namespace qb
