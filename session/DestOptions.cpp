/*
 * Keeps the per-column output settings of a destination, and saves, loads and compares the file
 * and folder options together with their encoding. Column names are held in order in a vector.
 * Date formats and null texts live in name-keyed lists matched ignoring case, so every lookup by
 * index first resolves the column name. The file and folder options write "Encoding" and read it
 * back through ReadSessionEncoding, which also accepts the older "UseUnicode" key.
 */
#include "session/DestOptions.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"
#include "base/SessionFile.h"

namespace qb {

namespace {
// name=value list semantics: a name matches ignoring case; setting an empty
// value removes the entry.
void SetValue(TDestOptions::TNameValues& list, const std::string& name, const std::string& value) {
  // The lookup ignores case. Because SetValue updates a match in place, a list built only through
  // it never holds two entries whose names differ only in case.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return SameText(entry.first, name); });
  // GetValue returns an empty string for a missing name, so storing an empty value would look the
  // same as storing nothing. The entry is dropped instead, which keeps SameFields from telling the
  // two apart.
  if (value.empty()) {
    if (it != list.end()) list.erase(it);
  } else if (it != list.end()) {
    it->second = value;
  } else {
    // New names go to the end, so the lists keep the order of the AddField calls; CreateWriter
    // copies them into the table structure in that order.
    list.emplace_back(name, value);
  }
}

std::string GetValue(const TDestOptions::TNameValues& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return SameText(entry.first, name); });
  // A missing name and an empty setting give the same empty result.
  return it == list.end() ? std::string() : it->second;
}

void CheckIndex(int index, int count) {
  // The bounds are 0 to count - 1; an empty field list rejects every index, including 0.
  if (index < 0 || index >= count) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

// -------------------------------------------------------------- TDestOptions

void TDestOptions::PrepareConvert() {
  // Refresh runs before the writer is made, so CreateWriter builds it from the refreshed options.
  Refresh();
  CreateWriter();
}

// A repeated name is appended to columnNames_ again, but it shares one date-format entry and one
// null-text entry. The later call wins, and an empty value in the later call removes the earlier
// one.
void TDestOptions::AddField(const TDestItemInfo& info) {
  columnNames_.push_back(info.Name);
  SetValue(dateFormats_, info.Name, info.DateFormat);
  SetValue(nullTexts_, info.Name, info.NullText);
  if (info.Mark) markedColumns_.push_back(info.Name);
}

void TDestOptions::AddMappedField(const TDestItemInfo& info) {
  // The caller's info is copied, so clearing the date format below does not change the caller's
  // struct.
  TDestItemInfo mapped = info;
  if (!mapped.DateFormat.empty()) {
    // A matcher is required only when a date format is given; fields without one never consult it.
    if (!dateColumnMatcher_) throw Exception("TDestOptions.AddMappedField Error: no date format matcher.");
    // Example: for a column "Amount" that the matcher rejects, the format is cleared, and AddField
    // then removes any stored format for "Amount".
    if (!dateColumnMatcher_(mapped.Name)) mapped.DateFormat.clear();
  }
  AddField(mapped);
}

// The date column matcher is kept, so AddMappedField still works after a clear.
void TDestOptions::ClearFields() {
  columnNames_.clear();
  dateFormats_.clear();
  nullTexts_.clear();
  markedColumns_.clear();
}

std::string TDestOptions::GetFieldName(int index) const {
  CheckIndex(index, GetFieldCount());
  return columnNames_[index];
}

// Lookups go by name, so two columns with the same name return the same date format.
std::string TDestOptions::GetFieldDateFormat(int index) const { return GetValue(dateFormats_, GetFieldName(index)); }

std::string TDestOptions::GetFieldNullText(int index) const { return GetValue(nullTexts_, GetFieldName(index)); }

// Matched ignoring case, like the name-value lists.
bool TDestOptions::IsFieldMarked(int index) const {
  const std::string name = GetFieldName(index);
  return std::any_of(markedColumns_.begin(), markedColumns_.end(),
                     [&](const std::string& marked) { return SameText(marked, name); });
}

bool TDestOptions::SameFields(const TDestOptions& other) const {
  // The lists are compared exactly, with order and case. Marked columns take no part, since Mark
  // is not written to the session file.
  return columnNames_ == other.columnNames_ && dateFormats_ == other.dateFormats_ && nullTexts_ == other.nullTexts_;
}

// ----------------------------------------------------------------- encodings

std::string ReadSessionEncoding(const std::string& fileName, const std::string& section) {
  // The session file is opened once and read for both keys.
  TSessionFile file(fileName);
  std::string encoding = file.ReadString(section, "Encoding");
  if (!encoding.empty()) return encoding;
  const std::string useUnicode = file.ReadString(section, "UseUnicode");
  // The newer key wins whenever it is non-empty. An empty or missing "UseUnicode" gives "ANSI"
  // without calling StrToBool.
  return !useUnicode.empty() && StrToBool(useUnicode) ? "Unicode" : "ANSI";
}

// ---------------------------------------------------------- TDestFileOptions

void TDestFileOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The column settings are not written here; TFileDestOptions adds its own "Fields" key.
  TSessionFile file(fileName);
  file.WriteString(section, "DestFile", DestFile);
  file.WriteString(section, "Encoding", Encoding);
}

void TDestFileOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // No default is passed, unlike the folder options, which fall back to their starting folder.
  DestFile = TSessionFile(fileName).ReadStringOr(section, "DestFile", {"DataFile"});
  Encoding = ReadSessionEncoding(fileName, section);
}

bool TDestFileOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another class fails the cast, and the comparison then gives false.
  const auto* o = dynamic_cast<const TDestFileOptions*>(&other);
  return o && DestFile == o->DestFile && Encoding == o->Encoding;
}

// -------------------------------------------------------- TDestFolderOptions

TDestFolderOptions::TDestFolderOptions() : DestFolder(DocumentsFolder() + "/export_tables"), initialFolder_(DestFolder) {}

void TDestFolderOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "DestFolder", DestFolder);
  file.WriteString(section, "Encoding", Encoding);
}

void TDestFolderOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // initialFolder_ holds the documents-folder path set in the constructor. A section with neither
  // key therefore restores that folder instead of keeping a folder set earlier.
  DestFolder = TSessionFile(fileName).ReadStringOr(section, "DestFolder", {"DataFolder"}, initialFolder_);
  Encoding = ReadSessionEncoding(fileName, section);
}

bool TDestFolderOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestFolderOptions*>(&other);
  // Mirrors TDestFileOptions::SameAs, comparing the folder in place of the file.
  return o && DestFolder == o->DestFolder && Encoding == o->Encoding;
}

}  // namespace qb
