/*
 * Checks a translator that holds a locale's month names and AM/PM designators and rewrites local
 * names in date text into English names or numbers. It takes them either from the user locale when
 * default-constructed or from a locale passed in. The tests build it from the locales in
 * FormatTestLocales.h, call a Has* query and then the matching *ToEnglish rewrite on the same
 * string, and check both the boolean result and the text left behind. MonthNumber and AmPmOf map
 * one token to a month number or a sign, with 0 when nothing matches.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/DateLocaleTranslator.h"
#include "platform/Locale.h"
#include "tests/format/FormatTestLocales.h"

namespace qb {
namespace {

TEST(DateLocaleTranslator, ReadsTheUserLocaleWhenCreated) {
  // The override has to exist before the translator is built, because the default constructor
  // takes its names from the user locale.
  TLocaleOverride german(test::GermanLocale());
  TDateLocaleTranslator translator;
  EXPECT_EQ(translator.LocalMonths()[2], "Mär");
  // GermanLocale sets both designators to empty strings.
  EXPECT_EQ(translator.LocalAm(), "");
  // EnglishMonths is static and lowercase; index 11 is December.
  EXPECT_EQ(TDateLocaleTranslator::EnglishMonths()[11], "dec");
}

TEST(DateLocaleTranslator, GermanMonthsBecomeEnglish) {
  TDateLocaleTranslator translator(test::GermanLocale());
  std::string value = "31 Dez 2024";
  EXPECT_TRUE(translator.HasLocalMonth(value));
  EXPECT_TRUE(translator.LocalMonthsToEnglish(value));
  EXPECT_EQ(value, "31 dec 2024");

  // Both months are rewritten in one call, and the word between the dates is left alone.
  value = "15 Mär 2024 bis 1 Mai 2024";  // the first of each month only
  translator.LocalMonthsToEnglish(value);
  EXPECT_EQ(value, "15 mar 2024 bis 1 may 2024");

  value = "31 DEZ 2024";  // exact case only
  EXPECT_FALSE(translator.HasLocalMonth(value));
  // A rewrite that finds nothing returns false and leaves the string as it was.
  EXPECT_FALSE(translator.LocalMonthsToEnglish(value));
  EXPECT_EQ(value, "31 DEZ 2024");
}

TEST(DateLocaleTranslator, EmptyDesignatorsAreNeverFound) {
  TDateLocaleTranslator translator(test::GermanLocale());
  std::string value = "2024-01-31 13:45:00";
  // A plain substring search finds an empty designator in any text, so an empty one has to count
  // as not found.
  EXPECT_FALSE(translator.HasLocalAmPm(value));
  EXPECT_FALSE(translator.LocalAmPmToEnglish(value));
  EXPECT_EQ(value, "2024-01-31 13:45:00");
}

TEST(DateLocaleTranslator, LocalDesignatorsBecomeEnglish) {
  TDateLocaleTranslator translator(test::JapaneseLocale());
  std::string value = "2024/01/31 午後 01:45:00";
  EXPECT_TRUE(translator.HasLocalAmPm(value));
  EXPECT_TRUE(translator.LocalAmPmToEnglish(value));
  EXPECT_EQ(value, "2024/01/31 PM 01:45:00");
  // Only the first designator is replaced; the second one stays local.
  value = "午前 1:00 午前";
  translator.LocalAmPmToEnglish(value);
  EXPECT_EQ(value, "AM 1:00 午前");
}

// Matching ignores case, as "MAY" and "sep" show, and it also replaces a short name inside a
// longer word, so "January" becomes "1uary". Text with no month comes back unchanged.
TEST(DateLocaleTranslator, MonthNameToNumberRewritesTheWholeText) {
  TDateLocaleTranslator english(test::EnglishLocale());
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"31 Jan 2024", "31 1 2024"}, {"Dec", "12"},       {"MAY", "5"},
      {"sep 5, 2024", "9 5, 2024"}, {"January", "1uary"}, {"no month", "no month"},
  };
  for (const auto& c : cases) {
    std::string value = c.In;
    english.MonthNameToNumber(value);
    EXPECT_EQ(value, c.Out) << c.In;
  }
  // A German translator matches its own short names as well, so "Okt" becomes 10.
  TDateLocaleTranslator german(test::GermanLocale());
  std::string value = "3 Okt 2024";
  german.MonthNameToNumber(value);
  EXPECT_EQ(value, "3 10 2024");
}

TEST(DateLocaleTranslator, MonthNumberOfOneName) {
  TDateLocaleTranslator french(test::FrenchLocale());
  struct {
    const char* Name;
    int Number;
  } cases[] = {
      {"jan", 1},     {"JAN", 1},      {"January", 1},  {"march", 3},  {"Sept", 9},    {"Sep.", 9},
      {"févr.", 2},   {"FÉVR.", 2},    {"févr", 2},     {"février", 2}, {"déc", 12},    {"août", 8},
      {"juil.", 7},   {"juin", 6},     {"decembre", 0}, {"", 0},       {"ju", 0},      {"xyz", 0},
  };
  // Short and long French names match in any case, with or without the trailing full stop, and
  // English names match too. "decembre" without the accent, the empty name, "ju" and "xyz" give 0.
  for (const auto& c : cases) EXPECT_EQ(french.MonthNumber(c.Name), c.Number) << c.Name;
}

TEST(DateLocaleTranslator, AmPmOfADesignator) {
  TDateLocaleTranslator japanese(test::JapaneseLocale());
  // AmPmOf gives 1 for PM and -1 for AM. The English designators are accepted in any case
  // alongside the locale's own.
  EXPECT_EQ(japanese.AmPmOf("PM"), 1);
  EXPECT_EQ(japanese.AmPmOf("pm"), 1);
  EXPECT_EQ(japanese.AmPmOf("午後"), 1);
  EXPECT_EQ(japanese.AmPmOf("AM"), -1);
  EXPECT_EQ(japanese.AmPmOf("午前"), -1);
  EXPECT_EQ(japanese.AmPmOf(""), 0);
  EXPECT_EQ(japanese.AmPmOf("XY"), 0);
}

}  // namespace
}  // namespace qb
