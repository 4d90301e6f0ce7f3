/*
 * Resolves the date macros of destination file names and carries the column lists that every file
 * destination shares. SetFileName resolves the name once through ResolveFileNameMacros, which
 * reads the local clock only when the name holds a '#'; GetDesc, ForceFileFolder and the flat
 * writer's OpenFile then work from that resolved name. InitBySourceTableStruct and
 * SetDestTableStruct fill the column names, and each change to the source names or types raises
 * the source revision so writers recompute what they derived from them. OpenFile checks the
 * encoding, makes the folder, opens the output and writes the byte-order mark, in that order.
 */
#include "writer/FileWriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

// Replaces every occurrence of macro (ASCII, lower case) in text, ignoring case.
void ReplaceMacro(std::string& text, std::string_view macro, std::string_view by) {
  // Matches are searched in a lower-cased copy, whose byte offsets equal those of text because
  // only ASCII letters change; the pieces copied come from the original, so unmatched text keeps
  // its case.
  std::string folded = AsciiLower(text);
  std::string out;
  std::size_t pos = 0;
  bool any = false;
  for (std::size_t hit; (hit = folded.find(macro, pos)) != std::string::npos; pos = hit + macro.size()) {
    out.append(text, pos, hit - pos);
    out.append(by);
    any = true;
  }
  // Without a match, text is left as it was and nothing is copied.
  if (!any) return;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

}  // namespace

std::string ResolveFileNameMacros(const std::string& name) {
  if (name.find('#') == std::string::npos) return name;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ResolveFileNameMacros(name, local);
}

std::string ResolveFileNameMacros(const std::string& name, const std::tm& now) {
  if (name.find('#') == std::string::npos) return name;
  std::string result = name;
  char year[16];
  // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 becomes "03" below.
  std::snprintf(year, sizeof year, "%04d", now.tm_year + 1900);
  ReplaceMacro(result, "#yyyy#", year);
  ReplaceMacro(result, "#mm#", TwoDigits(now.tm_mon + 1));
  ReplaceMacro(result, "#dd#", TwoDigits(now.tm_mday));
  ReplaceMacro(result, "#hh#", TwoDigits(now.tm_hour));
  ReplaceMacro(result, "#mi#", TwoDigits(now.tm_min));
  ReplaceMacro(result, "#ss#", TwoDigits(now.tm_sec));
  return result;
}

std::string TFileWriter::GetDesc() { return "To File: " + resolvedFileName_; }

void TFileWriter::InitBySourceTableStruct(const TTableStruct& source) {
  sourceTableName_ = source.Table();
  // The columns the reader delivers, in output order.
  const std::vector<std::string>& names =
      source.SelectedNames().Empty() ? source.FieldNames().Items() : source.SelectedNames().Items();
  // Names already set by SetDestTableStruct or SetFieldNames are kept.
  if (fieldNames_.empty()) fieldNames_ = names;
  sourceFieldNames_ = names;
  sourceFieldTypes_ = source.FieldTypes();
  ++sourceRevision_;
}

void TFileWriter::SetDestTableStruct(TTableStruct* dest) {
  destTableStruct_ = dest;
  if (dest) fieldNames_ = dest->SelectedNames().Items();
}

void TFileWriter::SetFileName(const std::string& name) {
  fileName_ = name;
  resolvedFileName_ = ResolveFileNameMacros(name);
}

void TFileWriter::ForceFileFolder() {
  const fs::path folder = fs::path(resolvedFileName_).parent_path();
  if (folder.empty()) return;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  fs::create_directories(folder, ec);
  if (ec) throw Exception("Cannot create folder \"" + folder.string() + "\": " + ec.message());
}

void TFlatFileWriter::OpenFile() {
  // An encoding that is not known fails before anything is moved or created.
  ChooseEncoding(Encoding());
  ForceFileFolder();
  output_.Open(ResolvedFileName(), Encoding());
  WriteBOM();
}

void TFlatFileWriter::WriteBOM() {
  const std::string_view bom = ChooseEncoding(Encoding()).ByteOrderMark;
  if (!bom.empty()) output_.WriteBytes(bom);
}

TTextNeeds TFlatFileWriter::TextNeeds() const {
  TTextNeeds needs{true, {}};
  // Only an open ANSI output reports the lossy code page.
  if (output_.IsOpen() && output_.Encoding() == TTextEncoding::Ansi) needs.LossyCodePage = AnsiCodePage();
  return needs;
}

}  // namespace qb
