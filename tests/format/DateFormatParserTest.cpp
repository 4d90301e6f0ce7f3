/*
 * Covers the plain TDateFormatParser: ParseDate over a table of values and formats, errors for
 * impossible dates and for formats without an expression, and per-record detection. It also covers
 * local month names and AM/PM designators, format and column detection, and ConvertDateText of
 * spreadsheet serials. The factory and the free serial and calendar functions are tested at the
 * end. Text renders every field of a TDateTime, including the zone flag and offset, so a single
 * string comparison checks them all and a failure shows which one differs. The fixture and the
 * locale tests build their parser after installing a locale override, because month names,
 * designators and the decimal separator come from the locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "format/DateFormatParser.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "tests/format/FormatTestLocales.h"

namespace qb {
namespace {

using test::At;

// Fixed-width fields with a signed offset, e.g. "2024-01-31 13:45:00.123 zone+60" for a value at
// +01:00.
std::string Text(const TDateTime& t) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d%s%+d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second, t.Millisecond, t.HasZone ? " zone" : " nozone", t.ZoneMinutes);
  return buf;
}

class DateFormatParserTest : public ::testing::Test {
protected:
  TLocaleOverride locale_{test::EnglishLocale()};
  TDateFormatParser parser_;
};

// --- ParseDate -------------------------------------------------------------------

struct TParseCase {
  const char* Value;
  const char* Format;
  TDateTime Expected;
};

// Takes t by value and returns the copy marked as zoned; the offset is in minutes, so +01:00 is 60
// and -05:30 is -330.
TDateTime Zoned(TDateTime t, int minutes) {
  t.HasZone = true;
  t.ZoneMinutes = minutes;
  return t;
}

// Worked examples from the table: fractions keep the first three digits, so .987654321 gives 987
// ms. A two-digit year lands in 2000..2099, so "99" is 2099. With hh, 12 AM is hour 0 and 12 PM
// stays 12, while an hh24 hour such as "13:00:00 PM" is kept.
const TParseCase kParseCases[] = {
    // Fractions: the first three digits, padded on the right.
    {"2024-01-31 13:45:00.12", "yyyy-mm-dd hh24:mi:ss.ff", At(2024, 1, 31, 13, 45, 0, 120)},
    {"2024-01-31 13:45:00.5", "yyyy-mm-dd hh24:mi:ss.f", At(2024, 1, 31, 13, 45, 0, 500)},
    {"2024-01-31 13:45:00.123", "yyyy-mm-dd hh24:mi:ss.fff", At(2024, 1, 31, 13, 45, 0, 123)},
    {"2024-01-31 13:45:00.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", At(2024, 1, 31, 13, 45, 0, 123)},
    {"2024-01-31 13:45:00.987654321", "yyyy-mm-dd hh24:mi:ss.fffffffff", At(2024, 1, 31, 13, 45, 0, 987)},
    {"2024.01.31 13:45:00.007", "yyyy.mm.dd hh24:mi:ss.fff", At(2024, 1, 31, 13, 45, 0, 7)},
    {"31 Jan 2024 13:45:00:250", "dd mon yyyy hh24:mi:ss:fff", At(2024, 1, 31, 13, 45, 0, 250)},
    {"2024-01-31-13.45.00.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff", At(2024, 1, 31, 13, 45, 0, 123)},
    // Years: four digits, two digits in 2000..2099, century and year of yyyymmdd.
    {"19991231", "yyyymmdd", At(1999, 12, 31)},
    {"20240229", "yyyymmdd", At(2024, 2, 29)},
    {"991231", "yymmdd", At(2099, 12, 31)},
    {"31/01/24", "dd/mm/yy", At(2024, 1, 31)},
    {"1/2/2024", "mm/dd/yyyy", At(2024, 1, 2)},
    {"202401", "yyyymm", At(2024, 1, 1)},
    {"2024-01", "yyyy-mm", At(2024, 1, 1)},
    {"20240131134559", "yyyymmddhh24miss", At(2024, 1, 31, 13, 45, 59)},
    // Time only: the date stays 1 January 1900.
    {"13:45:00", "hh24:mi:ss", At(1900, 1, 1, 13, 45, 0)},
    {"23:59:59:999", "hh24:mi:ss:fff", At(1900, 1, 1, 23, 59, 59, 999)},
    // 12-hour clock.
    {"31/01/2024 12:30:00 PM", "dd/mm/yyyy hh:mi:ss AM", At(2024, 1, 31, 12, 30, 0)},
    {"31/01/2024 12:30:00 AM", "dd/mm/yyyy hh:mi:ss AM", At(2024, 1, 31, 0, 30, 0)},
    {"31/01/2024 01:30:00 PM", "dd/mm/yyyy hh:mi:ss AM", At(2024, 1, 31, 13, 30, 0)},
    {"31/01/2024 11:30:00 AM", "dd/mm/yyyy hh:mi:ss AM", At(2024, 1, 31, 11, 30, 0)},
    {"01/31/24 11:59:59 pm", "mm/dd/yy hh:mi:ss AM", At(2024, 1, 31, 23, 59, 59)},
    {"01/31/24 01:30 PM", "mm/dd/yy hh:mi AM", At(2024, 1, 31, 13, 30, 0)},
    {"Jan 31 2024 1:45PM", "mon dd yyyy hh:miAM", At(2024, 1, 31, 13, 45, 0)},
    {"Jan 31 2024 12:05AM", "mon dd yyyy hh:miAM", At(2024, 1, 31, 0, 5, 0)},
    {"Jan 31 2024 1:45:00:123PM", "mon dd yyyy hh:mi:ss:fffAM", At(2024, 1, 31, 13, 45, 0, 123)},
    {"2024/01/31 PM 01:45:00", "yyyy/mm/dd AM hh:mi:ss", At(2024, 1, 31, 13, 45, 0)},
    {"12:00:00 PM", "hh24:mi:ss AM", At(1900, 1, 1, 12, 0, 0)},
    {"13:00:00 PM", "hh24:mi:ss AM", At(1900, 1, 1, 13, 0, 0)},
    // A 24-hour value whose day name holds "AM" keeps its hour.
    {"Sam, 31 Jan 2024 12:00:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", Zoned(At(2024, 1, 31, 12, 0, 0), 60)},
    // Month names: abbreviations and full names in any case.
    {"Jan 31, 2024", "mon dd, yyyy", At(2024, 1, 31)},
    {"31 MAR 2024", "dd mon yyyy", At(2024, 3, 31)},
    {"5 March 2024", "dd mon yyyy", At(2024, 3, 5)},
    {"Sept 5, 24", "mon dd, yy", At(2024, 9, 5)},
    {"31-Dec-99", "dd-mon-yy", At(2099, 12, 31)},
    // Zones: the time as written, the offset kept aside.
    {"2024-01-31T13:45:00.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ", Zoned(At(2024, 1, 31, 13, 45, 0, 123), 0)},
    {"2024-01-31 13:45:00.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
     Zoned(At(2024, 1, 31, 13, 45, 0, 123), 60)},
    {"2024-01-31T13:45:00-05:30", "yyyy-mm-ddThh24:mi:ssTZR", Zoned(At(2024, 1, 31, 13, 45, 0), -330)},
    {"2024-01-31 13:45:00+0100", "yyyy-mm-dd hh24:mi:ssTZR", Zoned(At(2024, 1, 31, 13, 45, 0), 60)},
    {"2024-01-31 13:45:00 02", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", TDateTime{}},  // no fraction: no match
    {"31/Jan/2024:13:45:00 -0800", "dd/mon/yyyy:hh24:mi:ss TZR", Zoned(At(2024, 1, 31, 13, 45, 0), -480)},
    {"Wed, 31 Jan 2024 13:45:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", Zoned(At(2024, 1, 31, 13, 45, 0), 60)},
    {"Wed Jan 31 2024 13:45:00 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR", Zoned(At(2024, 1, 31, 13, 45, 0), 60)},
    {"Wed Jan 31 13:45:00 +0100 2024", "dy mon dd hh24:mi:ss TZR yyyy", Zoned(At(2024, 1, 31, 13, 45, 0), 60)},
    {"2024-01-31 13:45:00 UTC", "yyyy-mm-dd hh24:mi:ss UTC", Zoned(At(2024, 1, 31, 13, 45, 0), 0)},
    {"2024:01:31 13:45:00+01:00", "yyyy:mm:dd hh24:mi:ssTZR", Zoned(At(2024, 1, 31, 13, 45, 0), 60)},
    // The value as detection sees it: trimmed, any case, out of quotes.
    {"  2024-01-31  ", "yyyy-mm-dd", At(2024, 1, 31)},
    {"\"2024-01-31\"", "yyyy-mm-dd", At(2024, 1, 31)},
    {"2024-01-31t13:45:00", "yyyy-mm-ddThh24:mi:ss", At(2024, 1, 31, 13, 45, 0)},
    // Spreadsheet serial numbers and ISODate(...).
    {"45322", "Excel Date", At(2024, 1, 31)},
    {"0.75", "Excel Time", At(1899, 12, 30, 18, 0, 0)},
    {"45321.25", "Excel DateTime", At(2024, 1, 30, 6, 0, 0)},
    {"ISODate(\"2024-01-31T13:45:00.123Z\")", "ISODate", Zoned(At(2024, 1, 31, 13, 45, 0, 123), 0)},
    {"ISODate('2024-01-31')", "ISODate", At(2024, 1, 31)},
    {"ISODate(\"garbage\")", "ISODate", TDateTime{}},
    // Values that do not fit their format give 1 January 1900.
    {"", "yyyy-mm-dd", TDateTime{}},
    {"abc", "yyyy-mm-dd", TDateTime{}},
    {"2024-01-31", "dd/mm/yyyy", TDateTime{}},
    {"2024-01-31 13:45:00", "yyyy-mm-dd", TDateTime{}},
};

TEST_F(DateFormatParserTest, ParseDateCases) {
  for (const TParseCase& c : kParseCases) {
    // Labels any failure inside the loop with its value and format.
    SCOPED_TRACE(std::string(c.Value) + " as " + c.Format);
    TDateTime parsed;
    // None of these may throw: a value that does not fit its format returns TDateTime{} instead,
    // unlike the impossible dates of the next test.
    ASSERT_NO_THROW(parsed = parser_.ParseDate(c.Value, c.Format));
    EXPECT_EQ(Text(parsed), Text(c.Expected));
  }
}

// These values fit the shape of their format but name a day, month or time that cannot exist, so
// ParseDate throws instead of returning TDateTime{}.
TEST_F(DateFormatParserTest, ParseDateRejectsImpossibleDatesAndTimes) {
  struct {
    const char* Value;
    const char* Format;
  } cases[] = {
      {"2024-02-30", "yyyy-mm-dd"},          {"2023-02-29", "yyyy-mm-dd"},
      {"2024-04-31", "yyyy-mm-dd"},          {"2024-00-10", "yyyy-mm-dd"},
      {"00/01/2024", "dd/mm/yyyy"},          {"2024-01-31 24:00:00", "yyyy-mm-dd hh24:mi:ss"},
      {"24:00:00", "hh24:mi:ss"},            {"31 Foo 2024", "dd mon yyyy"},
      {"2024-01-|5", "yyyy-mm-dd"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(parser_.ParseDate(c.Value, c.Format), Exception) << c.Value;
  }
  // 2024 is a leap year, so its 29 February parses where 2023's is rejected.
  EXPECT_NO_THROW(parser_.ParseDate("2024-02-29", "yyyy-mm-dd"));
}

TEST_F(DateFormatParserTest, ParseDateNeedsAFormatWithAnExpression) {
  // Pseudo formats, an empty or unknown name and an upper-case dialect spelling all lack an
  // expression in the plain parser.
  for (const char* format : {"Auto Detect", "Not A Date", "", "yyyy-dd", "YYYY-MM-DD"}) {
    try {
      parser_.ParseDate("2024-01-31", format);
      ADD_FAILURE() << "no error for " << format;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("regular expression is required"), std::string::npos) << e.what();
      // rfind with position 0 can only match at the start, so this checks that the message begins
      // with the method name.
      EXPECT_EQ(std::string(e.what()).rfind("TDateFormatParser.ParseDate", 0), 0u) << e.what();
    }
  }
}

TEST_F(DateFormatParserTest, ParseDateDetectsPerRecordWhenAsked) {
  // The request is recognised in any case, and a value that cannot be detected gives TDateTime{}.
  EXPECT_EQ(Text(parser_.ParseDate("31/01/2024", "detect per record")), Text(At(2024, 1, 31)));
  EXPECT_EQ(Text(parser_.ParseDate("2024-01-31 13:45", "Detect Per Record")), Text(At(2024, 1, 31, 13, 45)));
  EXPECT_EQ(Text(parser_.ParseDate("abc", "detect per record")), Text(TDateTime{}));
}

TEST(DateFormatParserLocale, MonthNamesOfTheUserLocale) {
  TLocaleOverride german(test::GermanLocale());
  TDateFormatParser parser;
  // Detection also recognises the German abbreviation as a month name.
  EXPECT_EQ(parser.Detector().Detect("31 Dez 2024"), "dd mon yyyy");
  EXPECT_EQ(Text(parser.ParseDate("31 Dez 2024", "dd mon yyyy")), Text(At(2024, 12, 31)));
  EXPECT_EQ(Text(parser.ParseDate("15 Mär 2024", "dd mon yyyy")), Text(At(2024, 3, 15)));
  EXPECT_EQ(Text(parser.ParseDate("1 März 2024", "dd mon yyyy")), Text(At(2024, 3, 1)));
  EXPECT_EQ(Text(parser.ParseDate("3 Okt 24", "dd mon yy")), Text(At(2024, 10, 3)));
  EXPECT_EQ(Text(parser.ParseDate("1-Mai-24", "dd-mon-yy")), Text(At(2024, 5, 1)));
  // English names are understood in every locale.
  EXPECT_EQ(Text(parser.ParseDate("3 Oct 2024", "dd mon yyyy")), Text(At(2024, 10, 3)));
}

TEST(DateFormatParserLocale, FrenchAbbreviationsWithFullStops) {
  TLocaleOverride french(test::FrenchLocale());
  TDateFormatParser parser;
  // A French abbreviation with its trailing full stop is matched as a whole, also before the day.
  EXPECT_EQ(Text(parser.ParseDate("5 févr. 2024", "dd mon yyyy")), Text(At(2024, 2, 5)));
  EXPECT_EQ(Text(parser.ParseDate("25 déc 2024", "dd mon yyyy")), Text(At(2024, 12, 25)));
  EXPECT_EQ(Text(parser.ParseDate("févr. 5, 2024", "mon dd, yyyy")), Text(At(2024, 2, 5)));
}

TEST(DateFormatParserLocale, LocalAmPmDesignators) {
  TLocaleOverride japanese(test::JapaneseLocale());
  TDateFormatParser parser;
  EXPECT_EQ(parser.Detector().Detect("2024/01/31 午後 01:45:00"), "yyyy/mm/dd AM hh:mi:ss");
  EXPECT_EQ(Text(parser.ParseDate("2024/01/31 午後 01:45:00", "yyyy/mm/dd AM hh:mi:ss")),
            Text(At(2024, 1, 31, 13, 45, 0)));
  // With the local designator for morning, 12 o'clock becomes hour 0, as with "AM".
  EXPECT_EQ(Text(parser.ParseDate("2024/01/31 午前 12:10:00", "yyyy/mm/dd AM hh:mi:ss")),
            Text(At(2024, 1, 31, 0, 10, 0)));
  EXPECT_EQ(Text(parser.ParseDate("31/01/2024 12:30:00 午後", "dd/mm/yyyy hh:mi:ss AM")),
            Text(At(2024, 1, 31, 12, 30, 0)));
}

// --- Detection through the parser ---------------------------------------------------------

TEST_F(DateFormatParserTest, DetectFormatFallsBackToTheDefault) {
  // The same default is returned by DetectFormat whenever detection fails.
  EXPECT_EQ(parser_.DefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser_.DetectFormat("31/01/2024"), "dd/mm/yyyy");
  EXPECT_EQ(parser_.DetectFormat("45321.25"), "Excel DateTime");
  EXPECT_EQ(parser_.DetectFormat("abc"), "yyyy-mm-dd hh24:mi:ss");
  // An empty value cannot be detected either, so it falls back to the default.
  EXPECT_EQ(parser_.DetectFormat(""), "yyyy-mm-dd hh24:mi:ss");
}

// The cases show the rules: the last non-empty value of the column decides, "Cannot Detect" means
// that value was unreadable, and "CANNOT DETECT" means there was no value to read. A first row too
// short for the column gives "CANNOT DETECT" even when a later row has a value, while a short
// later row is skipped.
TEST_F(DateFormatParserTest, DetectColumnFormatTakesTheLastNonEmptyValue) {
  struct {
    const char* Name;
    TSampleRows Rows;
    std::size_t Column;
    const char* Expected;
  } cases[] = {
      {"one format", {{"1", "2024-01-31"}, {"2", "2024-02-01"}}, 1, "yyyy-mm-dd"},
      {"last value decides", {{"2024-01-31"}, {"abc"}}, 0, "Cannot Detect"},
      {"mixed formats", {{"31/01/2024"}, {"2024-01-31 13:45:00"}}, 0, "yyyy-mm-dd hh24:mi:ss"},
      {"empty values skipped", {{"2024-01-31"}, {""}, {""}}, 0, "yyyy-mm-dd"},
      {"only empty values", {{""}, {""}}, 0, "CANNOT DETECT"},
      {"no rows", {}, 0, "CANNOT DETECT"},
      {"first row too short", {{"a"}, {"b", "2024-01-31"}}, 1, "CANNOT DETECT"},
      {"later short row skipped", {{"a", "13:45:00"}, {"b"}}, 1, "hh24:mi:ss"},
      {"numbers", {{"45321"}, {"45322"}}, 0, "Excel Date"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parser_.DetectColumnFormat(c.Rows, c.Column), c.Expected) << c.Name;
  }
}

// --- The conversion frame ---------------------------------------------------------

TEST_F(DateFormatParserTest, FormatNamesOfThePlainParser) {
  const std::vector<std::string>& names = parser_.FormatNames();
  ASSERT_EQ(names.size(), 89u);
  EXPECT_EQ(names.front(), "Auto Detect");
  EXPECT_EQ(names[1], "dd/mon/yyyy:hh24:mi:ss TZR");
  EXPECT_EQ(names.back(), "Excel DateTime");
  EXPECT_EQ(parser_.GenericFormatName("dd/mm/yyyy"), "dd/mm/yyyy");
  // A name the parser does not know is returned unchanged.
  EXPECT_EQ(parser_.GenericFormatName("unknown"), "unknown");
}

// Worked examples: 0.75 of a day is 18:00. "45322.5" read as Excel Date also yields 12:00 because
// of its point, while a whole number read as Excel DateTime yields only the date. "abc" reads as
// serial 0, and 0.999999999 rounds up to the next midnight.
TEST_F(DateFormatParserTest, ConvertDateTextOfSpreadsheetSerials) {
  struct {
    const char* Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"45322", "Excel Date", "2024-01-31"},
      {"0.75", "Excel Time", "18:00:00"},
      {"0.5", "Excel Time", "12:00:00"},
      {"45321.25", "Excel DateTime", "2024-01-30 06:00:00"},
      {"45322.5", "Excel Date", "2024-01-31 12:00:00"},  // a "." brings the time
      {"45322", "Excel DateTime", "2024-01-31"},
      {"abc", "Excel Date", "00:00:00"},                  // no number reads as 0
      {"1", "Excel Date", "1899-12-31"},
      {"0.999999999", "Excel Time", "00:00:00"},          // rounds to the next midnight
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parser_.ConvertDateText(c.Value, c.Format), c.Expected) << c.Value << " as " << c.Format;
  }
}

TEST_F(DateFormatParserTest, ConvertDateTextRejectsSerialsOutOfRange) {
  try {
    parser_.ConvertDateText("3000000", "Excel Date");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // The message quotes the value as given.
    EXPECT_STREQ(e.what(), "'3000000' is not a valid date and time");
  }
  EXPECT_THROW(parser_.ConvertDateText("-700000", "Excel Time"), Exception);
  // 2958465 is the largest serial accepted, and it is 31 December 9999.
  EXPECT_EQ(parser_.ConvertDateText("2958465", "Excel Date"), "9999-12-31");
}

TEST(DateFormatParserLocale, SerialsWithADecimalComma) {
  TLocaleOverride german(test::GermanLocale());
  TDateFormatParser parser;
  // Under the German locale the decimal comma is read as a fraction separator.
  EXPECT_EQ(parser.ConvertDateText("45321,25", "Excel DateTime"), "2024-01-30 06:00:00");
  // Detected serial numbers are written with a point: they read in every locale.
  EXPECT_EQ(parser.ConvertDateText("45321.25", "Excel DateTime"), "2024-01-30 06:00:00");
  // The comma works for Excel Time as well.
  EXPECT_EQ(parser.ConvertDateText("0,75", "Excel Time"), "18:00:00");
}

TEST_F(DateFormatParserTest, ThePlainParserLeavesOtherValuesAsTheyAre) {
  // An empty value stays empty even for a serial format.
  EXPECT_EQ(parser_.ConvertDateText("", "Excel Date"), "");
  EXPECT_EQ(parser_.ConvertDateText("31/01/2024", "dd/mm/yyyy"), "31/01/2024");
  // The value is returned untrimmed when the plain parser has nothing to convert.
  EXPECT_EQ(parser_.ConvertDateText(" 2024-01-31 ", "detect per record"), " 2024-01-31 ");
  // Detection finds Excel Date, which the plain parser converts itself.
  EXPECT_EQ(parser_.ConvertDateText("45322", "detect per record"), "2024-01-31");
  EXPECT_EQ(parser_.ConvertDateText("abc", "Auto Detect"), "abc");
  EXPECT_EQ(parser_.FunctionFormat("yyyy-mm-dd", ftDateTime), "yyyy-mm-dd");
}

TEST_F(DateFormatParserTest, TheFactoryGivesAPlainParser) {
  std::unique_ptr<TDateFormatParser> parser = CreateDateFormatParser();
  ASSERT_NE(parser, nullptr);
  // The name the class registry files it under.
  EXPECT_EQ(TRttiUtil::QualifiedNameOf(parser->ClassName()), "UDateFormatParser.TDateFormatParser");
  EXPECT_EQ(parser->FormatName("yyyy-mm-dd"), "yyyy-mm-dd");
  // The factory parser converts serials like any plain parser.
  EXPECT_EQ(parser->ConvertDateText("45322", "Excel Date"), "2024-01-31");
}

// --- Serial numbers ---------------------------------------------------------------

TEST(DateTimeSerial, ConvertsBothWays) {
  // Serial 0 is 30 December 1899, and serial 60 is 28 February 1900 because no 29 February 1900 is
  // counted. For -1.25 the whole part counts one day back to 29 December, and the quarter day is
  // added as 06:00.
  struct {
    double Serial;
    TDateTime Expected;
  } cases[] = {
      {0, At(1899, 12, 30)},
      {1, At(1899, 12, 31)},
      {45322, At(2024, 1, 31)},
      {45322.75, At(2024, 1, 31, 18, 0, 0)},
      {60, At(1900, 2, 28)},
      {-1.25, At(1899, 12, 29, 6, 0, 0)},
      {2958465.5, At(9999, 12, 31, 12, 0, 0)},
      {-693593, At(1, 1, 1)},
  };
  for (const auto& c : cases) {
    TDateTime t;
    ASSERT_TRUE(SerialToDateTime(c.Serial, t)) << c.Serial;
    EXPECT_EQ(Text(t), Text(c.Expected)) << c.Serial;
    // Converting back must give the same serial within 1e-9 of a day.
    EXPECT_NEAR(DateTimeToSerial(t), c.Serial, 1e-9) << c.Serial;
  }
  TDateTime t;
  // One day past the last accepted serial is refused.
  EXPECT_FALSE(SerialToDateTime(2958466, t));
  // One day before 1 January of year 1 is refused.
  EXPECT_FALSE(SerialToDateTime(-693594, t));
  EXPECT_FALSE(SerialToDateTime(std::nan(""), t));
  // Infinity is refused like NaN.
  EXPECT_FALSE(SerialToDateTime(HUGE_VAL, t));
  EXPECT_FALSE(SerialToDateTime(2958465.9999999999, t));  // rounds past 31 December 9999
}

TEST(DateTimeSerial, CalendarRules) {
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 does.
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_FALSE(IsValidDate(2024, 13, 1));
  // Year 0 is outside the accepted range.
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_TRUE(IsValidTime(23, 59, 59, 999));
  EXPECT_FALSE(IsValidTime(24, 0, 0, 0));
  std::string out;
  // The year is padded to four digits, so year 7 prints as "0007".
  AppendDateText(out, At(7, 3, 9));
  out += ' ';
  // Appends to the same string, so date and time end up on one line.
  AppendTimeText(out, At(7, 3, 9, 1, 2, 3));
  EXPECT_EQ(out, "0007-03-09 01:02:03");
}

}  // namespace
}  // namespace qb
