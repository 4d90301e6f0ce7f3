/*
 * Frame for Excel output with one workbook per table. It stores the target folder, the file type
 * and a record limit, and turns the file type found in a session into one of two known names. For
 * each item it points the file destination options at folder/file.extension and sets the sheet
 * name, replace mode and record limit on their Excel export options.
 */
#include "session/ExcelFolderContainOptions.h"

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/FileDestOptions.h"
#include "base/SessionFile.h"
#include "writer/ExcelExportOptions.h"

namespace qb {

namespace {
struct TExcelFileType {
  const char* Name;
  const char* Extension;
};
// Name is the form stored in the session file and compared by SameAs; Extension is appended to
// each item's file.
constexpr TExcelFileType kFileTypes[] = {{"Xls (Excel)", "xls"}, {"Xlsx (Excel 2007)", "xlsx"}};
}  // namespace

// The default folder is the one TDestFolderOptions starts with; initialFolder_ keeps it as the
// fallback for LoadFromFile.
TExcelFolderContainOptions::TExcelFolderContainOptions()
    : DestFolder(TDestFolderOptions().DestFolder), initialFolder_(DestFolder) {}

void TExcelFolderContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "DestFolder", DestFolder);
  file.WriteString(section, "FileType", FileType);
  file.WriteInteger(section, "RecordLimit", RecordLimit);
}

void TExcelFolderContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  DestFolder = file.ReadStringOr(section, "DestFolder", {"DataFolder"}, initialFolder_);
  FileType = SettleFileType(file.ReadString(section, "FileType"));
  // 65536 is used when the key is absent.
  RecordLimit = static_cast<int>(file.ReadInteger(section, "RecordLimit", 65536));
}

bool TExcelFolderContainOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TExcelFolderContainOptions*>(&other);
  return o && DestFolder == o->DestFolder && FileType == o->FileType && RecordLimit == o->RecordLimit;
}

std::string TExcelFolderContainOptions::ExtensionOfFileType(const std::string& fileType) {
  // Only full names are matched here, ignoring ASCII case; an unmatched name gives an empty
  // extension.
  for (const TExcelFileType& type : kFileTypes)
    if (SameTextAscii(fileType, type.Name)) return type.Extension;
  return {};
}

std::string TExcelFolderContainOptions::SettleFileType(std::string_view text) {
  // Surrounding blanks are ignored, so "  xlsx " is accepted.
  const std::string_view value = Trim(text);
  // Older files name only the format here ("Excel"), as the Excel page's
  // first choice does when nothing is chosen.
  if (value.empty() || SameTextAscii(value, "Excel")) return kFileTypes[0].Name;
  // Either the full name or the bare extension is accepted. Example: "XLSX" matches the second
  // entry's extension and settles to "Xlsx (Excel 2007)".
  for (const TExcelFileType& type : kFileTypes)
    if (SameTextAscii(value, type.Name) || SameTextAscii(value, type.Extension)) return type.Name;
  // The message quotes the untrimmed text as read from the file.
  throw Exception("TExcelFolderContainOptions.LoadFromFile, unknown \"FileType\" \"" + QuotedValue(text) +
                  "\": the file types are \"Xls (Excel)\" and \"Xlsx (Excel 2007)\".");
}

void TExcelFolderContainOptions::ApplyToItem(TDestOptions& destOptions, const TItemPair& pair) {
  // Both casts must succeed; each failure names the real class of the object.
  auto* item = dynamic_cast<TFileDestOptions*>(&destOptions);
  if (!item)
    throw Exception("Cast Error: TDestOptions to TFileDestOptions, Real type: " + destOptions.ClassName());
  auto* excel = dynamic_cast<TExcelExportOptions*>(&item->ExportOptions());
  if (!excel)
    throw Exception("Cast Error: TFileExportOptions to TExcelExportOptions, Real type: " +
                    item->ExportOptions().ClassName());
  const std::string file = pair.FileName.empty() ? GetItemFileName(pair.DestItemName) : pair.FileName;
  // Example: DestFolder "/out", DestItemName "dbo/Orders", an empty FileName and the type "Xlsx
  // (Excel 2007)" give "/out/dbo_Orders.xlsx".
  item->FileOptions().DestFile = DestFolder + "/" + file + "." + ExtensionOfFileType(FileType);
  excel->SheetName = pair.DestItemName;
  // Every item replaces an existing file of the same name rather than adding to it.
  excel->ReplaceExistFile = true;
  excel->SaveType = "Replace";
  excel->RecordLimit = RecordLimit;
}

}  // namespace qb
