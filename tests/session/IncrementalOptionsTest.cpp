#include <gtest/gtest.h>

#include "session/ConvertRowsSelectOptions.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

// A session without the keys is saved without them; positions of items
// whose names are no key names go under their %XX form and read back under
// any letter case; a reset empties the positions the file holds.
TEST(IncrementalOptions, KeysRoundTripAndAResetEmptiesTheStoredPositions) {
  test::TTempDir dir;
  const std::string file = dir.File("s.uls");
  const std::string old = "[Unload]\n; kept\nLoadRowsType=All\nLoadRows=0\nSkipRows=0\nOther=x\n";
  test::WriteFile(file, old);
  TConvertRowsSelectOptions rows;
  rows.LoadFromFile(file, "Unload");
  EXPECT_FALSE(rows.IsIncremental());
  rows.SaveToFile(file, "Unload");
  EXPECT_EQ(test::ReadFile(file), old);

  rows.IncrementalKey = "stamp";
  rows.SetPosition("order lines", "integer:5");
  rows.SetPosition("a=b;[c]", "text:x%25");
  rows.SaveToFile(file, "Unload");
  EXPECT_EQ(test::ReadFile(file), old + "IncrementalKey=stamp\nIncrementalPosition.order%20lines=integer:5\n"
                                        "IncrementalPosition.a%3Db%3B%5Bc%5D=text:x%25\n");
  TConvertRowsSelectOptions loaded;
  loaded.LoadFromFile(file, "Unload");
  EXPECT_TRUE(loaded.IsIncremental());
  EXPECT_EQ(loaded.Position("ORDER LINES"), "integer:5");
  EXPECT_EQ(loaded.Position("a=b;[c]"), "text:x%25");
  EXPECT_EQ(loaded.Position(""), "");
  EXPECT_TRUE(loaded.SameAs(rows));
  loaded.SetPosition("order lines", "integer:6");
  EXPECT_FALSE(loaded.SameAs(rows));

  loaded.ResetPositions();
  loaded.SaveToFile(file, "Unload");
  EXPECT_EQ(test::ReadFile(file), old + "IncrementalKey=stamp\nIncrementalPosition.order%20lines=\n"
                                        "IncrementalPosition.a%3Db%3B%5Bc%5D=\n");
  TConvertRowsSelectOptions reset;
  reset.LoadFromFile(file, "Unload");
  EXPECT_TRUE(reset.Positions().empty());
  EXPECT_TRUE(reset.SameAs(loaded));
}

}  // namespace
}  // namespace qb
