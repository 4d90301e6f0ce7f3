/*
 * Tests the table of named date formats and the detector that picks, for a text value, the first
 * table entry whose regular expression matches it. kDetectCases pins the table's order and gives
 * each entry one matching value and one near miss. Further tests cover the order between
 * overlapping entries, trimming, upper-casing and quote stripping, and values no entry takes. The
 * last tests cover the exact patterns of some entries, the building blocks the patterns are made
 * of, and DequoteText.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "format/DateFormatDetector.h"

namespace qb {
namespace {

// Detect must return Format for Match, and neither Detect nor Format's own expression may take
// NearMiss.
struct TDetectCase {
  const char* Format;
  const char* Match;     // detected as Format (the first entry it matches)
  const char* NearMiss;  // a slightly different text that is not Format
};

// One row per entry of the detection table, in table order.
const TDetectCase kDetectCases[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "31/Jan/2024:13:45:00 +0100", "31/Jan/2024 13:45:00 +0100"},
    {"mon dd yyyy hh:miAM", "Jan 31 2024 1:45PM", "Jan 31 2024 1:45 PM"},
    {"mm/dd/yyyy", "01/31/2024", "01/31/24"},
    {"yyyy.mm.dd", "2024.01.31", "2024.13.01"},
    {"dd/mm/yyyy", "13/02/2024", "32/01/2024"},
    {"dd.mm.yyyy", "31.01.2024", "31.13.2024"},
    {"dd-mm-yyyy", "31-01-2024", "31-01-24"},
    {"dd mon yyyy", "31 Jan 2024", "31 Jan 2024 13:45"},
    {"mon dd, yyyy", "Jan 31, 2024", "Jan 31 2024"},
    {"hh24:mi:ss", "13:45:00", "13:45:60"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Jan 31 2024 1:45:00:123PM", "Jan 31 2024 1:45:00:12PM"},
    {"mm-dd-yyyy", "01-31-2024", "13-01-2024"},
    {"yyyy/mm/dd", "2024/01/31", "2024/01/32"},
    {"yyyymmdd", "20240131", "21240131"},
    {"yyyymmddhh24miss", "20240131134500", "20240131254500"},
    {"dd mon yyyy hh24:mi:ss:fff", "31 Jan 2024 13:45:00:123", "31 Jan 2024 13:45:00.123"},
    {"hh24:mi:ss:fff", "13:45:00:123", "13:45:00:1234"},
    {"hh24:mi:ss AM", "01:45:00 PM", "01:45:00PM"},
    {"yyyy-mm-dd hh24:mi:ss", "2024-01-31 13:45:00", "2024-01-31 25:45:00"},
    {"yyyy-mm-dd hh24:mi", "2024-01-31 13:45", "2024-01-31 13"},
    {"yyyymmdd hh24:mi:ss", "20240131 13:45:00", "20241331 13:45:00"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2024-01-31 13:45:00.1", "2024-01-31 13:45:00.1234"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2024-01-31 13:45:00.12", "2024-01-31 13:45:00.12Z"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2024-01-31 13:45:00.123", "2024-01-31T13:45:00.123"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2024-01-31T13:45:00.123", "2024-01-31T13:45:00.12"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2024.01.31 13:45:00.123", "2024.01.31 13:45:00.12"},
    {"yyyy mm dd hh24:mi:ss", "2024 01 31 13:45:00", "2024 01 31 13:45"},
    {"mm/dd/yy", "01/31/24", "13/31/24"},
    {"yy.mm.dd", "24.01.31", "24.01.32"},
    {"dd/mm/yy", "13/02/24", "32/01/24"},
    {"dd.mm.yy", "31.01.99", "32.01.24"},
    {"dd-mm-yy", "31-01-24", "31-13-24"},
    {"dd mon yy", "31 Jan 24", "31 Jan 2024"},
    {"mon dd, yy", "Jan 31, 24", "Jan 31, 2024"},
    {"mm-dd-yy", "01-31-24", "13-01-24"},
    {"yy/mm/dd", "99/01/31", "24/13/01"},
    {"yymmdd", "240131", "241331"},
    {"yyyymm", "202401", "202413"},
    {"yyyy-mm", "2024-01", "2024-1"},
    {"mm/dd/yy hh:mi:ss AM", "01/31/24 01:45:00 PM", "01/31/24 01:45 PM"},
    {"yyyy-mm-dd", "2024-01-31", "2024-1-32"},
    {"dd/mm/yyyy hh24:mi:ss", "31/01/2024 13:45:00", "31/01/2024 13:45"},
    {"mm.dd.yyyy hh24.mi.ss", "01.31.2024 13.45.00", "01.31.2024 13:45:00"},
    {"yyyy/mm/dd hh24:mi", "2024/01/31 13:45", "2024/01/31 13:45:00"},
    {"dd/mm/yyyy hh24:mi", "31/01/2024 13:45", "31/01/2024 13.45"},
    {"dd-mon-yy", "31-Jan-24", "31-Jan-2024"},
    {"yyyy/mm/dd AM hh:mi:ss", "2024/01/31 PM 01:45:00", "2024/01/31 01:45:00 PM"},
    {"yyyy-mm-dd AM hh:mi:ss", "2024-01-31 PM 01:45:00", "2024-01-31 PM 01:45"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2024-01-31-13.45.00.123456", "2024-01-31-13.45.00.123"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2024-01-31 13:45:00.123456", "2024-01-31 13:45:00.12345"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2024-01-31 13:45:00.1234567", "2024-01-31 13:45:00.12345678"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2024-01-31 13:45:00.123456789", "2024-01-31 13:45:00.1234567890"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2024-01-31 13:45:00.1234567 +01:00",
     "2024-01-31 13:45:00.123456 +01:00"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2024-01-31 13:45:00.123456+01:00", "2024-01-31 13:45:00.123456 +01:00"},
    {"dy, dd mon yyyy", "Wed, 31 Jan 2024", "Wednesday, 31 Jan 2024"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Wed, 31 Jan 2024 13:45:00 +0100", "Wed, 31 Jan 2024 13:45:00"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Wed Jan 31 2024 13:45:00 GMT+0100", "Wed Jan 31 2024 13:45:00 CET+0100"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Wed Jan 31 13:45:00 +0100 2024", "Wed Jan 31 13:45:00 CET 2024"},
    {"ISODate", "ISODate(\"2024-01-31T13:45:00Z\")", "new ISODate(\"2024-01-31T13:45:00Z\")"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2024-01-31 13:45:00+01:00", "2024-01-31 13:45:00+25:00"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2024-01-31 13:45:00Z", "2024-01-31 13:45Z"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2024-01-31T13:45:00Z", "2024-01-31T13:45Z"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2024-01-31T13:45:00.123Z", "2024-01-31T13:45:00.12Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2024-01-31T13:45:00.123456Z", "2024-01-31T13:45:00.1234567Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2024-01-31T13:45:00.123456", "2024-01-31T13:45:00.1234"},
    {"yyyy-mm-ddThh24:mi:ss", "2024-01-31T13:45:00", "2024-01-31T13:45"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2024-01-31T13:45:00+01:00", "2024-01-31T13:45+01:00"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2024-01-31T13:45:00.123+01:00", "2024-01-31T13:45:00.12+01:00"},
    {"dd.mm.yyyy.", "31.01.2024.", "31.01.2024.."},
    {"dd.mm.yyyy. hh24:mi:ss", "31.01.2024. 13:45:00", "31.01.2024. 13:45"},
    {"dd.mm.yyyy hh24:mi:ss", "31.01.2024 13:45:00", "31.01.2024 13:45"},
    {"yyyy/mm/dd hh24:mi:ss", "2024/01/31 13:45:00", "2024/01/31 13:45:00.123"},
    {"mm/dd/yy hh24:mi:ss", "01/31/24 13:45:00", "01/31/2024 13:45:00"},
    {"dd-mm-yy hh24:mi", "31-01-24 13:45", "31-01-24 13:45:00"},
    {"mm/dd/yyyy hh:mi:ss AM", "01/31/2024 01:45:00 PM", "31/01/2024 01:45:00 PM"},
    {"dd/mm/yyyy hh:mi:ss AM", "31/01/2024 01:45:00 PM", "31/01/2024 01:45 PM"},
    {"mm/dd/yy hh:mi AM", "01/31/24 01:45 PM", "01/31/24 01:45:00 PM"},
    {"dd/mm/yyyy hh24.mi", "31/01/2024 13.45", "31/01/2024 13.45.00"},
    {"yyyy_mm_dd_hh24:mi:ss", "2024_01_31_13:45:00", "2024_01_31_13_45_00"},
    {"yyyy_mm_dd hh24:mi:ss", "2024_01_31 13:45:00", "2024_01_31 13:45"},
    {"yyyy_mm_dd hh24_mi_ss", "2024_01_31 13_45_00", "2024_01_31 13_45"},
    {"yyyy:mm:dd", "2024:01:31", "2024:01:32"},
    {"yyyy:mm:dd hh24:mi:ss", "2024:01:31 13:45:00", "2024:01:31 13:45"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2024:01:31 13:45:00+01:00", "2024:01:31 13:45+01:00"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2024-01-31 13:45:00 UTC", "2024-01-31 13:45:00 UT"},
    {"Excel Time", "0.5", "1.5"},
    {"Excel Date", "45321", "453210"},
    {"Excel DateTime", "45321.25", "453210.25"},
};

// The table and the cases must have the same length and order. Index must equal each entry's
// position, and FindDateFormat must return the very entry inside the table, not a copy.
TEST(DateFormatTable, HoldsTheEightyEightFormatsInOrder) {
  const auto& table = DateFormatTable();
  ASSERT_EQ(table.size(), std::size(kDetectCases));
  std::set<std::string> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].Name, kDetectCases[i].Format) << "entry " << i + 1;
    EXPECT_EQ(table[i].Index, static_cast<int>(i));
    EXPECT_EQ(FindDateFormat(table[i].Name), &table[i]);
    names.insert(table[i].Name);
  }
  // Names must be unique, or FindDateFormat could return only one of two entries that share a
  // name.
  EXPECT_EQ(names.size(), table.size()) << "format names must be unique";
  // No entry is named "Auto Detect", and lookup by name is exact in case, so "YYYY-MM-DD" finds
  // nothing although "yyyy-mm-dd" exists.
  EXPECT_EQ(FindDateFormat("Auto Detect"), nullptr);
  EXPECT_EQ(FindDateFormat("YYYY-MM-DD"), nullptr);
}

TEST(DateFormatDetector, EveryFormatDetectsItsValueAndNotItsNearMiss) {
  TDateFormatDetector detector;
  for (const TDetectCase& c : kDetectCases) {
    // Match must give its own format, which also shows that no earlier entry takes it.
    EXPECT_EQ(detector.Detect(c.Match), c.Format) << "value " << c.Match;
    EXPECT_NE(detector.Detect(c.NearMiss), c.Format) << "near miss " << c.NearMiss;
    const TDateFormatEntry* entry = FindDateFormat(c.Format);
    ASSERT_NE(entry, nullptr);
    TRegexMatch m;
    // The near miss is rejected by the format's own expression, not only
    // shadowed by an earlier entry.
    std::string nearUpper = c.NearMiss;
    // The near miss is upper-cased before matching, as Detect does with every value, because the
    // expressions hold upper-case literals such as ISODATE, UTC and GMT.
    for (char& ch : nearUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_FALSE(entry->Expression.Match(nearUpper, m)) << c.Format << " took " << c.NearMiss;
  }
}

// Value is a text that both Earlier and Later match.
struct TOrderCase {
  const char* Value;
  const char* Earlier;
  const char* Later;
};

// Values that two entries match: the earlier entry wins.
const TOrderCase kOrderCases[] = {
    {"01/02/2024", "mm/dd/yyyy", "dd/mm/yyyy"},
    {"01-02-2024", "dd-mm-yyyy", "mm-dd-yyyy"},
    {"01/02/24", "mm/dd/yy", "dd/mm/yy"},
    {"01.02.24", "yy.mm.dd", "dd.mm.yy"},
    {"24/01/31", "dd/mm/yy", "yy/mm/dd"},
    {"01/02/2024 01:45:00 PM", "mm/dd/yyyy hh:mi:ss AM", "dd/mm/yyyy hh:mi:ss AM"},
    {"2024-01-31 13:45:00.123", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy.mm.dd hh24:mi:ss.fff"},
};

// Both expressions must match the value, so the result shows that order decides, not a failed
// match. For "01/02/2024", mm/dd/yyyy comes first, so the value is read month first.
TEST(DateFormatDetector, TheEarlierEntryWinsWhenTwoMatch) {
  TDateFormatDetector detector;
  TRegexMatch m;
  for (const TOrderCase& c : kOrderCases) {
    const TDateFormatEntry* earlier = FindDateFormat(c.Earlier);
    const TDateFormatEntry* later = FindDateFormat(c.Later);
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(earlier->Expression.Match(c.Value, m)) << c.Earlier;
    EXPECT_TRUE(later->Expression.Match(c.Value, m)) << c.Later;
    EXPECT_LT(earlier->Index, later->Index);
    EXPECT_EQ(detector.Detect(c.Value), c.Earlier) << c.Value;
  }
}

TEST(DateFormatDetector, TrimsUpperCasesAndTakesValuesOutOfQuotes) {
  TDateFormatDetector detector;
  // Spaces around the value are dropped before matching.
  EXPECT_EQ(detector.Detect("  2024-01-31  "), "yyyy-mm-dd");
  EXPECT_EQ(detector.Detect("\"2024-01-31\""), "yyyy-mm-dd");
  EXPECT_EQ(detector.Detect("'2024-01-31 13:45:00'"), "yyyy-mm-dd hh24:mi:ss");
  // The double quotes are removed first, then the single quotes inside them, so the bare value
  // reaches the expressions.
  EXPECT_EQ(detector.Detect("\"'31/01/2024'\""), "dd/mm/yyyy");  // double, then single quotes
  // An unclosed quote is kept, and no expression accepts a value that starts with a quote
  // character.
  EXPECT_EQ(detector.Detect("\"2024-01-31"), kCannotDetect);      // not closed: the quote stays
  // A lower-case t and z match after upper-casing, and so do isodate and jan below.
  EXPECT_EQ(detector.Detect("2024-01-31t13:45:00z"), "yyyy-mm-ddThh24:mi:ssZ");
  EXPECT_EQ(detector.Detect("isodate(\"2024-01-31\")"), "ISODate");
  EXPECT_EQ(detector.Detect("jan 31, 2024"), "mon dd, yyyy");
}

TEST(DateFormatDetector, UndetectableValuesGiveCannotDetect) {
  TDateFormatDetector detector;
  // Covers empty and blank text, words, an unknown zone name, and a fraction on a format no entry
  // has. It also covers an exponent and a negative number that the Excel entries reject, a
  // six-digit number that is neither a valid yymmdd nor a valid yyyymm, and two high bytes. Detect
  // and DetectEntry must agree on each value.
  for (const char* value : {"", "   ", "abc", "2024-01-31 13:45:00 CET", "31/01/2024 13:45:00.123", "1.5e3",
                            "123456", "-5", "\xff\xfe"}) {
    EXPECT_EQ(detector.Detect(value), kCannotDetect) << value;
    EXPECT_EQ(detector.DetectEntry(value), nullptr) << value;
  }
}

TEST(DateFormatDetector, IrregularEntriesKeepTheirOwnExpressions) {
  auto pattern = [](const char* name) { return FindDateFormat(name)->Expression.Pattern(); };
  // yyyymmdd takes only years that start with 19 or 20, so its near miss 21240131 fails. The
  // patterns below show optional leading zeros and the yyyy.mm.dd separators, which are unescaped
  // dots that match any character. They also show literal UTC and GMT, a month word made of
  // non-digits, and Excel entries as plain numbers with at most five digits before the point.
  EXPECT_EQ(pattern("yyyymmdd"), R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)");
  EXPECT_EQ(pattern("yyyy-mm"), R"(^(\d{4})-(1[0-2]|0[0-9])$)");
  // Because its dots match any character, this entry also takes "2024-01-31 13:45:00.123", which
  // is why it appears as the later entry in kOrderCases.
  EXPECT_EQ(pattern("yyyy.mm.dd hh24:mi:ss.fff"),
            R"(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
            R"((0?[0-9]|[1-5][0-9])\.(\d{3})$)");
  EXPECT_EQ(pattern("yyyy-mm-dd hh24:mi:ss UTC"),
            R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
            R"((0?[0-9]|[1-5][0-9])\s+(UTC)$)");
  EXPECT_EQ(pattern("dy mon dd yyyy hh24:mi:ss GMTTZR"),
            R"(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):)"
            R"(([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  EXPECT_EQ(pattern("mon dd yyyy hh:miAM"),
            R"(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]))"
            R"(([^\d\s]*)$)");
  // ISODate only requires the upper-cased value to begin with ISODATE; nothing after that prefix
  // is checked.
  EXPECT_EQ(pattern("ISODate"), "^ISODATE");
  EXPECT_EQ(pattern("Excel Time"), R"(^0\.(\d*)$)");
  EXPECT_EQ(pattern("Excel Date"), R"(^(\d{1,5})$)");
  EXPECT_EQ(pattern("Excel DateTime"), R"(^(\d{1,5})\.(\d*)$)");
  // Every group of an expression has a known meaning.
  for (const TDateFormatEntry& e : DateFormatTable()) {
    // Groups holds one meaning per capture group, so a pattern change that adds or drops a group
    // must change Groups as well.
    EXPECT_EQ(static_cast<int>(e.Groups.size()), e.Expression.CaptureCount()) << e.Name;
  }
}

TEST(DateFormatDetector, BuildingBlocks) {
  const auto& blocks = DateBuildingBlocks();
  // Each block is a named pattern that forms one capture group, and a few are checked by their
  // position in the list.
  EXPECT_EQ(blocks[0].Name, "YEAR_4_REG");
  EXPECT_EQ(blocks[0].Pattern, R"((\d{4}))");
  EXPECT_EQ(blocks[4].Name, "MONTH_W_REG");
  EXPECT_EQ(blocks[4].Pattern, R"(([^\d\s\-\\]*))");
  EXPECT_EQ(blocks[13].Name, "F9_REG");
  // The blocks are the patterns the expressions are made of.
  const std::string& iso = FindDateFormat("yyyy-mm-dd hh24:mi:ss.fffffffff")->Expression.Pattern();
  for (const char* name : {"YEAR_4_REG", "MONTH_D_REG", "DAY_REG", "HOUR_REG", "MINUTE_REG", "SECOND_REG",
                           "F9_REG"}) {
    for (const TDateBuildingBlock& b : blocks) {
      if (b.Name == name) {
        EXPECT_NE(iso.find(b.Pattern), std::string::npos) << name;
      }
    }
  }
}

// DequoteText strips an enclosing pair of the given quote, turns each doubled quote inside into
// one and drops anything after the closing quote. It returns unchanged any text that lacks an
// opening quote or a closing one. buffer is scratch space the caller passes and reuses across the
// calls.
TEST(DequoteText, CollapsesDoubledQuotes) {
  std::string buffer;
  EXPECT_EQ(DequoteText("\"a\"\"b\"", '"', buffer), "a\"b");
  EXPECT_EQ(DequoteText("'it''s'", '\'', buffer), "it's");
  EXPECT_EQ(DequoteText("\"ab\"cd", '"', buffer), "ab");
  EXPECT_EQ(DequoteText("\"\"", '"', buffer), "");
  EXPECT_EQ(DequoteText("\"open", '"', buffer), "\"open");
  EXPECT_EQ(DequoteText("plain", '"', buffer), "plain");
  EXPECT_EQ(DequoteText("", '"', buffer), "");
}

}  // namespace
}  // namespace qb
