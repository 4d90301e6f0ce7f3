/*
 * Keeps the Excel export options in a session-file section, compares and copies them, and turns
 * them into a configured TDirectExcelWriter. CreateWriter must run before ConfigWriter.
 * CreateWriter records the new writer in excelWriter_, and ConfigWriter refuses to proceed unless
 * the writer currently set is still that one.
 */
#include "writer/ExcelExportOptions.h"

#include <charconv>

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/SessionFile.h"

namespace qb {

namespace {

// Accepts an integer, where non-zero is true (e.g. "-1" or "1"), or any word ParseIniBool
// recognises. Blank text is false. Anything else throws, naming the key and the untrimmed text.
bool ParseBooleanText(const std::string& key, std::string_view text) {
  const std::string_view value = Trim(text);
  if (value.empty()) return false;
  long long number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc() && end == value.data() + value.size()) return number != 0;
  bool flag;
  if (ParseIniBool(value, flag)) return flag;
  throw Exception("\"" + std::string(text) + "\" is not a valid Boolean value for " + key);
}

}  // namespace

void TExcelExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "SheetName", SheetName);
  file.WriteString(section, "SaveType", SaveType);
  file.WriteInteger(section, "RecordLimit", RecordLimit);
  // LoadFromFile reads this key back as text through ParseBooleanText, so both the integer and the
  // word forms load.
  file.WriteOptionBool(section, "ReplaceExistFile", ReplaceExistFile);
}

void TExcelExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  SheetName = file.ReadString(section, "SheetName");
  SaveType = file.ReadString(section, "SaveType");
  // An absent key gives 65536; the result of ReadInteger is narrowed to int.
  RecordLimit = static_cast<int>(file.ReadInteger(section, "RecordLimit", 65536));
  ReplaceExistFile = ParseBooleanText("ReplaceExistFile", file.ReadString(section, "ReplaceExistFile", "0"));
}

bool TExcelExportOptions::SameAs(const TDataConvertModel& other) const {
  // Only another TExcelExportOptions can compare equal; any other model type yields false rather
  // than an exception, unlike Assign.
  const auto* excel = dynamic_cast<const TExcelExportOptions*>(&other);
  return excel && SheetName == excel->SheetName && SaveType == excel->SaveType &&
         RecordLimit == excel->RecordLimit && ReplaceExistFile == excel->ReplaceExistFile;
}

void TExcelExportOptions::Assign(const TFileExportOptions& other) {
  const auto* excel = dynamic_cast<const TExcelExportOptions*>(&other);
  if (!excel) throw Exception("TExcelExportOptions.Assign: cannot copy from " + other.ClassName());
  SheetName = excel->SheetName;
  SaveType = excel->SaveType;
  RecordLimit = excel->RecordLimit;
  ReplaceExistFile = excel->ReplaceExistFile;
}

void TExcelExportOptions::CreateWriter() {
  auto writer = std::make_unique<TDirectExcelWriter>();
  excelWriter_ = writer.get();
  SetWriter(std::move(writer));
}

void TExcelExportOptions::ConfigWriter() {
  // Fails both when CreateWriter never ran and when the writer was replaced after it.
  if (!excelWriter_ || Writer() != excelWriter_)
    throw Exception("TExcelExportOptions.ConfigWriter: no writer was created");
  excelWriter_->SetSheetName(SheetName);
  excelWriter_->SetRecordLimit(RecordLimit);
  excelWriter_->SetSaveType(SaveType);
  // Whether the workbook exists is settled when the export starts, under its
  // lock: another export may make it in between.
  excelWriter_->BackupFile(ReplaceExistFile);
  // The table structure is passed by address, so it must outlive the writer's use of it.
  excelWriter_->SetDestTableStruct(&TableStruct());
}

}  // namespace qb
