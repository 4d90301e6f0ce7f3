/*
 * Checks the value inspector, which returns a value for output and records in TValueRemarks how
 * many characters it replaced or found unrepresentable, and where the first one was. One test
 * covers invalid UTF-8, the other covers text a code page lacks and the message
 * DescribeValueRemarks builds from the remarks.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ValueInspector.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

struct TSanitizeCase {
  const char* name;
  std::string value;
  std::string expected;
  std::int64_t replaced;
};

// One U+FFFD for each maximal part of a sequence that could have become
// valid, as Python's and ICU's decoders write them.
TEST(ValueInspector, InvalidUtf8BecomesOneReplacementPerIllFormedPart) {
  // r is the replacement each ill-formed part becomes, and replaced counts those parts: an
  // overlong two-byte form gives 2 and a surrogate gives 3.
  const std::string r = "\xEF\xBF\xBD";
  const TSanitizeCase cases[] = {
      {"ASCII untouched", "plain, text", "plain, text", 0},
      {"valid text untouched", "\xD0\x96 \xE6\x97\xA5 \xF0\x9F\x98\x80", "\xD0\x96 \xE6\x97\xA5 \xF0\x9F\x98\x80", 0},
      {"a lone byte", "a\xFF" "b", "a" + r + "b", 1},
      {"a cut sequence at the end", "x\xE6\x97", "x" + r, 1},
      {"a cut emoji before ASCII", "\xF0\x9F\x98!", r + "!", 1},
      {"an overlong form, byte by byte", "\xC0\x80", r + r, 2},
      {"a surrogate, byte by byte", "\xED\xA0\x80", r + r + r, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r, 4},
      {"a lone continuation byte", "\x80", r, 1},
  };
  for (const TSanitizeCase& c : cases) {
    // A fresh inspector and fresh remarks in each case keep counts from carrying into the next
    // case. Settle is called before Inspect, and record 7 with column 2 is where the first remark
    // must be placed.
    TValueInspector inspector;
    inspector.Settle({true, {}});
    TValueRemarks remarks;
    remarks.SetRecord(7);
    EXPECT_EQ(std::string(inspector.Inspect(c.value, 2, remarks)), c.expected) << c.name;
    const TValueRemarks::TEntry& entry = remarks.Entry(TValueRemark::InvalidUtf8);
    EXPECT_EQ(entry.Count, c.replaced) << c.name;
    if (c.replaced) {
      EXPECT_EQ(entry.FirstRecord, 7) << c.name;
      EXPECT_EQ(entry.FirstColumn, 2) << c.name;
    }
  }
}

TEST(ValueInspector, CountsWhatTheCodePageLacksAndKeepsTheFirstPlace) {
  TValueInspector inspector;
  inspector.Settle({false, "CP1252"});
  TValueRemarks remarks;
  remarks.SetRecord(1);
  // "café" and the euro sign are in CP1252.
  EXPECT_EQ(inspector.Inspect("caf\xC3\xA9 \xE2\x82\xAC", 0, remarks), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_FALSE(remarks.Any());
  remarks.SetRecord(3);
  // Text the code page lacks also comes back unchanged; only the remark counts it.
  EXPECT_EQ(inspector.Inspect("\xD0\x96\xD1\x83 \xF0\x9F\x98\x80", 1, remarks), "\xD0\x96\xD1\x83 \xF0\x9F\x98\x80");
  remarks.SetRecord(4);
  inspector.Inspect("\xE6\x97\xA5", 0, remarks);
  // The count sums both calls. The first place stays at record 3, column 1 and is not moved by the
  // call at record 4.
  const TValueRemarks::TEntry& entry = remarks.Entry(TValueRemark::Unrepresentable);
  EXPECT_EQ(entry.Count, 4);
  EXPECT_EQ(entry.FirstRecord, 3);
  EXPECT_EQ(entry.FirstColumn, 1);
  // The column name is taken from the list by index, so column 1 reads as "name".
  EXPECT_EQ(DescribeValueRemarks(remarks, {"a", "name"}, "CP1252"),
            std::vector<std::string>{"4 characters that code page CP1252 lacks were written as \"?\", the first at "
                                     "record 3, column 1 [name]."});
}

}  // namespace
}  // namespace qb
