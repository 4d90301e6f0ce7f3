/*
 * Saves, loads, compares and copies the switches for exporting large text and binary columns. For
 * the separate-file variant it also works out where each row's object goes: rows are grouped
 * FileCount() to a numbered folder under Root(), and both folder and file names are zero-padded to
 * eight digits. Each TBlobUnloadOptions override runs the base method first, then handles its own
 * three keys in the same section. EnsureBlobFolder creates the root before the row's folder inside
 * it.
 */
#include "session/LobConvertOptions.h"

#include <cstdio>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "base/SessionFile.h"

namespace qb {

namespace {
// Integer precision ".8" zero-pads to at least eight digits and keeps any longer value whole: 1234
// gives "00001234" and 123456789 stays as it is.
std::string EightDigits(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8lld", value);
  return text;
}

void EnsureFolder(const std::string& folder) {
  if (!CreateLastFolder(folder)) throw Exception("Can not create folder \"" + folder + "\"");
}
}  // namespace

void TLobConvertOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteBool(section, "ExportBlob", ExportBlob);
  file.WriteBool(section, "ExportClob", ExportClob);
}

void TLobConvertOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  // A missing key reads as false for both switches, so loading gives ExportClob false even though
  // a new object starts with it true.
  ExportBlob = file.ReadBool(section, "ExportBlob", false);
  ExportClob = file.ReadBool(section, "ExportClob", false);
}

bool TLobConvertOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TLobConvertOptions*>(&other);
  // If other is not a TLobConvertOptions, the cast yields null and the objects compare unequal.
  return o && ExportBlob == o->ExportBlob && ExportClob == o->ExportClob;
}

void TLobConvertOptions::Assign(const TLobConvertOptions& other) {
  ExportClob = other.ExportClob;
  ExportBlob = other.ExportBlob;
}

void TBlobUnloadOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TLobConvertOptions::SaveToFile(fileName, section);
  TSessionFile file(fileName);
  file.WriteBool(section, "ToSeparateFile", ToSeparateFile);
  file.WriteString(section, "FolderRoot", FolderRoot);
  file.WriteInteger(section, "FolderFileCount", FolderFileCount);
}

void TBlobUnloadOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TLobConvertOptions::LoadFromFile(fileName, section);
  TSessionFile file(fileName);
  ToSeparateFile = file.ReadBool(section, "ToSeparateFile", false);
  FolderRoot = file.ReadString(section, "FolderRoot");
  FolderFileCount = file.ReadInteger(section, "FolderFileCount", kDefaultFolderFileCount);
}

bool TBlobUnloadOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other);
  // The derived cast comes first, so a plain TLobConvertOptions is never equal to a
  // TBlobUnloadOptions, even when both switches match.
  return o && TLobConvertOptions::SameAs(other) && ToSeparateFile == o->ToSeparateFile &&
         FolderRoot == o->FolderRoot && FolderFileCount == o->FolderFileCount;
}

void TBlobUnloadOptions::Assign(const TLobConvertOptions& other) {
  TLobConvertOptions::Assign(other);
  // When other is only a TLobConvertOptions, the two switches are copied and the three
  // separate-file fields keep their current values.
  if (const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other)) {
    ToSeparateFile = o->ToSeparateFile;
    FolderRoot = o->FolderRoot;
    FolderFileCount = o->FolderFileCount;
  }
}

// An empty root would put the files at the top of the file system; the
// editing window shows the documents folder for it, so that is where they go.
std::string TBlobUnloadOptions::Root() const { return FolderRoot.empty() ? DocumentsFolder() : FolderRoot; }

// A count below 1, such as 0 or a negative value read from a file, falls back to 1000, so the
// division in GetBlobFolder never divides by zero.
long long TBlobUnloadOptions::FileCount() const {
  return FolderFileCount < 1 ? kDefaultFolderFileCount : FolderFileCount;
}

// With 1000 files per folder, row 12345 goes to Root()/00000012 as file 00012345, and rows 0 to
// 999 share folder 00000000.
std::string TBlobUnloadOptions::GetBlobFolder(long long row) const {
  return Root() + "/" + EightDigits(row / FileCount());
}

std::string TBlobUnloadOptions::GetBlobFileName(long long row) const {
  return GetBlobFolder(row) + "/" + EightDigits(row);
}

void TBlobUnloadOptions::EnsureBlobFolder(long long row) const {
  EnsureFolder(Root());
  EnsureFolder(GetBlobFolder(row));
}

}  // namespace qb
