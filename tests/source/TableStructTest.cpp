/*
 * Tests the table structure and its helpers: field type names and their numbering,
 * case-insensitive name lists and maps, Clear, and the date format parser that a swappable factory
 * makes per database kind. It also checks how a sample of rows yields date formats and numeric
 * columns. Tests that touch detection install a scripted detector through TDetectorFactoryGuard,
 * so each column's detected format is fixed, and the previous factory comes back when the guard
 * leaves scope.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/Error.h"
#include "source/TableStruct.h"

namespace qb {
namespace {

// A detector whose answers the test scripts per column; FormatName marks
// the names it gave so the test sees that the parser's naming was applied.
class TScriptedDetector : public TColumnDateFormatDetector {
public:
  explicit TScriptedDetector(std::map<int, std::string> formats) : formats_(std::move(formats)) {}
  std::string DetectColumnFormat(const TSampleRows&, int column) override {
    auto it = formats_.find(column);
    return it == formats_.end() ? "Cannot Detect" : it->second;
  }
  // The "named:" prefix shows in the results that the parser's FormatName was applied to a
  // detected format.
  std::string FormatName(const std::string& format) override { return "named:" + format; }

private:
  std::map<int, std::string> formats_;
};

// Installs a detector factory for the test and restores the previous one.
class TDetectorFactoryGuard {
public:
  explicit TDetectorFactoryGuard(TDateFormatDetectorFactory factory)
      : previous_(SetDateFormatDetectorFactory(std::move(factory))) {}
  // The destructor also runs when an assertion ends the test early, so the global factory is
  // always put back.
  ~TDetectorFactoryGuard() { SetDateFormatDetectorFactory(std::move(previous_)); }

private:
  TDateFormatDetectorFactory previous_;
};

// Each detector made gets the same scripted formats; when kinds is given, every kind the structure
// asks a parser for is recorded in order.
TDateFormatDetectorFactory Scripted(std::map<int, std::string> formats, std::vector<std::string>* kinds = nullptr) {
  return [formats, kinds](const std::string& kind) -> std::unique_ptr<TColumnDateFormatDetector> {
    if (kinds) kinds->push_back(kind);
    return std::make_unique<TScriptedDetector>(formats);
  };
}

TEST(FieldType, FiftyTwoNamesInTheirOrder) {
  EXPECT_EQ(FieldTypeName(ftUnknown), "ftUnknown");
  EXPECT_EQ(static_cast<int>(ftFloat), 6);
  EXPECT_EQ(static_cast<int>(ftLargeint), 25);
  EXPECT_EQ(FieldTypeName(ftLargeint), "ftLargeint");
  EXPECT_EQ(static_cast<int>(ftTimeStamp), 36);
  EXPECT_EQ(FieldTypeName(ftFixedWideChar), "ftFixedWideChar");
  EXPECT_EQ(static_cast<int>(ftSingle), 51);
  EXPECT_EQ(FieldTypeName(ftSingle), "ftSingle");
  // Every index from 0 to kFieldTypeCount - 1 round-trips through its name; 52 lies past the list
  // and names ftUnknown, and name lookup is case-sensitive.
  for (int i = 0; i < kFieldTypeCount; ++i) {
    const auto type = static_cast<TFieldType>(i);
    ASSERT_EQ(FieldTypeFromName(FieldTypeName(type)), type) << i;
  }
  EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(52)), "ftUnknown");
  EXPECT_FALSE(FieldTypeFromName("ftfloat").has_value());
}

TEST(HashedNameList, LooksUpTheFirstOccurrenceIgnoringCase) {
  // "Id" and "ID" differ only in case: IndexOf finds the first, index 0, and after deleting it the
  // next match is "ID" at index 1.
  THashedNameList names{"Id", "Name", "ID", "Amount"};
  EXPECT_EQ(names.IndexOf("id"), 0);
  EXPECT_EQ(names.IndexOf("AMOUNT"), 3);
  EXPECT_EQ(names.IndexOf("missing"), -1);
  names.Delete(0);
  EXPECT_EQ(names.IndexOf("id"), 1);

  // Case folding covers non-ASCII letters, so "ärger" finds "ÄRGER".
  THashedNameList accented{"Straße", "ÄRGER", "plain"};
  EXPECT_EQ(accented.IndexOf("ärger"), 1);
  EXPECT_EQ(accented.IndexOf("PLAIN"), 2);

  THashedNameMap<TFieldType> types;
  types.Set("Amount", ftFloat);
  // Keys match without case: the second Set replaces the value but keeps the first spelling as the
  // name.
  types.Set("AMOUNT", ftInteger);  // replaces the value of the first spelling
  EXPECT_EQ(types.Count(), 1u);
  EXPECT_EQ(types.Get("amount"), ftInteger);
  EXPECT_EQ(types.Name(0), "Amount");
  EXPECT_EQ(types.Find("other"), nullptr);
}

TEST(TableStruct, ClearKeepsKindAndParserAndResetsMode) {
  std::vector<std::string> kinds;
  TDetectorFactoryGuard guard(Scripted({}, &kinds));
  TTableStruct table;
  table.SetDBType("Sqlite");
  TColumnDateFormatDetector* parser = &table.DateFormatParser();
  table.SetSchema("main");
  table.SetTable("Orders");
  table.SetMode("Upsert");
  table.SetUpdateKey("id");
  table.FieldNames().Add("id");
  table.SelectedNames().Add("id");
  table.FieldTypes().Set("id", ftInteger);
  table.DateFormats().Set("d", "yyyy-mm-dd");
  table.NullIfs().Set("n", "N/A");
  table.NumericColumns().Add("id");
  table.DBTypes().Set("id", "INTEGER");
  // Clear empties every name list and map and resets the mode to "Replace", but keeps the kind and
  // the same parser object; the factory was asked only once, for "Sqlite".
  table.Clear();
  EXPECT_EQ(table.Mode(), "Replace");
  EXPECT_EQ(table.DBType(), "Sqlite");
  EXPECT_EQ(&table.DateFormatParser(), parser);
  EXPECT_EQ(table.Schema(), "");
  EXPECT_EQ(table.Table(), "");
  EXPECT_EQ(table.UpdateKey(), "");
  EXPECT_TRUE(table.FieldNames().Empty());
  EXPECT_TRUE(table.SelectedNames().Empty());
  EXPECT_TRUE(table.FieldTypes().Empty());
  EXPECT_TRUE(table.DateFormats().Empty());
  EXPECT_TRUE(table.NullIfs().Empty());
  EXPECT_TRUE(table.NumericColumns().Empty());
  EXPECT_TRUE(table.DBTypes().Empty());
  EXPECT_EQ(kinds, std::vector<std::string>({"Sqlite"}));
}

TEST(TableStruct, SetDBTypeReplacesTheParserOnlyForAnotherKind) {
  std::vector<std::string> kinds;
  TDetectorFactoryGuard guard(Scripted({}, &kinds));
  TTableStruct table;
  // The factory is asked when a parser is wanted after the kind changed; setting "Sqlite" twice
  // asks once, so the kinds are "", "Sqlite", "".
  table.DateFormatParser();
  table.SetDBType("Sqlite");
  table.DateFormatParser();
  table.SetDBType("Sqlite");
  table.DateFormatParser();
  table.SetDBType("");
  table.DateFormatParser();
  EXPECT_EQ(kinds, std::vector<std::string>({"", "Sqlite", ""}));
}

TEST(TableStruct, WithoutAParserDetectionFailsInsteadOfGuessing) {
  // With no factory there is no parser, so reading a sample throws and DateFormats stays empty.
  TDetectorFactoryGuard guard(nullptr);
  TTableStruct table;
  table.SetSelectedNames({"a"});
  EXPECT_THROW(table.ReadSourceSampleForToFile({{"2024-01-31"}}), Exception);
  EXPECT_TRUE(table.DateFormats().Empty());
}

TEST(TableStruct, FieldTypeNamesOfTheSelectedNames) {
  TTableStruct table;
  table.FieldTypes().Set("id", ftInteger);
  table.FieldTypes().Set("Amount", ftFloat);
  // Types are looked up without case but listed in the selected spelling; a name without a type
  // gives ftUnknown.
  table.SetSelectedNames({"amount", "id", "nothing"});
  EXPECT_EQ(table.FieldTypeNames(), std::vector<std::string>({"amount=ftFloat", "id=ftInteger", "nothing=ftUnknown"}));
  table.SetSelectedNames({});
  EXPECT_TRUE(table.FieldTypeNames().empty());
}

TEST(TableStruct, SampleGivesDateFormatsAndNumericColumns) {
  // Outcome traced below: only day keeps a date format, and the stale entries are dropped. Period,
  // serial and short have scripted formats but get none; period and short count as numeric
  // instead. Serial fails on "x" and code on "1,5". Amount and ratio pass over their "N/A" and
  // empty values, while blank holds nothing else and is not numeric.
  TDetectorFactoryGuard guard(Scripted({{0, "yyyymm"}, {2, "yyyy-mm-dd"}, {3, "Excel Date"}, {5, "yymmdd"}}));
  TTableStruct table;
  table.SetSelectedNames({"period", "amount", "day", "serial", "code", "short", "ratio", "blank"});
  table.DateFormats().Set("stale", "x");
  table.NumericColumns().Add("stale");
  const TSampleRows rows = {
      // period  amount  day           serial   code   short     ratio  blank
      {"202401", "12", "2024-01-31", "45321", "12", "240131", "N/A", ""},
      {"202402", "N/A", "2024-02-29", "45322", "1,5", "240229", "", "N/A"},
      {"202403", "3.5", "2024-03-01", "x", "7", "240301", "-1e3", ""},
      {"202404", "", "2024-03-02", "1", "8", "240302", " 2 ", ""},
  };
  table.ReadSourceSampleForToFile(rows);
  EXPECT_EQ(table.DateFormats().Count(), 1u);
  EXPECT_EQ(table.DateFormats().Get("day"), "named:yyyy-mm-dd");
  EXPECT_EQ(table.NumericColumns().Items(), std::vector<std::string>({"period", "amount", "short", "ratio"}));
}

TEST(TableStruct, SampleTakesColumnsByPositionAndStopsAtTheSampleWidth) {
  TDetectorFactoryGuard guard(Scripted({{1, "dd/mm/yyyy"}}));
  TTableStruct table;
  table.SetSelectedNames({"a", "b", "c"});
  try {
    // Three names but two sample columns: a and b are handled, then c at index 2 throws.
    table.ReadSourceSampleForToFile({{"1", "13/02/2024"}, {"2", "14/02/2024"}});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "TTableStruct.ReadSourceSampleForToFile, FieldName: c FieldIndex: 2 >  Source Column Count: 2 - 1");
  }
  // The columns before the failing one were taken.
  EXPECT_EQ(table.NumericColumns().Items(), std::vector<std::string>({"a"}));
  EXPECT_EQ(table.DateFormats().Get("b"), "named:dd/mm/yyyy");

  // An empty sample changes nothing that an earlier sample set.
  table.ReadSourceSampleForToFile({});  // no rows: nothing changes
  EXPECT_EQ(table.DateFormats().Get("b"), "named:dd/mm/yyyy");
}

TEST(TableStruct, FloatTexts) {
  struct TCase {
    const char* text;
    bool isFloat;
  };
  // Accepted: an optional sign, digits with an optional point on either side, an optional
  // exponent, surrounding spaces. Refused: a comma, a lone point or exponent, two points,
  // hexadecimal, inf, nan, trailing letters and a space after the sign.
  const TCase cases[] = {
      {"12", true},   {"-3.5", true}, {"+.5", true},   {"5.", true},   {"1e10", true}, {"1.5E-3", true},
      {" 7 ", true},  {"1,5", false}, {"", false},     {".", false},   {"e5", false},  {"1e", false},
      {"1.2.3", false}, {"0x10", false}, {"inf", false}, {"nan", false}, {"12a", false}, {"- 1", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsFloatText(c.text), c.isFloat) << c.text;
}

}  // namespace
}  // namespace qb
