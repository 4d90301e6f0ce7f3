#pragma once
#include <string>

#include "writer/FileExportOptions.h"
#include "writer/JsonWriter.h"

namespace qb {

// The options of the JSON format as kept in the session file:
//   "JsonFormat"  the layout, default "Array With Name"
//   "ArrayName"   name of the member that holds the array, default empty
class TJsonExportOptions : public TFileExportOptions {
public:
  std::string JsonFormat = "Array With Name";
  std::string ArrayName;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void Assign(const TFileExportOptions& other) override;
  void CreateWriter() override;
  void ConfigWriter() override;
  // The array name becomes the table name.
  void SetSourceName(const std::string& name) override { ArrayName = name; }
  std::string FileExt() const override { return "json"; }

  TJsonWriter* JsonWriter() const { return jsonWriter_; }

private:
  TJsonWriter* jsonWriter_ = nullptr;
};

}  // namespace qb
