/*
 * Keeps the two JSON options, stores and reads them under a section of a session file, compares
 * and copies them only between TJsonExportOptions objects, and hands them to a TJsonWriter.
 * CreateWriter must run before ConfigWriter. It keeps a raw pointer to the writer whose ownership
 * passes to SetWriter, and ConfigWriter throws when that pointer is null or no longer the current
 * writer.
 */
#include "writer/JsonExportOptions.h"

#include "platform/Error.h"
#include "base/SessionFile.h"

namespace qb {

void TJsonExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "JsonFormat", JsonFormat);
  file.WriteString(section, "ArrayName", ArrayName);
}

void TJsonExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  JsonFormat = file.ReadString(section, "JsonFormat", "Array With Name");
  ArrayName = file.ReadString(section, "ArrayName");
}

bool TJsonExportOptions::SameAs(const TDataConvertModel& other) const {
  const auto* json = dynamic_cast<const TJsonExportOptions*>(&other);
  return json && JsonFormat == json->JsonFormat && ArrayName == json->ArrayName;
}

void TJsonExportOptions::Assign(const TFileExportOptions& other) {
  const auto* json = dynamic_cast<const TJsonExportOptions*>(&other);
  // Copying from any other options type throws and leaves both fields unchanged.
  if (!json) throw Exception("TJsonExportOptions.Assign: cannot copy from " + other.ClassName());
  JsonFormat = json->JsonFormat;
  ArrayName = json->ArrayName;
}

void TJsonExportOptions::CreateWriter() {
  auto writer = std::make_unique<TJsonWriter>();
  jsonWriter_ = writer.get();
  SetWriter(std::move(writer));
}

void TJsonExportOptions::ConfigWriter() {
  if (!jsonWriter_ || Writer() != jsonWriter_) throw Exception("TJsonExportOptions.ConfigWriter: no writer was created");
  jsonWriter_->SetJsonFormat(JsonFormat);
  jsonWriter_->SetArrayName(ArrayName);
  jsonWriter_->SetDestTableStruct(&TableStruct());
}

}  // namespace qb
