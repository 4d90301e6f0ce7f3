/*
 * Tests the filtering readers over an in-memory reader. TPartColumnDataReader picks and orders
 * source columns by index text, and TPartRowDataReader shows a window given a row count and a
 * 1-based first source row. Both can be stacked on each other. ReadLikeRecordLoop drives a reader
 * the way the record loop does, so the window tests check what a real loop would read, including
 * when the source count fails. The last test checks the positions, descriptions and file names the
 * readers pass up from their source.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "source/FilterDataReader.h"
#include "tests/source/MemoryReader.h"

namespace qb {
namespace {

using test::TMemoryDataReader;

TMemoryDataReader ThreeColumns() {
  return TMemoryDataReader({"id", "name", "note"}, {{"1", "ann", std::nullopt}, {"2", "", "x"}});
}

// Reads every row the way the record loop does: position on record 1 when
// the count is above 0, then stop when the end is reached or the record
// number passes the count. Returns the first column of each row read.
std::vector<std::string> ReadLikeRecordLoop(TDataReader& reader) {
  std::vector<std::string> seen;
  reader.Open();
  const std::int64_t total = reader.RecordCount();
  if (total > 0) reader.GotoIndex(1);
  // With a count of 0 or -1 no GotoIndex is made and total < RecNo() already holds at record 1, so
  // nothing is read even when the window starts on the first source row.
  while (reader.HasNext() && !(total < reader.RecNo())) {
    seen.emplace_back(reader.FilteredValue(0));
    reader.Next();
  }
  reader.Close();
  return seen;
}

TEST(PartColumnDataReader, ChoosesAndOrdersColumnsWithEmptyColumnForMinusOne) {
  TMemoryDataReader inner = ThreeColumns();
  // Indices are 0-based positions in the inner reader; "-1" makes a column with an empty name
  // whose value is empty but not NULL.
  const std::vector<std::string> columns = {"2", "-1", "0"};
  TPartColumnDataReader reader(&inner, &columns);
  reader.Open();
  EXPECT_EQ(reader.FieldCount(), 3);
  EXPECT_EQ(reader.FieldName(0), "note");
  EXPECT_EQ(reader.FieldName(1), "");
  EXPECT_EQ(reader.FieldName(2), "id");
  // Row 1: note is NULL, and the column without source is empty but not NULL.
  EXPECT_EQ(reader.Value(0), "");
  EXPECT_TRUE(reader.IsNull(0));
  EXPECT_EQ(reader.Value(1), "");
  EXPECT_FALSE(reader.IsNull(1));
  EXPECT_EQ(reader.FilteredValue(2), "1");
  EXPECT_FALSE(reader.IsNull(2));
  reader.Next();
  EXPECT_EQ(reader.Value(0), "x");
  EXPECT_FALSE(reader.IsNull(0));
  EXPECT_EQ(reader.Value(2), "2");
  EXPECT_EQ(reader.RecNo(), 2);
  EXPECT_EQ(reader.RecordCount(), 2);
}

TEST(PartColumnDataReader, BadIndexTextRaisesTheConversionErrorOnlyForItsColumn) {
  TMemoryDataReader inner = ThreeColumns();
  // "x1" is only converted when column 1 is used, so the other columns work; " 0" with a leading
  // space and "+2" are accepted, and FieldCount is the list length.
  const std::vector<std::string> columns = {"1", "x1", " 0", "+2"};
  TPartColumnDataReader reader(&inner, &columns);
  reader.Open();
  EXPECT_EQ(reader.FieldCount(), 4);
  EXPECT_EQ(reader.Value(0), "ann");
  EXPECT_EQ(reader.Value(2), "1");
  EXPECT_EQ(reader.FieldName(3), "note");
  for (auto call : {0, 1, 2}) {
    try {
      if (call == 0) reader.Value(1);
      if (call == 1) reader.FilteredValue(1);
      if (call == 2) reader.FieldName(1);
      ADD_FAILURE() << "no error for call " << call;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
  }
  // Index 4 lies past the four list entries and -1 before them; both throw.
  EXPECT_THROW(reader.Value(4), Exception);   // beyond the list
  EXPECT_THROW(reader.Value(-1), Exception);  // before the list
}

TEST(PartColumnDataReader, RejectsTextsThatAreNotPlainIntegers) {
  // Refused in turn: empty text, a fraction, a trailing space, two signs, hexadecimal and a number
  // too large for an int; leading spaces and one sign are allowed.
  for (const char* text : {"", "1.5", "1 ", "+-1", "0x10", "99999999999"}) {
    EXPECT_THROW(StrToInt(text), Exception) << text;
  }
  EXPECT_EQ(StrToInt("  -1"), -1);
  EXPECT_EQ(StrToInt("+7"), 7);
}

TEST(PartColumnDataReader, ListIsReadAgainAtOpenAndAdapterReplacesItsReader) {
  TMemoryDataReader inner = ThreeColumns();
  std::vector<std::string> columns = {"0"};
  TPartColumnDataReaderAdapter adapter;
  TPartColumnDataReader* first = adapter.Wrap(&inner, &columns);
  EXPECT_EQ(adapter.Reader(), first);
  EXPECT_EQ(first->FieldCount(), 1);
  // The reader keeps a pointer to the list and reads it again at Open, so changing the list after
  // Wrap moves FieldCount from 1 to 2.
  columns = {"1", "0"};
  first->Open();
  EXPECT_EQ(first->FieldCount(), 2);
  EXPECT_EQ(first->Value(0), "ann");
  // Wrapping again makes a new reader, and Reader() then returns that one.
  TPartColumnDataReader* second = adapter.Wrap(&inner, &columns);
  EXPECT_EQ(adapter.Reader(), second);
  EXPECT_EQ(second->FieldCount(), 2);
}

struct TWindowCase {
  const char* name;
  std::int64_t sourceCount;  // rows the inner reader reports
  std::int64_t firstRow;
  std::int64_t rowsToShow;
  std::int64_t expectedCount;
};

TEST(PartRowDataReader, RecordCountOfTheWindow) {
  // Worked cases: a window of 5 from row 11 of 12 source rows keeps rows 11 and 12, so 2; a source
  // of exactly 10 leaves nothing; a failed count of -1 gives 0 even from row 1.
  const TWindowCase cases[] = {
      {"skip 10 load 5 of 100", 100, 11, 5, 5},
      {"skip 10 load 5 of 12", 12, 11, 5, 2},
      {"skip 10 load 5 of 8", 8, 11, 5, 0},
      {"skip 10 load 5 of exactly 10", 10, 11, 5, 0},
      {"count failed", -1, 11, 5, 0},
      {"count failed, no skip", -1, 1, 5, 0},
      {"load 0", 100, 1, 0, 0},
      {"load negative", 100, 1, -3, 0},
      {"window larger than source", 10, 1, 100, 10},
      {"last row only", 10, 10, 5, 1},
      {"empty source", 0, 1, 5, 0},
  };
  for (const TWindowCase& c : cases) {
    // Only the forced count matters here: the window is never opened, so the three rows are not
    // read.
    TMemoryDataReader inner = TMemoryDataReader::Numbered(3);
    inner.ForceRecordCount(c.sourceCount);
    TPartRowDataReader reader(&inner, c.rowsToShow, c.firstRow);
    EXPECT_EQ(reader.RecordCount(), c.expectedCount) << c.name;
  }
}

TEST(PartRowDataReader, GotoIndexOneStandsOnTheFirstRowOfTheWindow) {
  TMemoryDataReader inner = TMemoryDataReader::Numbered(100);
  // A window of 5 rows from source row 11: window record 1 is source row 11, record 3 is source
  // row 13.
  TPartRowDataReader reader(&inner, 5, 11);
  reader.Open();
  reader.GotoIndex(1);
  EXPECT_EQ(reader.RecNo(), 1);
  EXPECT_EQ(inner.RecNo(), 11);
  EXPECT_EQ(reader.Value(0), "11");
  // Positions in messages are those of the source.
  EXPECT_EQ(reader.PositionText(), " Row 11");
  reader.GotoIndex(3);
  EXPECT_EQ(reader.RecNo(), 3);
  EXPECT_EQ(reader.Value(0), "13");
}

struct TLoopCase {
  const char* name;
  int sourceRows;
  std::int64_t skip;
  std::int64_t load;
  std::vector<std::string> expected;
};

TEST(PartRowDataReader, RecordLoopReadsExactlyTheWindow) {
  const TLoopCase cases[] = {
      {"skip 2 load 3 of 10", 10, 2, 3, {"3", "4", "5"}},
      {"skip 20 of 10", 10, 20, 3, {}},
      {"skip 0 load 0", 10, 0, 0, {}},
      {"window runs past the end", 10, 8, 5, {"9", "10"}},
      {"whole source", 4, 0, 10, {"1", "2", "3", "4"}},
      {"skip 9 load 1 of 10", 10, 9, 1, {"10"}},
  };
  for (const TLoopCase& c : cases) {
    TMemoryDataReader inner = TMemoryDataReader::Numbered(c.sourceRows);
    // The window's first row is 1-based, so skip + 1; for skip 8 load 5 of 10 the loop reads rows
    // 9 and 10.
    TPartRowDataReader reader(&inner, c.load, c.skip + 1);
    EXPECT_EQ(ReadLikeRecordLoop(reader), c.expected) << c.name;
  }
}

TEST(PartRowDataReader, FailedSourceCountYieldsNoRowsWhateverTheSkip) {
  for (std::int64_t skip : {0, 1, 10}) {
    TMemoryDataReader inner = TMemoryDataReader::Numbered(20);
    inner.ForceRecordCount(-1);
    TPartRowDataReader reader(&inner, 5, skip + 1);
    EXPECT_TRUE(ReadLikeRecordLoop(reader).empty()) << skip;
  }
}

TEST(PartRowDataReader, HasNextOnlyInsideTheWindow) {
  TMemoryDataReader inner = TMemoryDataReader::Numbered(10);
  // A window of 2 rows from row 4: HasNext is false while the source stands on row 1, true on rows
  // 4 and 5, and false on row 6 though the source still has rows.
  TPartRowDataReader reader(&inner, 2, 4);
  reader.Open();
  EXPECT_FALSE(reader.HasNext());  // before row 4
  reader.GotoIndex(1);
  EXPECT_TRUE(reader.HasNext());
  reader.Next();
  EXPECT_TRUE(reader.HasNext());
  reader.Next();
  EXPECT_FALSE(reader.HasNext());  // row 6 is past the window
  EXPECT_TRUE(inner.HasNext());
}

TEST(FilterDataReader, StackedFiltersAndTheWholeSourceForOpenFirst) {
  TMemoryDataReader inner({"a", "b"}, {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}});
  const std::vector<std::string> columns = {"1"};
  TPartColumnDataReader columnsOnly(&inner, &columns);
  // The column reader keeps only b, the window takes 1 row from row 2, so the loop sees "b2";
  // Close reaches the source once.
  TPartRowDataReader window(&columnsOnly, 1, 2);
  EXPECT_EQ(ReadLikeRecordLoop(window), std::vector<std::string>({"b2"}));
  EXPECT_EQ(inner.CloseCalls, 1);

  // OpenFirst on the window becomes a full Open of the source, never the source's OpenFirst;
  // Reopen opens the source once more.
  window.OpenFirst(10);
  EXPECT_EQ(inner.OpenFirstCalls, 0);  // never the inner sample form
  EXPECT_EQ(inner.OpenCalls, 2);
  EXPECT_TRUE(inner.IsOpen);
  window.Reopen();
  EXPECT_EQ(inner.OpenCalls, 3);
}

TEST(DataReader, PositionAndDescriptions) {
  TMemoryDataReader inner = TMemoryDataReader::Numbered(10);
  EXPECT_EQ(inner.RecNo(), 0);
  inner.Open();
  inner.GotoIndex(7);
  EXPECT_EQ(inner.PositionText(), " Row 7");
  EXPECT_FALSE(inner.HasFieldNamesRow());
  EXPECT_FALSE(inner.IsCountUnknown());
  EXPECT_EQ(inner.DescribeReader(), "DataReader class TMemoryDataReader\r\n Desc: From Memory: rows");

  TPartRowDataReader window(&inner, 5, 1);
  // A filter describes itself on its own line and then appends its source's description, lines
  // joined by \r\n.
  EXPECT_EQ(window.DescribeReader(),
            "FilterDataReader class TPartRowDataReader\r\n DataReader class TMemoryDataReader\r\n Desc: From Memory: rows");
  EXPECT_EQ(window.GetDesc(), "From Memory: rows");
  // The window passes the source's description, bad-file name, field count and names straight
  // through.
  EXPECT_EQ(window.BadFileName(), "/tmp/memory_bad.csv");
  EXPECT_EQ(window.FieldCount(), 1);
  EXPECT_EQ(window.FieldName(0), "n");
}

}  // namespace
}  // namespace qb
