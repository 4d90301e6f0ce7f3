/*
 * Checks how TColumnForms turns one column's date format and NullIf text into what a writer
 * stores. A TTableStruct carries the DateFormats and NullIfs maps, Settle matches them to column
 * names by position, and only then can Render, IsNull and ReadSerial be asked about a column
 * index. Render rewrites a text value in place and returns false for NULL. ReadSerial gives
 * workbooks a day serial and a cell number format instead of text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "source/TableStruct.h"
#include "tests/format/FormatTestLocales.h"
#include "writer/ColumnForms.h"

namespace qb {
namespace {

// One column "c" with a date format and a NullIf text; what a text format
// writes for a value (std::nullopt: NULL).
struct TRenderCase {
  const char* Name;
  const char* Format;  // nullptr: no entry
  const char* NullIf;  // nullptr: no entry
  const char* Value;
  // The expected text after Render; std::nullopt expects Render to return false.
  std::optional<std::string> Written;
};

// Traced from the rows: ".5" under ffffff is padded to ".500000", and a value that does not parse
// against the format ("1/2/2024" under mm/dd/yyyy, "soon") is written unchanged. NullIf must equal
// the whole value, "n/a!" does not match "N/A". Letter case is ignored, for non-ASCII letters too,
// and an empty NullIf matches nothing.
const TRenderCase kRenderCases[] = {
    {"no map entries", nullptr, nullptr, "2024-01-31", "2024-01-31"},
    {"another form in the format", "dd/mm/yyyy", nullptr, "2024-01-31", "31/01/2024"},
    {"the format itself as stored", "mm/dd/yyyy", nullptr, "1/2/2024", "1/2/2024"},
    {"digits beyond the milliseconds kept", "yyyy-mm-dd hh24:mi:ss.ffffff", nullptr, "2024-01-31T10:20:30.123456",
     "2024-01-31 10:20:30.123456"},
    {"a shorter fraction filled", "yyyy-mm-dd hh24:mi:ss.ffffff", nullptr, "2024-01-31 10:20:30.5",
     "2024-01-31 10:20:30.500000"},
    {"not a date as stored", "dd/mm/yyyy", "NULL", "soon", "soon"},
    {"empty as stored", "dd/mm/yyyy", "NULL", "", ""},
    {"Not A Date", "Not A Date", nullptr, "2024-01-31", "2024-01-31"},
    {"Auto Detect writes as stored", "Auto Detect", nullptr, "2024-01-31", "2024-01-31"},
    {"a name without a date in it", "none", nullptr, "2024-01-31", "2024-01-31"},
    {"NullIf ignores letter case", "dd/mm/yyyy", "NULL", "Null", std::nullopt},
    {"NullIf of a column without date", nullptr, "N/A", "n/a", std::nullopt},
    {"NullIf is the whole value", nullptr, "N/A", "n/a!", "n/a!"},
    {"NullIf non-ASCII letters", nullptr, "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", std::nullopt},
    {"an empty NullIf is none", nullptr, "", "", ""},
};

TEST(ColumnForms, TextFormatsRenderDatesAndNullIf) {
  TLocaleOverride locale{test::EnglishLocale()};
  for (const TRenderCase& c : kRenderCases) {
    // A fresh destination per case, so map entries from an earlier case cannot reach this one.
    TTableStruct dest;
    if (c.Format) dest.DateFormats().Set("c", c.Format);
    if (c.NullIf) dest.NullIfs().Set("C", c.NullIf);  // names ignore letter case
    TColumnForms forms;
    // Column "c" is index 1 in the name list, so index 1 is the column under test and index 0 has
    // no entries.
    forms.Settle(&dest, {"a", "c"}, true);
    std::string_view value = c.Value;
    // The value must be set before the call because Render reads and replaces the same view.
    const bool notNull = forms.Render(1, value);
    EXPECT_EQ(notNull ? std::optional<std::string>(std::string(value)) : std::nullopt, c.Written) << c.Name;
    // The other column and columns beyond the map are plain.
    std::string_view other = c.Value;
    // Index 0 has no map entries and index 7 lies past the two settled names; both must come back
    // unchanged and not NULL.
    EXPECT_TRUE(forms.Render(0, other) && other == c.Value) << c.Name;
    EXPECT_TRUE(forms.Render(7, other) && other == c.Value) << c.Name;
  }
  // A format whose NULL is the empty text keeps a value equal to NullIf.
  TTableStruct dest;
  dest.NullIfs().Set("c", "NULL");
  TColumnForms text;
  // With false as the third argument, a value equal to NullIf ("null" against "NULL", case
  // ignored) is kept and is not NULL.
  text.Settle(&dest, {"c"}, false);
  std::string_view kept = "null";
  EXPECT_TRUE(text.Render(0, kept));
  EXPECT_EQ(kept, "null");
  EXPECT_FALSE(text.IsNull(0, kept));
  TColumnForms none;
  // With no destination there are no maps at all, so even the text "NULL" stays a value.
  none.Settle(nullptr, {"c"}, true);
  std::string_view value = "NULL";
  EXPECT_TRUE(none.Render(0, value));
  EXPECT_FALSE(none.IsNull(0, value));
}

// What a workbook makes of a value: a date cell (serial, number format) or not.
struct TSerialCase {
  const char* Name;
  const char* Format;
  const char* Value;
  // std::nullopt expects ReadSerial to return false, and the value stays text.
  std::optional<double> Serial;
  // Checked only when ReadSerial reports a date.
  const char* NumberFormat = "";
};

// Worked numbers: 2024-01-31 is serial 45322, and 18:00 adds 0.75 for 45322.75. A time alone is
// 0.25 of day 0, 1900-03-01 is 61, and any earlier date stays text. hh24:mi becomes the cell
// format hh:mm. Auto Detect takes the cell format from the value's own shape, and Excel Date reads
// "45322" as a serial shown as yyyy-mm-dd.
const TSerialCase kSerialCases[] = {
    {"a date", "dd/mm/yyyy", "2024-01-31", 45322, "dd/mm/yyyy"},
    {"date and time", "yyyy-mm-dd hh24:mi", "2024-01-31 18:00:00", 45322.75, "yyyy-mm-dd hh:mm"},
    {"a time alone is a fraction of day 0", "hh24:mi:ss", "06:00:00", 0.25, "hh:mm:ss"},
    {"the first day a spreadsheet counts right", "yyyy-mm-dd", "1900-03-01", 61, "yyyy-mm-dd"},
    {"before March 1900 stays text", "yyyy-mm-dd", "1900-02-28", std::nullopt},
    {"before 1900 stays text", "yyyy-mm-dd", "1899-12-31", std::nullopt},
    {"no date stays text", "yyyy-mm-dd", "tomorrow", std::nullopt},
    {"Auto Detect shows the value's own format", "Auto Detect", "31/01/2024 06:00", 45322.25, "dd/mm/yyyy hh:mm"},
    {"a serial in its format", "Excel Date", "45322", 45322, "yyyy-mm-dd"},
    {"Not A Date", "Not A Date", "2024-01-31", std::nullopt},
};

TEST(ColumnForms, WorkbooksGetSerialsAndNumberFormats) {
  TLocaleOverride locale{test::EnglishLocale()};
  for (const TSerialCase& c : kSerialCases) {
    TTableStruct dest;
    dest.DateFormats().Set("c", c.Format);
    TColumnForms forms;
    forms.Settle(&dest, {"c"}, true);
    // Preset to -1 so an unwritten serial cannot pass as an expected value.
    double serial = -1;
    std::string_view numberFormat;
    const bool date = forms.ReadSerial(0, c.Value, serial, numberFormat);
    // ASSERT ends the whole test on a mismatch, so the cases after a failing one are not run.
    ASSERT_EQ(date, c.Serial.has_value()) << c.Name;
    if (!date) continue;
    // The tolerance allows for the fraction of a day in a double.
    EXPECT_NEAR(serial, *c.Serial, 1e-9) << c.Name;
    EXPECT_EQ(numberFormat, c.NumberFormat) << c.Name;
  }
}

}  // namespace
}  // namespace qb
