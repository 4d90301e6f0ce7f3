#pragma once
#include <array>
#include <string>

namespace qb {

// What the program asks of the user's locale. Taken from the environment's C
// library locale (LC_NUMERIC, LC_TIME, LANG) with newlocale/nl_langinfo_l,
// without changing the process locale. Tests replace it with
// TLocaleOverride.
struct TLocaleInfo {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames;  // "Jan" ... in the locale's language
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;
  std::string LanguageName;  // e.g. "English (United States)" or the locale name
};

// The current locale information (queried once, then cached; an override
// wins while it lives).
const TLocaleInfo& UserLocale();

// Queries the environment's locale now, without the cache or an override
// (what UserLocale caches on its first call). A locale that is not installed
// leaves the classic values of its categories.
TLocaleInfo QueryEnvironmentLocale();

// Replaces the locale information while it lives (RAII), for tests.
class TLocaleOverride {
public:
  explicit TLocaleOverride(TLocaleInfo info);
  ~TLocaleOverride();
  TLocaleOverride(const TLocaleOverride&) = delete;
  TLocaleOverride& operator=(const TLocaleOverride&) = delete;

private:
  const TLocaleInfo* previous_;
  TLocaleInfo info_;
};

// English names as the classic "C" locale gives them.
const TLocaleInfo& ClassicLocale();

}  // namespace qb
