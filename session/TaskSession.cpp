#include "session/TaskSession.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Log.h"
#include "platform/Error.h"

namespace qb {

namespace {
std::string FullPath(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(fileName, ec);
  return ec ? fileName : path.lexically_normal().string();
}

// Whether the file holds nothing but blanks and line breaks (the empty line
// the save window writes to prove it can make the file).
bool IsBlankFile(const std::string& fileName) {
  constexpr std::uintmax_t kLargestBlank = 64;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec || size > kLargestBlank) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Copies an existing file to the same name + ".bak", replacing an older copy;
// a file with nothing in it has nothing to keep.
void BackUp(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec) || IsBlankFile(fileName)) return;
  const std::string backup = fileName + ".bak";
  std::filesystem::copy_file(fileName, backup, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw Exception("Can not copy \"" + fileName + "\" to \"" + backup + "\": " + ec.message());
}
}  // namespace

void TTaskSession::SaveToFile(const std::string& fileName) {
  fileName_ = fileName;
  BackUp(fileName);
  RememberFile(fileName);
  SaveModels(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  fileName_ = fileName;
  RememberFile(fileName);
  UseSection();
}

void TTaskSession::RememberFile(const std::string& fileName) {
  try {
    recentFiles_.Add(FullPath(fileName));
  } catch (const std::exception& error) {
    const std::string text =
        "Cannot add \"" + fileName + "\" to the recent sessions, the export goes on: " + error.what();
    TLog::GetGlobalLogger().Log(llWarn, text);
    // A command-line run shows it in its log file.
    TLog::GetLogger("cmdline").Log(llWarn, text);
  }
}

void TTaskSession::ApplySetting(const TSessionFileSetting& setting) {
  recentFiles_.SetKey(setting.RecentSubKey.empty() ? std::string() : TRecentFiles::KeyFor(setting.RecentSubKey));
  filter_ = setting.Filter;
  defaultExt_ = setting.DefaultExt;
  sectionName_ = setting.Section;
}

const std::string& TTaskSession::UseSection() {
  if (sectionName_.empty()) sectionName_ = kDefaultSection;
  return sectionName_;
}

}  // namespace qb
