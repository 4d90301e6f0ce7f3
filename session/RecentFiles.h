#pragma once
#include <string>
#include <vector>

namespace qb {

// A most-recently-used list of file names kept in the per-user registry
// store, under one key: the values "1", "2", ... hold the names, most recent
// first, each name once. Everything that shows or changes a recent-files list
// (sessions, the main window, the SQL window) goes through this class, so the
// layout stays in one place.
class TRecentFiles {
public:
  static constexpr int kDefaultMaxCount = 10;

  TRecentFiles() = default;
  explicit TRecentFiles(std::string keyPath, int maxCount = kDefaultMaxCount);

  // The key under the program's registry key for a sub-key name:
  // "Software\Larkmoor\Quillbarrow\" + subKey.
  static std::string KeyFor(const std::string& subKey);

  // Binds the list to a key path; an empty path makes the list inert.
  void SetKey(std::string keyPath) { keyPath_ = std::move(keyPath); }
  const std::string& Key() const { return keyPath_; }
  void SetMaxCount(int maxCount) { maxCount_ = maxCount < 1 ? 1 : maxCount; }
  int MaxCount() const { return maxCount_; }

  // The names, most recent first.
  std::vector<std::string> Items() const;
  // Puts the name first; an equal name further down is removed and the list
  // is cut at MaxCount. An empty name is ignored.
  void Add(const std::string& fileName);
  void Remove(const std::string& fileName);
  void Clear();

private:
  void Store(const std::vector<std::string>& items, std::size_t oldCount) const;

  std::string keyPath_;
  int maxCount_ = kDefaultMaxCount;
};

}  // namespace qb
