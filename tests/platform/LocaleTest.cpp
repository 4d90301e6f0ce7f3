/*
 * Checks where locale details (separators, month and day names, AM/PM strings, language name) come
 * from: a scoped override, the classic defaults, or the environment variables. Overrides stack,
 * and each one replaces the whole record for as long as it lives. The GermanLocale fixture builds
 * a locale with localedef once per suite and points LOCPATH at it. It also clears the category
 * variables, so each test sets only the ones it means to.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "platform/Locale.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

using test::TScopedEnv;

// The inner override replaces the whole record rather than merging with the outer one. When each
// scope ends, the record that was active before it comes back.
TEST(Locale, OverrideReplacesUserLocaleWhileItLives) {
  const TLocaleInfo before = UserLocale();
  TLocaleInfo comma;
  comma.DecimalSeparator = ',';
  comma.ShortMonthNames[0] = "janv.";
  {
    TLocaleOverride outer(comma);
    EXPECT_EQ(UserLocale().DecimalSeparator, ',');
    {
      TLocaleInfo other;
      other.TimeAMString = "vorm.";
      TLocaleOverride inner(other);
      EXPECT_EQ(UserLocale().TimeAMString, "vorm.");
      // The default-constructed inner record keeps '.', so the outer ',' does not show through the
      // inner override.
      EXPECT_EQ(UserLocale().DecimalSeparator, '.');
    }
    EXPECT_EQ(UserLocale().ShortMonthNames[0], "janv.");
  }
  // Compared with the copy taken at the start, so both overrides must be fully undone.
  EXPECT_EQ(UserLocale().DecimalSeparator, before.DecimalSeparator);
  EXPECT_EQ(UserLocale().ShortMonthNames, before.ShortMonthNames);
}

// The arrays are zero-based from January and from Sunday: index 8 of the long months is September
// and index 6 of the long days is Saturday.
TEST(Locale, ClassicNames) {
  const TLocaleInfo& c = ClassicLocale();
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.ThousandSeparator, ',');
  EXPECT_EQ(c.TimeAMString, "AM");
  EXPECT_EQ(c.TimePMString, "PM");
  EXPECT_EQ(c.ShortMonthNames[0], "Jan");
  EXPECT_EQ(c.ShortMonthNames[11], "Dec");
  EXPECT_EQ(c.LongMonthNames[8], "September");
  EXPECT_EQ(c.ShortDayNames[0], "Sun");
  EXPECT_EQ(c.LongDayNames[6], "Saturday");
}

TEST(Locale, CAndMissingLocalesGiveTheClassicValues) {
  // A locale that does not exist gives the classic values, just as "C" and "POSIX" do, yet
  // LanguageName still echoes the requested name.
  for (const char* name : {"C", "POSIX", "xx_NO.UTF-8"}) {
    TScopedEnv env;
    env.Set("LC_ALL", name);
    const TLocaleInfo info = QueryEnvironmentLocale();
    EXPECT_EQ(info.DecimalSeparator, '.') << name;
    EXPECT_EQ(info.ThousandSeparator, ',') << name;
    EXPECT_EQ(info.ShortMonthNames, ClassicLocale().ShortMonthNames) << name;
    EXPECT_EQ(info.LongDayNames, ClassicLocale().LongDayNames) << name;
    EXPECT_EQ(info.TimePMString, "PM") << name;
    EXPECT_EQ(info.LanguageName, name);
  }
}

// A German locale in a character set other than UTF-8, compiled into a
// temporary folder once for the tests below.
class GermanLocale : public ::testing::Test {
protected:
  // Runs once for the suite. The output and exit status of localedef are ignored, and availability
  // is judged only by whether LC_TIME was produced, so a system that cannot build the locale skips
  // these tests instead of failing them.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TTempDir>();
    std::string output;
    test::RunCommand("localedef -i de_DE -f ISO-8859-1 " + dir_->File("de_DE.ISO-8859-1"), &output);
    available_ = test::FileExists(dir_->File("de_DE.ISO-8859-1/LC_TIME"));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // LOCPATH points the lookup at the compiled folder, and the unset variables leave only what each
  // test sets to decide the categories.
  void SetUp() override {
    if (!available_) GTEST_SKIP() << "localedef cannot build de_DE";
    env_.Set("LOCPATH", dir_->Path());
    env_.Unset("LC_ALL");
    env_.Unset("LC_NUMERIC");
    env_.Unset("LC_TIME");
  }

  // Static, so the compiled locale is shared by every test in the suite and removed in
  // TearDownTestSuite.
  static std::unique_ptr<test::TTempDir> dir_;
  static bool available_;
  TScopedEnv env_;
};

std::unique_ptr<test::TTempDir> GermanLocale::dir_;
bool GermanLocale::available_ = false;

TEST_F(GermanLocale, NamesAndSeparatorsComeFromTheEnvironmentInUtf8) {
  // Captured before the query, so the check at the end can show the query left the process locale
  // alone.
  const std::string processLocale = std::setlocale(LC_ALL, nullptr);
  env_.Set("LANG", "de_DE.ISO-8859-1");
  const TLocaleInfo info = QueryEnvironmentLocale();
  EXPECT_EQ(info.DecimalSeparator, ',');
  EXPECT_EQ(info.ThousandSeparator, '.');
  // The locale's character set is ISO-8859-1, but the names must come back as UTF-8, so the query
  // converts them.
  EXPECT_EQ(info.ShortMonthNames[2], "M\xC3\xA4r");
  EXPECT_EQ(info.LongMonthNames[2], "M\xC3\xA4rz");
  EXPECT_EQ(info.LongMonthNames[11], "Dezember");
  EXPECT_EQ(info.LongDayNames[0], "Sonntag");
  // This locale has no AM string, and the empty value is kept rather than replaced by "AM".
  EXPECT_EQ(info.TimeAMString, "");
  EXPECT_EQ(info.LanguageName, "Deutsch (Deutschland)");
  // The process locale is never touched.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), processLocale);
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

// LANG sets the default, while LC_NUMERIC and LC_TIME each override only their own category.
// LanguageName stays "C" while only the numbers are German.
TEST_F(GermanLocale, EachCategoryFollowsItsOwnVariable) {
  env_.Set("LANG", "C");
  env_.Set("LC_NUMERIC", "de_DE.ISO-8859-1");
  TLocaleInfo info = QueryEnvironmentLocale();
  EXPECT_EQ(info.DecimalSeparator, ',');
  EXPECT_EQ(info.ShortMonthNames[2], "Mar");
  EXPECT_EQ(info.LanguageName, "C");

  env_.Unset("LC_NUMERIC");
  env_.Set("LC_TIME", "de_DE.ISO-8859-1");
  info = QueryEnvironmentLocale();
  EXPECT_EQ(info.DecimalSeparator, '.');
  EXPECT_EQ(info.ShortMonthNames[2], "M\xC3\xA4r");

  // LC_TIME is still German at this point, yet the month name returns to the classic one.
  env_.Set("LC_ALL", "C");  // wins over both
  info = QueryEnvironmentLocale();
  EXPECT_EQ(info.ShortMonthNames[2], "Mar");
}

}  // namespace
}  // namespace qb
