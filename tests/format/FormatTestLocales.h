#pragma once
#include "format/DateTime.h"
#include "platform/Locale.h"

namespace qb::test {

// A date and time of the tests, fields in reading order.
inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateTime t;
  t.Year = y;
  t.Month = mo;
  t.Day = d;
  t.Hour = h;
  t.Minute = mi;
  t.Second = s;
  t.Millisecond = ms;
  return t;
}

// Locale descriptions for the value-format tests, installed with
// TLocaleOverride before the parser under test is created.
inline TLocaleInfo EnglishLocale() {
  TLocaleInfo info;
  info.DecimalSeparator = '.';
  info.ThousandSeparator = ',';
  info.TimeAMString = "AM";
  info.TimePMString = "PM";
  info.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  info.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
  info.LanguageName = "English (United States)";
  return info;
}

// German: decimal comma, no AM/PM designators.
inline TLocaleInfo GermanLocale() {
  TLocaleInfo info;
  info.DecimalSeparator = ',';
  info.ThousandSeparator = '.';
  info.TimeAMString = "";
  info.TimePMString = "";
  info.ShortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  info.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  info.LanguageName = "German (Germany)";
  return info;
}

// French: abbreviations that end with a full stop.
inline TLocaleInfo FrenchLocale() {
  TLocaleInfo info;
  info.DecimalSeparator = ',';
  info.ThousandSeparator = ' ';
  info.TimeAMString = "";
  info.TimePMString = "";
  info.ShortMonthNames = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                          "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
  info.LongMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                         "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  info.LanguageName = "French (France)";
  return info;
}

// Japanese: local AM/PM designators.
inline TLocaleInfo JapaneseLocale() {
  TLocaleInfo info = EnglishLocale();
  info.TimeAMString = "午前";
  info.TimePMString = "午後";
  info.LanguageName = "Japanese (Japan)";
  return info;
}

}  // namespace qb::test
