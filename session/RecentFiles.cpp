/*
 * Keeps a recent-files list in the registry. Each change reads the whole list through Items, edits
 * it in memory, then Store writes values "1" to "n" and deletes the values past the new end. Every
 * operation does nothing when the key path is empty.
 */
#include "session/RecentFiles.h"

#include <algorithm>

#include "base/Settings.h"
#include "platform/Registry.h"

namespace qb {

TRecentFiles::TRecentFiles(std::string keyPath, int maxCount) : keyPath_(std::move(keyPath)) { SetMaxCount(maxCount); }

std::string TRecentFiles::KeyFor(const std::string& subKey) { return std::string(kRegistryKey) + "\\" + subKey; }

std::vector<std::string> TRecentFiles::Items() const {
  std::vector<std::string> items;
  if (keyPath_.empty()) return items;
  TRegistry registry;
  // Values that are missing, empty or repeated are skipped, so gaps close up: "1"=a, an empty "2"
  // and "3"=b give {a, b}.
  for (int i = 1; i <= maxCount_; ++i) {
    std::optional<std::string> value = registry.ReadString(keyPath_, std::to_string(i));
    if (value && !value->empty() && std::find(items.begin(), items.end(), *value) == items.end())
      items.push_back(*value);
  }
  return items;
}

void TRecentFiles::Add(const std::string& fileName) {
  if (keyPath_.empty() || fileName.empty()) return;
  std::vector<std::string> items = Items();
  // Store needs the old count to know which trailing values to delete.
  const std::size_t oldCount = items.size();
  items.erase(std::remove(items.begin(), items.end(), fileName), items.end());
  items.insert(items.begin(), fileName);
  if (items.size() > static_cast<std::size_t>(maxCount_)) items.resize(maxCount_);
  Store(items, oldCount);
}

void TRecentFiles::Remove(const std::string& fileName) {
  if (keyPath_.empty()) return;
  std::vector<std::string> items = Items();
  const std::size_t oldCount = items.size();
  items.erase(std::remove(items.begin(), items.end(), fileName), items.end());
  // The registry is written only when at least one name was actually removed.
  if (items.size() != oldCount) Store(items, oldCount);
}

void TRecentFiles::Clear() {
  if (keyPath_.empty()) return;
  // Passing maxCount_ makes Store delete every value from "1" to maxCount_.
  Store({}, static_cast<std::size_t>(maxCount_));
}

// Writes the names over the values "1", "2", ... and removes the values past
// the new end.
void TRecentFiles::Store(const std::vector<std::string>& items, std::size_t oldCount) const {
  TRegistry registry;
  registry.CreateKey(keyPath_);
  for (std::size_t i = 0; i < items.size(); ++i) registry.WriteString(keyPath_, std::to_string(i + 1), items[i]);
  // Items never reads past maxCount_, so oldCount cannot exceed it, and the deletion loop runs up
  // to maxCount_.
  const std::size_t last = std::max(oldCount, static_cast<std::size_t>(maxCount_));
  for (std::size_t i = items.size(); i < last; ++i) {
    const std::string name = std::to_string(i + 1);
    if (registry.ValueExists(keyPath_, name)) registry.DeleteValue(keyPath_, name);
  }
}

}  // namespace qb
