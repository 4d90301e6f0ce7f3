/*
 * Tests number-format detection and conversion. DetectNumberFormat picks a TNumberFormat from one
 * value, and ConvertNumber rewrites a value in a given format as plain number text, with the
 * parser's decimal separator deciding ambiguous commas. Each table row is run twice: once to
 * detect and once to convert with the expected format, so conversion is checked even when
 * detection differs. Formats are compared through NumberFormatName so a failure prints names.
 * Further tests cover a column reusing its first value's format, hex errors, the "DB" and "SQL"
 * styles, and the boolean word lists.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/NumberFormatParser.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "tests/format/FormatTestLocales.h"

namespace qb {
namespace {

struct TNumberCase {
  const char* Value;
  TNumberFormat Format;  // detected
  const char* Sql;       // converted with the detected format
};

using enum TNumberFormat;

// Under a locale with a decimal point.
const TNumberCase kPointLocaleCases[] = {
    // Decimal comma and "." grouping.
    {"1.234,56", nfNethedland, "1234.56"},
    {"3,14", nfNethedland, "3.14"},
    {"1,5", nfNethedland, "1.5"},
    {"0,123", nfNethedland, "0.123"},
    {"-0,123", nfNethedland, "-0.123"},
    {"1.234.567,8", nfNethedland, "1234567.8"},
    // Trailing minus.
    {"123-", nfNethedland, "-123"},
    {"1.234,56-", nfNethedland, "-1234.56"},
    {"1,234.56-", nfNormal, "-1234.56"},
    // "," grouping.
    {"1,234", nfNormal, "1234"},
    {"1,234,567", nfNormal, "1234567"},
    {"1,234.56", nfNormal, "1234.56"},
    {"1,234,567.89", nfNormal, "1234567.89"},
    // Accounting negatives.
    {"(1,234)", nfNormal, "-1234"},
    {"(1,234.50)", nfNormal, "-1234.50"},
    {"(1.234,56)", nfNethedland, "-1234.56"},
    {"( 42 )", nfNormal, "-42"},
    {"($1,234.50)", nfDollar, "-1234.50"},
    {"(abc)", nfNormal, "(abc)"},
    // Signs and plain numbers.
    {"-5", nfNormal, "-5"},
    {"+5", nfNormal, "+5"},
    {"12.5", nfNormal, "12.5"},
    {"1e-5", nfNormal, "1e-5"},
    {" 42 ", nfNormal, "42"},
    {"abc", nfNormal, "abc"},
    {"ff", nfNormal, "ff"},
    // Booleans.
    {"Yes", nfBoolean, "1"},
    {"NO", nfBoolean, "0"},
    {"是", nfBoolean, "1"},
    {"否", nfBoolean, "0"},
    {" true ", nfBoolean, "1"},
    {"FALSE", nfBoolean, "0"},
    {"y", nfBoolean, "1"},
    {"N", nfBoolean, "0"},
    // Hexadecimal.
    {"FF", nfHex, "255"},
    {"1E5", nfHex, "485"},
    {"DEADBEEF", nfHex, "3735928559"},
    {"FFFFFFFFFFFFFFFF", nfHex, "18446744073709551615"},
    // Currency.
    {"$1234.50", nfDollar, "1234.50"},
    {"US$12", nfDollar, "12"},
    {"$1,234.50", nfDollar, "1234.50"},
    {"-$5", nfDollar, "-5"},
    // Document database wrappers.
    {"NumberInt(5)", nfNumberInt, "5"},
    {"NumberLong(42)", nfNumberLong, "42"},
    {"NumberLong(\"42\")", nfNumberLong, "42"},
    {"NumberInt(7", nfNumberInt, "7"},
    // Quotes come off.
    {"'1,234'", nfNormal, "1234"},
    {"\"3,5\"", nfNethedland, "3.5"},
    {"'it''s'", nfNormal, "it's"},
};

// With a decimal point, "1,234" is detected as grouping while "3,14" and "0,123" are decimal
// commas. A trailing minus or parentheses make the result negative, and text that is no number
// comes back unchanged. Uppercase "FF" and "1E5" are detected as hex, while "ff" and "1e-5" are
// normal.
TEST(NumberFormatParser, PointLocaleCases) {
  // The separator is passed in, so these cases do not depend on the user locale.
  TNumberFormatParser parser('.');
  for (const TNumberCase& c : kPointLocaleCases) {
    TNumberFormat f = parser.DetectNumberFormat(c.Value);
    EXPECT_EQ(NumberFormatName(f), NumberFormatName(c.Format)) << c.Value;
    EXPECT_EQ(parser.ConvertNumber(c.Value, c.Format), c.Sql) << c.Value;
  }
}

// Under a locale with a decimal comma.
const TNumberCase kCommaLocaleCases[] = {
    {"1,234", nfNethedland, "1.234"},
    {"0,123", nfNethedland, "0.123"},
    {"1.234,56", nfNethedland, "1234.56"},
    {"(1,234)", nfNethedland, "-1.234"},
    {"1,234,567", nfNormal, "1234567"},
    {"1,234.56", nfNormal, "1234.56"},
    {"12.5", nfNormal, "12.5"},
};

TEST(NumberFormatParser, CommaLocaleCases) {
  // With a decimal comma, "1,234" converts to 1.234 and "(1,234)" to -1.234. Two commas, or a
  // point after a comma, still read as grouping.
  TNumberFormatParser parser(',');
  for (const TNumberCase& c : kCommaLocaleCases) {
    TNumberFormat f = parser.DetectNumberFormat(c.Value);
    EXPECT_EQ(NumberFormatName(f), NumberFormatName(c.Format)) << c.Value;
    EXPECT_EQ(parser.ConvertNumber(c.Value, c.Format), c.Sql) << c.Value;
  }
}

// The inner scope ends the German override before the English one is installed, so each parser is
// created under exactly one locale.
TEST(NumberFormatParser, ReadsTheDecimalSeparatorOfTheUserLocale) {
  {
    TLocaleOverride german(test::GermanLocale());
    TNumberFormatParser parser;
    EXPECT_EQ(parser.DecimalSeparator(), ',');
    EXPECT_EQ(parser.DetectNumberFormat("1,234"), nfNethedland);
  }
  TLocaleOverride english(test::EnglishLocale());
  TNumberFormatParser parser;
  EXPECT_EQ(parser.DecimalSeparator(), '.');
  EXPECT_EQ(parser.DetectNumberFormat("1,234"), nfNormal);
}

// ConvertNumber follows the format passed, not the value's own form. Under nfNethedland "1.234" is
// a grouped thousand, under nfHex "10" is 16, and a word that is not boolean gives 0 under
// nfBoolean.
TEST(NumberFormatParser, AColumnKeepsTheFormatOfItsFirstValue) {
  TNumberFormatParser parser('.');
  TNumberFormat column = parser.DetectNumberFormat("1,5");
  ASSERT_EQ(column, nfNethedland);
  EXPECT_EQ(parser.ConvertNumber("1.234", column), "1234");
  EXPECT_EQ(parser.ConvertNumber("2,75", column), "2.75");
  EXPECT_EQ(parser.ConvertNumber("7", column), "7");

  column = parser.DetectNumberFormat("FF");
  ASSERT_EQ(column, nfHex);
  EXPECT_EQ(parser.ConvertNumber("10", column), "16");
  EXPECT_EQ(parser.ConvertNumber("ff", column), "255");

  column = parser.DetectNumberFormat("yes");
  EXPECT_EQ(parser.ConvertNumber("maybe", column), "0");

  column = parser.DetectNumberFormat("NumberInt(1)");
  EXPECT_EQ(parser.ConvertNumber("12", column), "12");  // no wrapper: the value itself
}

// Each value has to fail: letters outside hex, empty text, a point, a sign, and seventeen digits.
// "10000000000000000" is 16^16, one more than the largest 64-bit value "FFFFFFFFFFFFFFFF" that
// converts above.
TEST(NumberFormatParser, HexThatIsNoNumberFails) {
  TNumberFormatParser parser('.');
  for (const char* value : {"XYZ", "", "12.5", "10000000000000000", "-FF"}) {
    try {
      parser.ConvertNumber(value, nfHex);
      // Reached only when ConvertNumber returns instead of throwing.
      ADD_FAILURE() << "no error for " << value;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(value) + "' is not a valid integer value");
    }
  }
}

// "DB" keeps the parser's own decimal separator in the output (',' here), while "SQL" writes a
// point. With a point parser the two agree.
TEST(NumberFormatParser, DatabaseStyleKeepsTheLocaleSeparator) {
  TNumberFormatParser parser(',');
  EXPECT_EQ(parser.ConvertNumber("1.234,56", nfNethedland, "DB"), "1234,56");
  EXPECT_EQ(parser.ConvertNumber("1.234,56", nfNethedland, "SQL"), "1234.56");
  EXPECT_EQ(parser.ConvertNumber("FF", nfHex, "DB"), "255");
  TNumberFormatParser point('.');
  EXPECT_EQ(point.ConvertNumber("1,234.5", nfNormal, "DB"), "1234.5");
}

// nfUndefined converts as nfNormal does, dropping the ',' grouping.
TEST(NumberFormatParser, UndefinedFormatConvertsLikeNormal) {
  TNumberFormatParser parser('.');
  EXPECT_EQ(parser.ConvertNumber("1,234", nfUndefined), "1234");
}

// Matching ignores case and surrounding blanks but not extra letters, so "yess" and "t" fail.
// Digits and on/off are not boolean words.
TEST(NumberFormatParser, BooleanWords) {
  for (const char* word : {"true", "false", "y", "n", "yes", "no", "是", "否", " YES ", "True"}) {
    EXPECT_TRUE(TNumberFormatParser::IsBooleanText(word)) << word;
  }
  for (const char* word : {"", "1", "0", "on", "off", "yess", "t"}) {
    EXPECT_FALSE(TNumberFormatParser::IsBooleanText(word)) << word;
  }
  EXPECT_TRUE(TNumberFormatParser::IsTrueText("Y"));
  EXPECT_FALSE(TNumberFormatParser::IsTrueText("no"));
}

// The names are the enumerator spellings, used in log output.
TEST(NumberFormatParser, FormatNamesForTheLog) {
  EXPECT_EQ(NumberFormatName(nfUndefined), "nfUndefined");
  EXPECT_EQ(NumberFormatName(nfNethedland), "nfNethedland");
  EXPECT_EQ(NumberFormatName(nfBoolean), "nfBoolean");
  EXPECT_EQ(NumberFormatName(nfHex), "nfHex");
  EXPECT_EQ(NumberFormatName(nfDollar), "nfDollar");
  EXPECT_EQ(NumberFormatName(nfNumberInt), "nfNumberInt");
  EXPECT_EQ(NumberFormatName(nfNumberLong), "nfNumberLong");
  EXPECT_EQ(NumberFormatName(nfNormal), "nfNormal");
}

}  // namespace
}  // namespace qb
