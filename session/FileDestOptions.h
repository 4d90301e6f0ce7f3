#pragma once
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "writer/FileExportOptions.h"

namespace qb {

class TConvertSessionObjectFactory;

// One output file: its name and encoding, the per-column settings, and the
// export options of its format (destination word "Txt", "Csv", "Tsv",
// "Excel", "Xml", "Json", "Html" or "Sql"), created by name through the
// session object factory.
class TFileDestOptions : public TDestOptions {
public:
  TFileDestOptions(TConvertSessionObjectFactory& factory, std::string destWord);

  // "DestFile", "Encoding", the export options' keys, then "Fields".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A "Fields" entry with fewer than four "#"-separated parts raises
  // "TFileDestOptions.LoadFromFile, Parse Fields Error.".
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void InitOptions() override {}
  void FreeWriter() override;
  // Lets the export options create their writer, gives it the file name and
  // the encoding, copies the column settings into the export options' table
  // structure, passes the several-files flag and lets them configure it.
  void CreateWriter() override;
  // "File: " + DestFile + " " + the export options' extra text; empty while
  // no file is chosen.
  std::string GetDestDescription() const override;
  // DestFile without its folder.
  std::string GetItemName() const override;
  TDataWriter* DataWriter() const override;

  const std::string& DestWord() const { return destWord_; }
  TDestFileOptions& FileOptions() { return *fileOptions_; }
  const TDestFileOptions& FileOptions() const { return *fileOptions_; }
  TFileExportOptions& ExportOptions() { return *exportOptions_; }
  const TFileExportOptions& ExportOptions() const { return *exportOptions_; }

private:
  std::string destWord_;
  std::unique_ptr<TDestFileOptions> fileOptions_;
  std::unique_ptr<TFileExportOptions> exportOptions_;
};

}  // namespace qb
