/*
 * Keeps the case-ignoring look-up of THashedNameList in step with its items. Add appends and
 * indexes one position, while Assign and Delete rebuild everything. IndexOf uses the hash only
 * while every entry and the searched name are ASCII. Once a non-ASCII entry is indexed, nonAscii_
 * stays set until Clear, so every later look-up scans.
 */
#include "base/NameList.h"

#include "platform/Utf8.h"

namespace qb {

namespace {
bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

THashedNameList::THashedNameList(std::initializer_list<std::string> names) {
  for (const std::string& name : names) Add(name);
}

THashedNameList::THashedNameList(const std::vector<std::string>& names) { Assign(names); }

void THashedNameList::Index(std::size_t position) {
  const std::string& name = items_[position];
  if (!IsAscii(name)) {
    nonAscii_ = true;
    return;
  }
  // emplace leaves an existing key alone, so after "Id" then "ID" the hash keeps position 0.
  hash_.emplace(AsciiLower(name), position);  // keeps the first occurrence
}

void THashedNameList::Add(std::string name) {
  items_.push_back(std::move(name));
  Index(items_.size() - 1);
}

void THashedNameList::Assign(const std::vector<std::string>& names) {
  Clear();
  items_.reserve(names.size());
  for (const std::string& name : names) Add(name);
}

void THashedNameList::Clear() {
  items_.clear();
  hash_.clear();
  nonAscii_ = false;
}

void THashedNameList::Delete(std::size_t index) {
  if (index >= items_.size()) return;
  // Assign clears and re-adds the rest, so later positions shift down and nonAscii_ is recomputed.
  std::vector<std::string> rest = std::move(items_);
  rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
  Assign(rest);
}

int THashedNameList::IndexOf(std::string_view name) const {
  if (!nonAscii_ && IsAscii(name)) {
    auto it = hash_.find(AsciiLower(name));
    return it == hash_.end() ? -1 : static_cast<int>(it->second);
  }
  // A name outside ASCII may equal an entry by a fold the hash does not know.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i], name)) return static_cast<int>(i);
  return -1;
}

}  // namespace qb
