/*
 * Keeps the row selection of a session section and the per-item positions of incremental reading.
 * PositionKey encodes an item name into a key and ItemOfKey decodes a key back, so saving and
 * loading recognise every position key in the section whatever the item is called. Items are
 * matched ignoring ASCII case in Position, SetPosition, loading and comparing; SetPosition
 * replaces the entry of an item already held.
 */
#include "session/ConvertRowsSelectOptions.h"

#include <algorithm>

#include "base/SessionFile.h"
#include "platform/Utf8.h"

namespace qb {

namespace {
constexpr std::string_view kPositionKey = "IncrementalPosition";

bool KeptInKey(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-' ||
         c == '.' || c >= 0x80;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The item of a position key: "" for "IncrementalPosition", the decoded
// name after "IncrementalPosition."; false for any other key.
bool ItemOfKey(std::string_view key, std::string& item) {
  // The prefix is compared ignoring ASCII case, so incrementalposition.x is read as the item x.
  if (key.size() < kPositionKey.size() || !SameTextAscii(key.substr(0, kPositionKey.size()), kPositionKey))
    return false;
  std::string_view rest = key.substr(kPositionKey.size());
  item.clear();
  if (rest.empty()) return true;
  // "IncrementalPosition." with nothing after it, and keys such as "IncrementalPositionX", are not
  // position keys.
  if (rest.front() != '.' || rest.size() == 1) return false;
  rest.remove_prefix(1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      item += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
    // A % needs two hex digits after it: "a%2" or "a%zz" makes the key no position key, while
    // "a%20b" decodes to "a b".
    if (low < 0) return false;
    item += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}
}  // namespace

std::string TConvertRowsSelectOptions::PositionKey(const std::string& item) {
  std::string key(kPositionKey);
  if (item.empty()) return key;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  key += '.';
  for (unsigned char c : item) {
    // Example: item "my table" gives IncrementalPosition.my%20table; bytes from 0x80 are kept, so
    // UTF-8 names stay readable.
    if (KeptInKey(c)) {
      key += static_cast<char>(c);
    } else {
      key += '%';
      key += kDigits[c >> 4];
      key += kDigits[c & 0x0F];
    }
  }
  return key;
}

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.Ini().BeginUpdate();
  file.WriteString(section, "LoadRowsType", LoadRowsType);
  file.WriteInteger(section, "LoadRows", LoadRows);
  file.WriteInteger(section, "SkipRows", SkipRows);
  // A session that never read only the added rows stays without the keys.
  if (!IncrementalKey.empty() || file.Ini().ValueExists(section, "IncrementalKey"))
    file.WriteString(section, "IncrementalKey", IncrementalKey);
  // Entries are written even when empty, so a position set to empty empties its key in the file.
  for (const auto& [item, position] : positions_) file.WriteString(section, PositionKey(item), position);
  // Positions the file holds and the session forgot (reset) are emptied.
  std::string item;
  for (const std::string& key : file.Ini().ReadSection(section))
    if (ItemOfKey(key, item) && Position(item).empty()) file.WriteString(section, key, "");
  file.Ini().EndUpdate();
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  LoadRowsType = file.ReadString(section, "LoadRowsType");
  LoadRows = file.ReadInteger(section, "LoadRows", 0);
  SkipRows = file.ReadInteger(section, "SkipRows", 0);
  // Trimmed so that a key of blanks alone counts as no incremental key, as in IsIncremental.
  IncrementalKey = std::string(Trim(file.ReadString(section, "IncrementalKey")));
  positions_.clear();
  std::string item;
  for (const std::string& key : file.Ini().ReadSection(section)) {
    if (!ItemOfKey(key, item)) continue;
    const std::string position = file.ReadString(section, key);
    // Empty values are skipped, and of keys naming the same item ignoring case only the first
    // non-empty one is kept.
    if (!position.empty() && Position(item).empty()) positions_.emplace_back(item, position);
  }
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  if (!o || LoadRowsType != o->LoadRowsType || LoadRows != o->LoadRows || SkipRows != o->SkipRows ||
      IncrementalKey != o->IncrementalKey)
    return false;
  const auto covered = [](const TConvertRowsSelectOptions& a, const TConvertRowsSelectOptions& b) {
    return std::all_of(a.positions_.begin(), a.positions_.end(),
                       [&b](const auto& entry) { return entry.second.empty() || b.Position(entry.first) == entry.second; });
  };
  // Entries with empty positions are ignored both ways, so a session holding item "t" with an
  // empty position equals one without "t"; a non-empty position must equal the other's for the
  // same item.
  return covered(*this, *o) && covered(*o, *this);
}

bool TConvertRowsSelectOptions::IsPart() const { return AsciiLower(LoadRowsType) == "part"; }

bool TConvertRowsSelectOptions::IsIncremental() const { return !Trim(IncrementalKey).empty(); }

std::string TConvertRowsSelectOptions::Position(const std::string& item) const {
  for (const auto& [name, position] : positions_)
    if (SameTextAscii(name, item)) return position;
  return {};
}

void TConvertRowsSelectOptions::SetPosition(const std::string& item, const std::string& position) {
  for (auto& [name, stored] : positions_)
    if (SameTextAscii(name, item)) {
      stored = position;
      return;
    }
  positions_.emplace_back(item, position);
}

void TConvertRowsSelectOptions::ResetPositions() { positions_.clear(); }

}  // namespace qb
