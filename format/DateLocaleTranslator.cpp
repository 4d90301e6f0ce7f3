/*
 * Rewrites and classifies the locale's AM/PM designators and month names, which are copied from a
 * locale when the object is built. The rewriting members change the first occurrence of a name in
 * place, turning it into English or into a month number. MonthNumber and AmPmOf classify one
 * token, trying locale and English spellings in a fixed order.
 */
#include "format/DateLocaleTranslator.h"

#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

constexpr std::array<std::string_view, 12> kEnglishMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                             "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 12> kEnglishLongMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// An empty name would match at position 0, so it replaces nothing.
bool ReplaceFirst(std::string& value, std::string_view what, std::string_view by) {
  if (what.empty()) return false;
  std::size_t at = value.find(what);
  if (at == std::string::npos) return false;
  value.replace(at, what.size(), by);
  return true;
}

// An empty locale name never counts as present.
bool Contains(std::string_view value, std::string_view what) {
  return !what.empty() && value.find(what) != std::string_view::npos;
}

bool ContainsAsciiUpper(std::string_view value, std::string_view upper) {
  if (upper.size() > value.size()) return false;
  for (std::size_t i = 0; i + upper.size() <= value.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < upper.size() && same; ++k) {
      char c = value[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == upper[k];
    }
    if (same) return true;
  }
  return false;
}

// An empty locale name never matches.
bool SameName(std::string_view a, std::string_view b) { return !b.empty() && SameText(a, b); }

}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator() : TDateLocaleTranslator(UserLocale()) {}

TDateLocaleTranslator::TDateLocaleTranslator(const TLocaleInfo& locale)
    : am_(locale.TimeAMString),
      pm_(locale.TimePMString),
      months_(locale.ShortMonthNames),
      longMonths_(locale.LongMonthNames) {}

const std::array<std::string_view, 12>& TDateLocaleTranslator::EnglishMonths() { return kEnglishMonths; }

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view value) const {
  return Contains(value, am_) || Contains(value, pm_);
}

bool TDateLocaleTranslator::LocalAmPmToEnglish(std::string& value) const {
  bool changed = false;
  // Designators already in English are skipped, so they are never counted as changed.
  if (am_ != "AM") changed |= ReplaceFirst(value, am_, "AM");
  if (pm_ != "PM") changed |= ReplaceFirst(value, pm_, "PM");
  return changed;
}

bool TDateLocaleTranslator::HasLocalMonth(std::string_view value) const {
  for (const std::string& m : months_) {
    if (Contains(value, m)) return true;
  }
  return false;
}

bool TDateLocaleTranslator::LocalMonthsToEnglish(std::string& value) const {
  bool changed = false;
  for (std::size_t i = 0; i < 12; ++i) {
    // Each month is replaced at most once, at its first occurrence.
    if (months_[i] != kEnglishMonths[i]) changed |= ReplaceFirst(value, months_[i], kEnglishMonths[i]);
  }
  return changed;
}

void TDateLocaleTranslator::MonthNameToNumber(std::string& value) const {
  LocalMonthsToEnglish(value);
  // English abbreviations in upper case are lowered to meet kEnglishMonths: "05-JAN-2024" becomes
  // "05-1-2024".
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 12> kNumbers = {"1", "2", "3", "4",  "5",  "6",
                                                                "7", "8", "9", "10", "11", "12"};
  for (std::size_t i = 0; i < 12; ++i) ReplaceFirst(value, kEnglishMonths[i], kNumbers[i]);
}

int TDateLocaleTranslator::MonthNumber(std::string_view name) const {
  name = Trim(name);
  // The second pass retries without a trailing '.', and only when there is one.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < 12; ++i) {
      if (SameName(name, months_[i]) || SameName(name, longMonths_[i]) ||
          SameTextAscii(name, kEnglishMonths[i]) || SameTextAscii(name, kEnglishLongMonths[i])) {
        return static_cast<int>(i) + 1;
      }
    }
    // "Jan." where the locale writes "Jan", or "janv" where it writes "janv.".
    if (!name.empty() && name.back() == '.') {
      name.remove_suffix(1);
    } else {
      break;
    }
  }
  // Locale names that end in '.' are also compared without it.
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string& m = months_[i];
    if (m.size() > 1 && m.back() == '.' && SameText(name, std::string_view(m).substr(0, m.size() - 1))) {
      return static_cast<int>(i) + 1;
    }
  }
  // "Sept", "Janu": the first three letters of the English names differ.
  if (name.size() >= 3) {
    for (std::size_t i = 0; i < 12; ++i) {
      std::string_view full = kEnglishLongMonths[i];
      // Any prefix of three or more letters counts: "Sept" gives 9, while "Ma" is too short.
      if (name.size() <= full.size() && SameTextAscii(name, full.substr(0, name.size()))) {
        return static_cast<int>(i) + 1;
      }
    }
  }
  return 0;
}

int TDateLocaleTranslator::AmPmOf(std::string_view designator) const {
  designator = Trim(designator);
  if (designator.empty()) return 0;
  // Exact matches come first. Containment is checked after, PM before AM, so "PM." gives 1;
  // anything else gives 0.
  if (SameTextAscii(designator, "PM") || SameName(designator, pm_)) return 1;
  if (SameTextAscii(designator, "AM") || SameName(designator, am_)) return -1;
  if (ContainsAsciiUpper(designator, "PM")) return 1;
  if (ContainsAsciiUpper(designator, "AM")) return -1;
  return 0;
}

}  // namespace qb
