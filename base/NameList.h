#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qb {

// A list of names in order, duplicates allowed, with a look-up by name that
// ignores letter case (non-ASCII letters included) and finds the first
// occurrence. Names made of ASCII only are found through a hash; a list that
// holds other names falls back to a scan.
class THashedNameList {
public:
  THashedNameList() = default;
  THashedNameList(std::initializer_list<std::string> names);
  explicit THashedNameList(const std::vector<std::string>& names);

  void Add(std::string name);
  void Assign(const std::vector<std::string>& names);
  void Clear();
  // Removes the entry at index and rebuilds the look-up.
  void Delete(std::size_t index);

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::string& operator[](std::size_t index) const { return items_[index]; }
  const std::vector<std::string>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // Position of the first entry equal to name ignoring case, -1 when none.
  int IndexOf(std::string_view name) const;
  bool Contains(std::string_view name) const { return IndexOf(name) >= 0; }

  bool operator==(const THashedNameList& other) const { return items_ == other.items_; }

private:
  void Index(std::size_t position);

  std::vector<std::string> items_;
  std::unordered_map<std::string, std::size_t> hash_;  // ASCII-folded name -> first position
  bool nonAscii_ = false;
};

// Names with a value each, in order of first insertion; names matched as in
// THashedNameList. Setting a name that exists replaces the value of its first
// occurrence.
template <class V>
class THashedNameMap {
public:
  void Set(const std::string& name, V value) {
    const int at = names_.IndexOf(name);
    if (at >= 0) {
      values_[static_cast<std::size_t>(at)] = std::move(value);
    } else {
      names_.Add(name);
      values_.push_back(std::move(value));
    }
  }
  // The value of name, or nullptr.
  const V* Find(std::string_view name) const {
    const int at = names_.IndexOf(name);
    return at < 0 ? nullptr : &values_[static_cast<std::size_t>(at)];
  }
  // The value of name, or fallback.
  V Get(std::string_view name, V fallback = V()) const {
    const V* found = Find(name);
    return found ? *found : fallback;
  }
  bool Contains(std::string_view name) const { return names_.Contains(name); }
  void Remove(std::string_view name) {
    const int at = names_.IndexOf(name);
    if (at < 0) return;
    names_.Delete(static_cast<std::size_t>(at));
    values_.erase(values_.begin() + at);
  }
  void Clear() {
    names_.Clear();
    values_.clear();
  }
  std::size_t Count() const { return values_.size(); }
  bool Empty() const { return values_.empty(); }
  const std::string& Name(std::size_t index) const { return names_[index]; }
  const V& Value(std::size_t index) const { return values_[index]; }
  const THashedNameList& Names() const { return names_; }

  bool operator==(const THashedNameMap& other) const {
    return names_ == other.names_ && values_ == other.values_;
  }

private:
  THashedNameList names_;
  std::vector<V> values_;
};

// A name=text list (date formats, NullIf texts, database types).
using THashedNameValueList = THashedNameMap<std::string>;

}  // namespace qb
