#include "session/TaskSession.h"

#include <filesystem>

#include "app/Log.h"
#include "platform/Error.h"

namespace qb {

namespace {
std::string FullPath(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(fileName, ec);
  return ec ? fileName : path.lexically_normal().string();
}

// Copies an existing file to the same name + ".bak", replacing an older copy.
void BackUp(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return;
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
