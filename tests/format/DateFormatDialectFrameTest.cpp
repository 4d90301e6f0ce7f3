/*
 * Exercises the conversion frame of TDateFormatParser through a dialect subclass that spells
 * formats in upper case, converts two formats itself and runs whatever preparation steps it is
 * given. ConvertDateText resolves the given spelling to its generic name. It calls ConvertValue
 * only when that name is in the convertible list, and it calls FinishValue for every non-empty
 * value, so the recorded Calls show both the resolution and the order of hooks. The step table
 * shows that each preparation helper leaves alone values whose format lacks the part it cuts or
 * translates. The last test drives TFileDateFormatMatcher through a callback whose parser can
 * change between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/DateFormatMatcher.h"
#include "format/DateFormatParser.h"
#include "platform/Locale.h"
#include "tests/format/FormatTestLocales.h"

namespace qb {
namespace {

// A dialect as a database kind writes one: it spells formats in upper case,
// converts two formats itself (writing yyyy-mm-dd from the matched parts) and
// finishes every value with the preparation steps it is given.
class TTestDateFormatParser : public TDateFormatParser {
public:
  // Names are matched exactly, and an unknown name selects nothing; the helpers run in list order,
  // so "isodate" must come before "zone" for the zone of an unwrapped value to be found.
  std::vector<std::string> Steps;  // run by FinishValue, in order
  // Entries carry the generic format, not the dialect spelling: a value given as "DD/MM/YYYY" is
  // recorded as "dd/mm/yyyy", and "EXCEL DATE" as "Excel Date".
  std::vector<std::string> Calls;  // ConvertValue / FinishValue, with the resolved format
  // Lets tests prove the convertible list is built exactly once however many names, detections and
  // conversions come before.
  int InitCount = 0;

  void InitConvertibleFormats() override {
    ++InitCount;
    // Entries are generic lower-case names, because the frame compares them with the resolved
    // generic format rather than with the dialect spelling.
    ConvertibleFormats() = {"dd/mm/yyyy", "mon dd, yyyy"};
  }

  // When MatchParts finds no parts the value is left untouched for FinishValue. A month given by
  // name is turned into its number without zero padding, so "Mar 5, 2024" becomes "2024-3-5",
  // while matched digits keep their own width.
  void ConvertValue() override {
    Calls.push_back("ConvertValue " + Format());
    TDateParts parts;
    if (!MatchParts(Value(), Format(), parts)) return;
    std::string month(parts.Month);
    if (parts.MonthIsName) month = std::to_string(Translator().MonthNumber(parts.Month));
    Value() = std::string(parts.Year) + "-" + month + "-" + std::string(parts.Day);
  }

  // Runs after ConvertValue, and also alone for formats that are not convertible, so every step
  // sees the value as converted so far.
  void FinishValue() override {
    Calls.push_back("FinishValue " + Format());
    for (const std::string& step : Steps) {
      if (step == "fraction") CutFraction();
      if (step == "zone") CutZone();
      if (step == "isodate") UnwrapIsoDate();
      if (step == "t") TToSpace();
      if (step == "z") CutZ();
      if (step == "dayname") CutDayName();
      if (step == "ampm") LocalAmPmToEnglish();
      if (step == "months") LocalMonthsToEnglish();
      if (step == "numbers") MonthNamesToNumbers();
      if (step == "trim") TrimValue();
    }
  }

  // Upper-cases byte by byte; the unsigned char cast keeps std::toupper defined for bytes above
  // 127. For example, "Excel Date" becomes "EXCEL DATE".
  std::string FormatName(std::string_view genericName) override {
    std::string name(genericName);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  // Wrapping the result in F(...) makes it visible that the frame passes the ISO expansion of the
  // format, e.g. "ISODate" arrives as "YYYY-MM-DDTHH24:MI:SS.FFFTZR".
  std::string FunctionFormat(std::string_view format, TFieldType) override { return "F(" + IsoFormat(format) + ")"; }

  // The format exactly as passed to ConvertDateText, before it is resolved to a generic name.
  const std::string& Given() const { return GivenFormat(); }
};

class DateFormatDialectFrame : public ::testing::Test {
protected:
  // Declared before the parser so the English locale is in force when the parser is constructed.
  TLocaleOverride locale_{test::EnglishLocale()};
  TTestDateFormatParser parser_;
};

TEST_F(DateFormatDialectFrame, NamesGoThroughTheDialect) {
  const std::vector<std::string>& names = parser_.FormatNames();
  // The list has the same size as the plain parser's, and "Auto Detect" at the front keeps its
  // spelling instead of being upper-cased.
  ASSERT_EQ(names.size(), 89u);
  EXPECT_EQ(names[0], "Auto Detect");
  EXPECT_EQ(names[3], "MM/DD/YYYY");
  EXPECT_EQ(parser_.DefaultFormat(), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(parser_.DetectFormat("31/01/2024"), "DD/MM/YYYY");
  // A value that cannot be detected falls back to the default format, also in the dialect's
  // spelling.
  EXPECT_EQ(parser_.DetectFormat("nothing"), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(parser_.GenericFormatName("DD/MM/YYYY"), "dd/mm/yyyy");
  // Both the dialect spelling and the generic spelling read back as the generic name.
  EXPECT_EQ(parser_.GenericFormatName("dd/mm/yyyy"), "dd/mm/yyyy");
  EXPECT_EQ(parser_.GenericFormatName("YYYY-MM-DDTHH24:MI:SS.FFF"), "yyyy-mm-ddThh24:mi:ss.fff");
  EXPECT_EQ(parser_.FunctionFormat("ISODate", ftDateTime), "F(YYYY-MM-DDTHH24:MI:SS.FFFTZR)");
  EXPECT_EQ(parser_.FunctionFormat("dd/mm/yyyy", ftDateTime), "F(DD/MM/YYYY)");
  EXPECT_EQ(parser_.InitCount, 1);
}

TEST_F(DateFormatDialectFrame, ConvertibleFormatsAreConvertedAndEveryValueFinished) {
  // Traced: "DD/MM/YYYY" resolves to "dd/mm/yyyy", which is convertible, so ConvertValue rebuilds
  // the value as year-month-day and FinishValue then runs with no steps.
  EXPECT_EQ(parser_.ConvertDateText("31/01/2024", "DD/MM/YYYY"), "2024-01-31");
  EXPECT_EQ(parser_.Given(), "DD/MM/YYYY");
  EXPECT_EQ(parser_.ConvertDateText("Mar 5, 2024", "mon dd, yyyy"), "2024-3-5");
  // "yyyy-mm-dd" is not in the convertible list, so only FinishValue is called.
  EXPECT_EQ(parser_.ConvertDateText("2024-01-31", "YYYY-MM-DD"), "2024-01-31");   // not convertible
  // The frame turns the serial into a date without calling ConvertValue, but it still hands the
  // result to FinishValue.
  EXPECT_EQ(parser_.ConvertDateText("45322", "EXCEL DATE"), "2024-01-31");        // the frame's own
  // Detection reads "1/2/2024" as mm/dd/yyyy, which is not convertible. "13/02/2024" can only be
  // dd/mm/yyyy because 13 is no month, so it is converted.
  EXPECT_EQ(parser_.ConvertDateText("1/2/2024", "detect per record"), "1/2/2024");  // mm/dd/yyyy
  EXPECT_EQ(parser_.ConvertDateText("13/02/2024", "detect per record"), "2024-02-13");
  // An empty value produces no hook calls at all, which is why the expected list has no entry for
  // it.
  EXPECT_EQ(parser_.ConvertDateText("", "DD/MM/YYYY"), "");
  const std::vector<std::string> expected = {
      "ConvertValue dd/mm/yyyy",  "FinishValue dd/mm/yyyy",   "ConvertValue mon dd, yyyy",
      "FinishValue mon dd, yyyy", "FinishValue yyyy-mm-dd",   "FinishValue Excel Date",
      "FinishValue mm/dd/yyyy",   "ConvertValue dd/mm/yyyy",  "FinishValue dd/mm/yyyy",
  };
  EXPECT_EQ(parser_.Calls, expected);
  EXPECT_EQ(parser_.InitCount, 1);
}

TEST_F(DateFormatDialectFrame, ParseDateAcceptsDialectNames) {
  // ParseDate resolves the upper-case dialect spelling to its generic expression before matching.
  TDateTime t = parser_.ParseDate("31/01/2024", "DD/MM/YYYY");
  EXPECT_EQ(t.Year, 2024);
  EXPECT_EQ(t.Month, 1);
  EXPECT_EQ(t.Day, 31);
}

struct TStepCase {
  const char* Name;
  std::vector<std::string> Steps;
  const char* Format;
  const char* Value;
  const char* Expected;
};

// Each case runs its steps on a value of the given generic format; the cases named "of a format
// without one" or "stays" check that a step does nothing when the format lacks its part, e.g. "T"
// or "Z" inside a month name.
const TStepCase kStepCases[] = {
    {"fraction point", {"fraction"}, "yyyy-mm-dd hh24:mi:ss.fff", "2024-01-31 13:45:00.123", "2024-01-31 13:45:00"},
    {"fraction colon before AM", {"fraction"}, "mon dd yyyy hh:mi:ss:fffAM", "Jan 31 2024 1:45:00:123PM",
     "Jan 31 2024 1:45:00PM"},
    {"fraction of a format without one", {"fraction"}, "yyyy-mm-dd hh24:mi:ss", "2024-01-31 13:45:00",
     "2024-01-31 13:45:00"},
    {"zone with fraction", {"zone", "trim"}, "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
     "2024-01-31 13:45:00.1234567 +01:00", "2024-01-31 13:45:00.1234567"},
    {"zone after GMT", {"zone", "trim"}, "dy mon dd yyyy hh24:mi:ss GMTTZR", "Wed Jan 31 2024 13:45:00 GMT+0100",
     "Wed Jan 31 2024 13:45:00"},
    {"zone with a minus sign", {"zone"}, "yyyy:mm:dd hh24:mi:ssTZR", "2024:01:31 13:45:00-0130", "2024:01:31 13:45:00"},
    {"zone of a format without one", {"zone"}, "yyyy-mm-dd hh24:mi:ss", "2024-01-31 13:45:00",
     "2024-01-31 13:45:00"},
    {"isodate", {"isodate"}, "ISODate", "ISODate(\"2024-01-31T13:45:00Z\")", "2024-01-31T13:45:00Z"},
    {"isodate single quotes", {"isodate"}, "ISODate", "ISODate('2024-01-31')", "2024-01-31"},
    {"isodate of another format", {"isodate"}, "yyyy-mm-dd", "ISODate(\"2024-01-31\")", "ISODate(\"2024-01-31\")"},
    {"isodate zone", {"isodate", "zone"}, "ISODate", "ISODate(\"2024-01-31T13:45:00.5+01:00\")",
     "2024-01-31T13:45:00.5"},
    {"isodate without zone keeps its time", {"isodate", "zone"}, "ISODate", "ISODate(\"2024-01-31T13:45:00\")",
     "2024-01-31T13:45:00"},
    {"isodate date keeps its day", {"isodate", "zone"}, "ISODate", "ISODate(\"2024-01-31\")", "2024-01-31"},
    {"isodate without fraction keeps its seconds", {"isodate", "z", "fraction"}, "ISODate",
     "ISODate(\"2024-01-31T13:45:59Z\")", "2024-01-31T13:45:59"},
    {"isodate fraction", {"isodate", "z", "fraction", "t"}, "ISODate", "ISODate(\"2024-01-31T13:45:59.123Z\")",
     "2024-01-31 13:45:59"},
    {"T to space", {"t"}, "yyyy-mm-ddThh24:mi:ss", "2024-01-31T13:45:00", "2024-01-31 13:45:00"},
    {"T of a name stays", {"t"}, "dd mon yyyy", "31 OCT 2024", "31 OCT 2024"},
    {"Z cut", {"z"}, "yyyy-mm-ddThh24:mi:ssZ", "2024-01-31T13:45:00Z", "2024-01-31T13:45:00"},
    {"Z of a name stays", {"z"}, "dd mon yyyy", "31 DEZ", "31 DEZ"},
    {"day name with comma", {"dayname"}, "dy, dd mon yyyy", "Wed, 31 Jan 2024", "31 Jan 2024"},
    {"day name with space", {"dayname"}, "dy mon dd yyyy hh24:mi:ss GMTTZR", "Wed Jan 31 2024 13:45:00 GMT+0100",
     "Jan 31 2024 13:45:00 GMT+0100"},
    {"day name of a format without one", {"dayname"}, "dd mon yyyy", "31 Jan 2024", "31 Jan 2024"},
    {"month names to numbers", {"numbers"}, "dd mon yyyy", "31 Jan 2024", "31 1 2024"},
    {"month names of a format without one", {"numbers"}, "yyyy-mm-dd", "2024-01-31", "2024-01-31"},
    {"trim", {"trim"}, "yyyy-mm-dd", "  2024-01-31 ", "2024-01-31"},
};

TEST_F(DateFormatDialectFrame, PreparationSteps) {
  for (const TStepCase& c : kStepCases) {
    // A fresh parser for each case, so neither Steps nor any cached state carries over from the
    // previous case.
    TTestDateFormatParser parser;
    parser.Steps = c.Steps;
    EXPECT_EQ(parser.ConvertDateText(c.Value, c.Format), c.Expected) << c.Name;
  }
}

TEST(DateFormatDialectFrameLocale, LocalNamesBecomeEnglishOnlyForFormatsThatHaveThem) {
  // Japanese designators only exist under this locale, so the parser is built after the override.
  TLocaleOverride japanese(test::JapaneseLocale());
  TTestDateFormatParser parser;
  parser.Steps = {"ampm"};
  // The designator is replaced in place by its English counterpart; the rest of the value keeps
  // its layout.
  EXPECT_EQ(parser.ConvertDateText("2024/01/31 午後 01:45:00", "yyyy/mm/dd AM hh:mi:ss"), "2024/01/31 PM 01:45:00");
  EXPECT_EQ(parser.ConvertDateText("2024/01/31 午前 01:45:00", "yyyy/mm/dd AM hh:mi:ss"), "2024/01/31 AM 01:45:00");
  // The format has no AM part, so the local designator is left as it is.
  EXPECT_EQ(parser.ConvertDateText("午後", "yyyy-mm-dd"), "午後");
  // After the caches are cleared the designator is still translated, here where it ends the value.
  parser.ClearLocalNameCaches();
  EXPECT_EQ(parser.ConvertDateText("01/31/24 01:45 午後", "mm/dd/yy hh:mi AM"), "01/31/24 01:45 PM");
}

TEST(DateFormatDialectFrameLocale, LocalMonthsBecomeEnglishThenNumbers) {
  TLocaleOverride german(test::GermanLocale());
  TTestDateFormatParser parser;
  parser.Steps = {"months"};
  // Local month names become English and lower case; the upper-case spelling of the same format
  // gives the same result.
  EXPECT_EQ(parser.ConvertDateText("31 Dez 2024", "dd mon yyyy"), "31 dec 2024");
  EXPECT_EQ(parser.ConvertDateText("31 Dez 2024", "DD MON YYYY"), "31 dec 2024");
  EXPECT_EQ(parser.ConvertDateText("Dez", "yyyy-mm-dd"), "Dez");
  parser.Steps = {"numbers"};
  // "numbers" alone turns the local name straight into its month number: "Okt" becomes 10.
  EXPECT_EQ(parser.ConvertDateText("3 Okt 2024", "dd mon yyyy"), "3 10 2024");
}

// --- The matcher of file destinations ------------------------------------------------

TEST(FileDateFormatMatcher, NamesDateColumnsAndDropsTheOthers) {
  TLocaleOverride english(test::EnglishLocale());
  TTestDateFormatParser dialect;
  TDateFormatParser plain;
  TDateFormatParser* current = &dialect;
  // The callback is asked for the parser on each call, which is why changing current below takes
  // effect without rebuilding the matcher.
  TFileDateFormatMatcher matcher([&] { return current; });
  const TSampleRows rows = {
      {"2024-01-31", "abc", "45321", "202401", "31/01/2024 13:45", ""},
      {"2024-02-01", "def", "45322", "202402", "01/02/2024 13:45", ""},
  };
  EXPECT_TRUE(matcher.Enabled());
  // Every column counts as a date column, whatever its name.
  EXPECT_TRUE(matcher.IsDateColumn("anything"));
  EXPECT_EQ(matcher.Parser(), &dialect);
  // The detected format is returned in the spelling of the current parser.
  EXPECT_EQ(matcher.DetectColumn(0, rows), "YYYY-MM-DD");
  EXPECT_EQ(matcher.DetectColumn(1, rows), "");  // Cannot Detect
  EXPECT_EQ(matcher.DetectColumn(2, rows), "");  // Excel Date
  EXPECT_EQ(matcher.DetectColumn(3, rows), "");  // yyyymm
  // Both rows read as dd/mm/yyyy with hours and minutes, so the dialect spelling of that format is
  // returned.
  EXPECT_EQ(matcher.DetectColumn(4, rows), "DD/MM/YYYY HH24:MI");
  EXPECT_EQ(matcher.DetectColumn(5, rows), "");  // empty
  // A column index past the end of the rows gives an empty name instead of failing.
  EXPECT_EQ(matcher.DetectColumn(9, rows), "");  // no such column
  // The structure replaces its parser when its kind changes.
  current = &plain;
  // The plain parser spells the same detected format in lower case.
  EXPECT_EQ(matcher.DetectColumn(0, rows), "yyyy-mm-dd");
  current = nullptr;
  EXPECT_EQ(matcher.Parser(), nullptr);
  // With no parser there is nothing to detect with, so the result is empty.
  EXPECT_EQ(matcher.DetectColumn(0, rows), "");
}

}  // namespace
}  // namespace qb
