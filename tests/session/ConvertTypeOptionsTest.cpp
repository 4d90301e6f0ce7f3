/*
 * Checks how a convert-kind name such as "TableSetToSelectFile" yields its source and destination
 * words, and how those words decide the set type. A word ending in "Set" counts as a set. Two
 * plain words give one-to-one, set to plain gives N-to-1, set to set gives N-to-N, and plain to
 * set gives None. The file also covers the description, copying, and the save and load round trip.
 */
#include <gtest/gtest.h>

#include "session/ConvertTypeOptions.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

TEST(ConvertTypeOptions, KindNameGivesSourceAndDestinationWords) {
  struct Case {
    const char* kind;
    const char* source;
    const char* dest;
    TSetType setType;
  } cases[] = {
      {"TableToSelectFile", "Table", "SelectFile", TSetType::OneToOne},
      {"QueryToSelectFile", "Query", "SelectFile", TSetType::OneToOne},
      {"TableSetToSelectFile", "TableSet", "SelectFile", TSetType::NTo1},
      {"TableSetToSelectFileSet", "TableSet", "SelectFileSet", TSetType::NToN},
      {"TableToSelectFileSet", "Table", "SelectFileSet", TSetType::None},
      {"NoSeparator", "", "", TSetType::OneToOne},
      {"", "", "", TSetType::OneToOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto options = NewConvertTypeOptions(c.kind);
    // The full name is kept unchanged even when it cannot be split, as in the "NoSeparator" and
    // empty cases; both words then stay empty.
    EXPECT_EQ(options->ConvertType, c.kind);
    EXPECT_EQ(options->SourceType, c.source);
    EXPECT_EQ(options->DestType, c.dest);
    EXPECT_EQ(options->SourceStoreType, "");
    EXPECT_EQ(options->GetSetType(), c.setType);
  }
}

TEST(ConvertTypeOptions, WordsSetTypesAndDescription) {
  EXPECT_EQ(BaseWord("TableSet"), "Table");
  EXPECT_EQ(BaseWord("TxtSet"), "Txt");
  EXPECT_EQ(BaseWord("Txt"), "Txt");
  EXPECT_TRUE(IsSetWord("XmlSet"));
  EXPECT_FALSE(IsSetWord("Xml"));
  EXPECT_EQ(SetTypeWord(TSetType::OneToOne), "SetType1To1");
  EXPECT_EQ(SetTypeWord(TSetType::NTo1), "SetTypeNTo1");
  EXPECT_EQ(SetTypeWord(TSetType::NToN), "SetTypeNToN");

  TConvertTypeOptions options;
  options.ConvertType = "TableSetToSelectFileSet";
  options.SourceType = "TableSet";
  options.DestType = "CsvSet";
  EXPECT_EQ(options.GetDescription(),
            "ConvertType: TableSetToSelectFileSet, SourceType: TableSet, DestType: CsvSet, SourceStoreType: ");
}

// The copy derives SourceType from the kind name only because it was empty, and keeps the given
// DestType and store type. SameAs fails until the original holds the same derived word.
TEST(ConvertTypeOptions, CopyFillsOnlyEmptyWords) {
  TConvertTypeOptions options;
  options.ConvertType = "TableSetToSelectFileSet";
  options.DestType = "JsonSet";
  options.SourceStoreType = "x";
  auto copy = CopyConvertTypeOptions(options);
  EXPECT_EQ(copy->SourceType, "TableSet");
  EXPECT_EQ(copy->DestType, "JsonSet");
  EXPECT_EQ(copy->SourceStoreType, "x");
  EXPECT_FALSE(copy->SameAs(options));
  options.SourceType = "TableSet";
  EXPECT_TRUE(copy->SameAs(options));
}

TEST(ConvertTypeOptions, SavesFourKeysAndComparesExactly) {
  test::TTempDir dir;
  const std::string file = dir.File("kind.uld");
  TConvertTypeOptions saved;
  saved.ConvertType = "QueryToSelectFile";
  saved.SourceType = "Query";
  saved.DestType = "Json";
  saved.SaveToFile(file, "Unload");
  // Saving writes the section name as given, uses CRLF line ends, and writes all four keys even
  // when a value is empty.
  EXPECT_EQ(test::ReadFile(file),
            "[Unload]\r\nConvertType=QueryToSelectFile\r\nSourceType=Query\r\nDestType=Json\r\nSourceStoreType=\r\n");

  TConvertTypeOptions loaded;
  // The section is found despite the lower-case spelling, but the DestType comparison below is
  // case-sensitive.
  loaded.LoadFromFile(file, "unload");
  EXPECT_TRUE(loaded.SameAs(saved));
  loaded.DestType = "json";
  EXPECT_FALSE(loaded.SameAs(saved));

  TConvertTypeOptions missing;
  missing.ConvertType = "stale";
  // When the section is absent, loading empties the stale ConvertType instead of keeping it.
  missing.LoadFromFile(file, "Other");
  EXPECT_EQ(missing.ConvertType, "");
}

}  // namespace
}  // namespace qb
