#pragma once
#include <array>
#include <string>
#include <string_view>

namespace qb {

struct TLocaleInfo;

// Translates the user's local month abbreviations and AM/PM designators into
// their English forms. The local names are read from the user's locale when
// the translator is created. Replacements are exact (case-sensitive); an empty
// local name is never found.
class TDateLocaleTranslator {
public:
  TDateLocaleTranslator();                            // from UserLocale()
  explicit TDateLocaleTranslator(const TLocaleInfo& locale);

  // The English abbreviations "jan" ... "dec".
  static const std::array<std::string_view, 12>& EnglishMonths();

  const std::string& LocalAm() const { return am_; }
  const std::string& LocalPm() const { return pm_; }
  const std::array<std::string, 12>& LocalMonths() const { return months_; }

  // The value contains the local AM or PM designator.
  bool HasLocalAmPm(std::string_view value) const;
  // The first local AM designator becomes "AM", then the first local PM
  // designator "PM". Answers whether the value changed.
  bool LocalAmPmToEnglish(std::string& value) const;

  // The value contains one of the twelve local month abbreviations.
  bool HasLocalMonth(std::string_view value) const;
  // For each month, the first occurrence of its local abbreviation becomes the
  // English one. Answers whether the value changed.
  bool LocalMonthsToEnglish(std::string& value) const;

  // Local months to English, then the text in lower case, in which the first
  // "jan" becomes "1", the first "feb" "2", and so on to "dec" "12".
  void MonthNameToNumber(std::string& value) const;

  // The number (1..12) of one month name: a local or English abbreviation or
  // full name, in any letter case, with or without a final "."; 0 when the
  // text names no month.
  int MonthNumber(std::string_view name) const;

  // The designator of an AM/PM text: +1 for PM, -1 for AM (local or English,
  // any letter case), 0 for anything else.
  int AmPmOf(std::string_view designator) const;

private:
  std::string am_;
  std::string pm_;
  std::array<std::string, 12> months_;
  std::array<std::string, 12> longMonths_;
};

}  // namespace qb
