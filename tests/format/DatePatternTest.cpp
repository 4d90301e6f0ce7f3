/*
 * Tests two directions of date handling. TDatePattern writes a TDateTime as text in a named format
 * and derives a matching spreadsheet number format. TDateFormatParser reads a value back by trying
 * the format given first, then an optional likely format, then detection over DateFormatTable. The
 * round-trip test ties the two together by requiring every table entry to read back what its own
 * pattern writes. Parser tests install the English locale first, so month names and designators
 * come from a known locale.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/DateFormatParser.h"
#include "format/DatePattern.h"
#include "platform/Locale.h"
#include "tests/format/FormatTestLocales.h"

namespace qb {
namespace {

using test::At;

// Marks the value as zoned with an offset in minutes; -330 prints as "-05:30".
TDateTime Zoned(TDateTime t, int minutes) {
  t.HasZone = true;
  t.ZoneMinutes = minutes;
  return t;
}

// Comparing these strings compares the seven fields at once and shows them readably on failure.
// The zone fields are not part of the comparison.
std::string Text(const TDateTime& t) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second, t.Millisecond);
  return buf;
}

// --- writing a date in a format ---------------------------------------------------

struct TPatternCase {
  const char* Format;
  TDateTime Value;
  const char* Text;         // Append
  const char* Spreadsheet;  // SpreadsheetFormat
};

const TDateTime kAfternoon = At(2024, 1, 31, 13, 5, 9, 42);  // a Wednesday

// Each row gives a format name, a value, the expected Append text and the expected
// SpreadsheetFormat. For example, "Excel DateTime" at 18:00 adds 18/24 = 0.75 to the day serial,
// giving 45322.75, and "Excel Time" at 06:00 gives 6/24 = 0.25.
const TPatternCase kPatternCases[] = {
    {"yyyy-mm-dd hh24:mi:ss", kAfternoon, "2024-01-31 13:05:09", "yyyy-mm-dd hh:mm:ss"},
    {"dd/mm/yyyy", kAfternoon, "31/01/2024", "dd/mm/yyyy"},
    {"mm/dd/yy", At(2009, 3, 4), "03/04/09", "mm/dd/yy"},
    {"dd.mm.yyyy.", kAfternoon, "31.01.2024.", "dd.mm.yyyy."},
    {"yyyymmddhh24miss", kAfternoon, "20240131130509", "yyyymmddhhmmss"},
    // The designator makes "hh" a 12-hour clock: noon is 12 PM, midnight 12 AM.
    {"mm/dd/yy hh:mi:ss AM", kAfternoon, "01/31/24 01:05:09 PM", "mm/dd/yy hh:mm:ss AM/PM"},
    {"mm/dd/yy hh:mi AM", At(2024, 1, 31, 0, 30), "01/31/24 12:30 AM", "mm/dd/yy hh:mm AM/PM"},
    {"mon dd yyyy hh:miAM", At(2024, 1, 31, 12, 0), "Jan 31 2024 12:00PM", "mmm dd yyyy hh:mmAM/PM"},
    {"yyyy/mm/dd AM hh:mi:ss", At(2024, 1, 31, 9, 1, 2), "2024/01/31 AM 09:01:02", "yyyy/mm/dd AM/PM hh:mm:ss"},
    // Without a designator "hh" keeps the afternoon.
    {"yyyy-mm-dd hh:nn:ss", kAfternoon, "2024-01-31 13:05:09", "yyyy-mm-dd hh:mm:ss"},
    {"mm/dd/yy hh:nn am/pm", kAfternoon, "01/31/24 01:05 PM", "mm/dd/yy hh:mm AM/PM"},
    {"YYYY-MM-DD", kAfternoon, "2024-01-31", "yyyy-mm-dd"},
    // Fractions: the first digits of the milliseconds; a spreadsheet shows three after ".".
    {"yyyy-mm-dd hh24:mi:ss.f", kAfternoon, "2024-01-31 13:05:09.0", "yyyy-mm-dd hh:mm:ss.0"},
    {"yyyy-mm-dd hh24:mi:ss.fff", kAfternoon, "2024-01-31 13:05:09.042", "yyyy-mm-dd hh:mm:ss.000"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", kAfternoon, "2024-01-31 13:05:09.042000", "yyyy-mm-dd hh:mm:ss.000"},
    {"hh24:mi:ss:fff", kAfternoon, "13:05:09:042", "hh:mm:ss.000"},
    // Letters that are no token are literal text; spreadsheets take them escaped.
    {"yyyy-mm-ddThh24:mi:ss.fffZ", kAfternoon, "2024-01-31T13:05:09.042Z", "yyyy-mm-dd\\Thh:mm:ss.000\\Z"},
    {"yyyy_mm_dd hh24_mi_ss", kAfternoon, "2024_01_31 13_05_09", "yyyy\\_mm\\_dd hh\\_mm\\_ss"},
    {"dd mon yyyy", At(2024, 12, 5), "05 Dec 2024", "dd mmm yyyy"},
    {"dy, dd mon yyyy", kAfternoon, "Wed, 31 Jan 2024", "ddd, dd mmm yyyy"},
    // Zones: the offset read, "+00:00" for a date read without one; spreadsheets keep none.
    {"yyyy-mm-dd hh24:mi:ssTZR", Zoned(kAfternoon, -330), "2024-01-31 13:05:09-05:30", "yyyy-mm-dd hh:mm:ss"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", kAfternoon, "2024-01-31 13:05:09.0420000 +00:00",
     "yyyy-mm-dd hh:mm:ss.000"},
    {"dd/mm/yyyy \xC3\xA0 hh24:mi", kAfternoon, "31/01/2024 \xC3\xA0 13:05", "dd/mm/yyyy \"\xC3\xA0\" hh:mm"},
    // The special names.
    {"ISODate", kAfternoon, "ISODate(\"2024-01-31T13:05:09.042Z\")", "yyyy-mm-dd\\Thh:mm:ss.000"},
    {"Excel Date", kAfternoon, "45322", "yyyy-mm-dd"},
    {"Excel DateTime", At(2024, 1, 31, 18), "45322.75", "yyyy-mm-dd hh:mm:ss"},
    {"Excel Time", At(2024, 1, 31, 6), "0.25", "hh:mm:ss"},
};

// The output starts as "x" to check that Append adds to the string instead of replacing it.
TEST(DatePattern, WritesDatesAndSpreadsheetFormats) {
  for (const TPatternCase& c : kPatternCases) {
    const TDatePattern pattern(c.Format);
    std::string out = "x";
    pattern.Append(out, c.Value);
    EXPECT_EQ(out, std::string("x") + c.Text) << c.Format;
    EXPECT_EQ(pattern.SpreadsheetFormat(), c.Spreadsheet) << c.Format;
    EXPECT_TRUE(pattern.HasFields()) << c.Format;
  }
  // The digits of a fraction as a value held them, when they are given.
  std::string out;
  const TDatePattern micro("hh24:mi:ss.ffffff");
  // Given the fraction digits the value was read with, Append uses them instead of the
  // milliseconds. It takes the first six of "1234567" and pads "5" with zeros to 500000.
  micro.Append(out, kAfternoon, "1234567");
  EXPECT_EQ(out, "13:05:09.123456");
  out.clear();
  micro.Append(out, kAfternoon, "5");
  EXPECT_EQ(out, "13:05:09.500000");
  EXPECT_EQ(micro.FractionDigits(), 6);
  EXPECT_EQ(TDatePattern("dd/mm/yyyy").FractionDigits(), 0);
  // HasFields is false when no date or time token is found, including for punctuation only and for
  // the empty format.
  EXPECT_FALSE(TDatePattern("none").HasFields());
  EXPECT_FALSE(TDatePattern("- / :").HasFields());
  EXPECT_FALSE(TDatePattern("").HasFields());
}

// A date written in a detection format reads back as the same date in it.
TEST(DatePattern, EveryDetectionFormatReadsBackWhatItWrites) {
  // The locale is installed before the parser is created, so the names written and read come from
  // the same locale.
  TLocaleOverride locale{test::EnglishLocale()};
  TDateFormatParser parser;
  // The hour 21 gives a PM hour on a 12-hour clock, and 125 ms makes every fraction width show
  // nonzero digits.
  const TDateTime value = At(2024, 11, 28, 21, 7, 45, 125);
  for (const TDateFormatEntry& entry : DateFormatTable()) {
    std::string text;
    TDatePattern(entry.Name).Append(text, value);
    TDateTime read;
    // The entry's own name is passed as the format given, so the read has to succeed in that
    // format and return a pointer to this same entry.
    EXPECT_EQ(parser.ReadDate(text, entry.Name, read), &entry) << entry.Name << ": " << text;
  }
}

// --- reading a value of a date column ------------------------------------------------

struct TReadCase {
  const char* Name;
  const char* Value;
  const char* Format;
  const char* ReadIn;  // the format the value was read in, "" when it is no date
  TDateTime Expected;
};

// ReadIn names the entry expected back. The rows show the format given winning for the ambiguous
// "01/02/2024", other forms being detected, quotes and blanks being stripped, and bare numbers or
// six digits being rejected unless the format given is their own. A time alone gets the date
// 1900-01-01.
const TReadCase kReadCases[] = {
    {"in the format given", "31/01/2024", "dd/mm/yyyy", "dd/mm/yyyy", At(2024, 1, 31)},
    {"the format given decides an ambiguous value", "01/02/2024", "dd/mm/yyyy", "dd/mm/yyyy", At(2024, 2, 1)},
    {"own ISO date", "2024-01-31", "dd/mm/yyyy", "yyyy-mm-dd", At(2024, 1, 31)},
    {"own ISO date and time", "2024-01-31 10:20:30", "mm/dd/yy", "yyyy-mm-dd hh24:mi:ss", At(2024, 1, 31, 10, 20, 30)},
    {"own ISO with T and fraction", "2024-01-31T10:20:30.123", "dd/mm/yyyy", "yyyy-mm-ddThh24:mi:ss.fff",
     At(2024, 1, 31, 10, 20, 30, 123)},
    {"own month name", "Jan 5, 2024", "yyyy-mm-dd", "mon dd, yyyy", At(2024, 1, 5)},
    {"quoted and blank around", " '2024-01-31' ", "dd/mm/yyyy", "yyyy-mm-dd", At(2024, 1, 31)},
    {"a format name no value has", "2024-01-31 10:20:30", "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd hh24:mi:ss",
     At(2024, 1, 31, 10, 20, 30)},
    {"Auto Detect reads the own format", "2024-01-31", "Auto Detect", "yyyy-mm-dd", At(2024, 1, 31)},
    {"a time alone", "10:20:30", "yyyy-mm-dd", "hh24:mi:ss", At(1900, 1, 1, 10, 20, 30)},
    {"text", "not a date", "dd/mm/yyyy", "", {}},
    {"impossible day", "2024-02-30", "dd/mm/yyyy", "", {}},
    {"impossible day in the format given", "30/02/2024", "dd/mm/yyyy", "", {}},
    {"impossible month", "2024-13-01 00:00:00", "dd/mm/yyyy", "", {}},
    {"a number is no date", "45322", "dd/mm/yyyy", "", {}},
    {"a real is no date", "45322.5", "dd/mm/yyyy", "", {}},
    {"six digits are no date", "202401", "dd/mm/yyyy", "", {}},
    {"a serial in the serial format", "45322", "Excel Date", "Excel Date", At(2024, 1, 31)},
    {"six digits in their format", "202401", "yyyymm", "yyyymm", At(2024, 1, 1)},
    {"empty", "", "dd/mm/yyyy", "", {}},
    {"ISODate", "ISODate(\"2024-01-31T10:20:30.000Z\")", "dd/mm/yyyy", "ISODate", At(2024, 1, 31, 10, 20, 30)},
};

TEST(DateFormatParserReadDate, FormatGivenThenOwnFormat) {
  TLocaleOverride locale{test::EnglishLocale()};
  TDateFormatParser parser;
  for (const TReadCase& c : kReadCases) {
    TDateTime read;
    const TDateFormatEntry* entry = parser.ReadDate(c.Value, c.Format, read);
    // An empty ReadIn means the value must not be read as a date at all.
    if (*c.ReadIn == '\0') {
      EXPECT_EQ(entry, nullptr) << c.Name << ": read in " << entry->Name;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.Name;
    EXPECT_EQ(entry->Name, c.ReadIn) << c.Name;
    EXPECT_EQ(Text(read), Text(c.Expected)) << c.Name;
  }
}

// The form the value before was read in comes before detection: a column
// of day-first dates reads its ambiguous days day-first too.
TEST(DateFormatParserReadDate, TheLikelyFormBeforeDetection) {
  TLocaleOverride locale{test::EnglishLocale()};
  TDateFormatParser parser;
  TDateTime read;
  // FindDateFormat looks up a table entry by name; its pointer is then passed as the likely
  // format.
  const TDateFormatEntry* dayFirst = FindDateFormat("dd/mm/yyyy");
  ASSERT_NE(dayFirst, nullptr);
  // With no likely format, detection reads "01/02/2024" month-first, as January 2.
  EXPECT_EQ(parser.ReadDate("01/02/2024", "yyyy-mm-dd", read)->Name, "mm/dd/yyyy");
  EXPECT_EQ(Text(read), Text(At(2024, 1, 2)));
  // With the day-first entry as the likely format, the same text reads as February 1 and that
  // entry is returned.
  EXPECT_EQ(parser.ReadDate("01/02/2024", "yyyy-mm-dd", read, dayFirst), dayFirst);
  EXPECT_EQ(Text(read), Text(At(2024, 2, 1)));
  // The format given still comes first, and a value of another form is detected.
  EXPECT_EQ(parser.ReadDate("2024-02-01", "yyyy-mm-dd", read, dayFirst)->Name, "yyyy-mm-dd");
  EXPECT_EQ(parser.ReadDate("Feb 1, 2024", "yyyy-mm-dd", read, dayFirst)->Name, "mon dd, yyyy");
  // Fits tells whether a value has the form of one given entry.
  EXPECT_TRUE(parser.Fits("01/02/2024", *dayFirst));
  EXPECT_FALSE(parser.Fits("2024-02-01", *dayFirst));
}

// Days count from Sunday as 0. 1970-01-01 is a Thursday (4), and on the proleptic Gregorian
// calendar 0001-01-01 is a Monday (1).
TEST(DateTimeDayOfWeek, SundayIsZero) {
  EXPECT_EQ(DayOfWeek(At(1970, 1, 1)), 4);
  EXPECT_EQ(DayOfWeek(At(2024, 1, 28)), 0);
  EXPECT_EQ(DayOfWeek(At(2024, 2, 3)), 6);
  EXPECT_EQ(DayOfWeek(At(1899, 12, 30)), 6);
  EXPECT_EQ(DayOfWeek(At(1, 1, 1)), 1);
}

}  // namespace
}  // namespace qb
