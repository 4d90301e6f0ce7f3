/*
 * One output file's destination options. They combine the file name and encoding, the format's
 * export options created by the factory, and the column settings inherited from TDestOptions.
 * Saving and loading pass through both owned objects before handling the "Fields" key.
 * CreateWriter lets the export options make a writer and then feeds it the file, the encoding and
 * the column map. Because the export options are told the destination file again before each load
 * and each writer creation, DestFile must be set first.
 */
#include "session/FileDestOptions.h"

#include <filesystem>

#include "platform/Error.h"
#include "base/SessionFile.h"
#include "session/SessionObjectFactory.h"

namespace qb {

// destWord_ is declared first, so it is filled before the factory reads it.
TFileDestOptions::TFileDestOptions(TConvertSessionObjectFactory& factory, std::string destWord)
    : destWord_(std::move(destWord)),
      fileOptions_(std::make_unique<TDestFileOptions>()),
      exportOptions_(factory.NewFileExportOptions(destWord_)) {
  InitOptions();
}

void TFileDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  fileOptions_->SaveToFile(fileName, section);
  exportOptions_->SaveToFile(fileName, section);
  std::string fields;
  for (int i = 0; i < GetFieldCount(); ++i) {
    if (i) fields += '|';
    // Each field is written as name, "##", date format, "#", null text, with fields joined by "|".
    // Example: "Born##yyyy-mm-dd#N/A|Id###".
    fields += GetFieldName(i) + "##" + GetFieldDateFormat(i) + "#" + GetFieldNullText(i);
  }
  TSessionFile(fileName).WriteString(section, "Fields", fields);
}

void TFileDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  fileOptions_->LoadFromFile(fileName, section);
  // The export options learn the destination file before loading their own keys.
  exportOptions_->SetDestFile(fileOptions_->DestFile);
  exportOptions_->LoadFromFile(fileName, section);

  // The fields are cleared before parsing, so a section without "Fields" leaves none.
  ClearFields();
  const std::string fields = TSessionFile(fileName).ReadString(section, "Fields");
  if (fields.empty()) return;
  for (const std::string& entry : SplitText(fields, '|')) {
    // "Born##yyyy-mm-dd#N/A" splits into "Born", "", "yyyy-mm-dd" and "N/A". The empty second part
    // is the gap in "##" and is skipped. Mark is false because it is not stored.
    const std::vector<std::string> parts = SplitText(entry, '#');
    if (parts.size() < 4) throw Exception("TFileDestOptions.LoadFromFile, Parse Fields Error.");
    AddField({parts[0], parts[2], parts[3], false});
  }
}

bool TFileDestOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFileDestOptions*>(&other);
  return o && fileOptions_->SameAs(*o->fileOptions_) && exportOptions_->SameAs(*o->exportOptions_) &&
         SameFields(*o);
}

void TFileDestOptions::FreeWriter() { exportOptions_->FreeWriter(); }

void TFileDestOptions::CreateWriter() {
  // DestFile may have changed since loading, for example through ApplyItem, so it is passed again
  // before the writer is made.
  exportOptions_->SetDestFile(fileOptions_->DestFile);
  exportOptions_->CreateWriter();
  TFileWriter* writer = exportOptions_->Writer();
  if (!writer) throw Exception("TFileDestOptions.CreateWriter Error: " + exportOptions_->ClassName() + " made no writer.");
  writer->SetFileName(fileOptions_->DestFile);
  writer->SetEncoding(fileOptions_->Encoding);

  // The column map: output names, date formats, NullIf texts and the marked
  // (numeric) columns.
  TTableStruct& columns = exportOptions_->TableStruct();
  // Every column is both named and selected.
  columns.FieldNames().Assign(ColumnNames());
  columns.SetSelectedNames(ColumnNames());
  // Clearing first drops entries left over from an earlier CreateWriter call.
  columns.DateFormats().Clear();
  for (const auto& [name, format] : DateFormats()) columns.DateFormats().Set(name, format);
  columns.NullIfs().Clear();
  for (const auto& [name, nullText] : NullTexts()) columns.NullIfs().Set(name, nullText);
  columns.NumericColumns().Assign(MarkedColumns());

  // MultiFiles is set by the item map before ApplyItem runs, so it is read here when the writer is
  // created.
  exportOptions_->SetSeveralFiles(MultiFiles);
  exportOptions_->ConfigWriter();
}

std::string TFileDestOptions::GetDestDescription() const {
  // An empty description tells callers that no file is chosen yet.
  if (fileOptions_->DestFile.empty()) return {};
  return "File: " + fileOptions_->DestFile + " " + exportOptions_->DescExtra();
}

std::string TFileDestOptions::GetItemName() const {
  // Example: "/out/Orders.csv" gives "Orders.csv". The item map relies on this to recover the
  // extension.
  return std::filesystem::path(fileOptions_->DestFile).filename().string();
}

TDataWriter* TFileDestOptions::DataWriter() const { return exportOptions_->Writer(); }

}  // namespace qb
