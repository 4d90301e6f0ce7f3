/*
 * Tests TUniQuery, the cursor over SQLite statements: parameter binding, storage classes, column
 * names and declared types, affinity rules, record counting, multi-statement SQL and the errors
 * raised at Open, at Next and by settings. A replaced global operator new counts every heap
 * allocation in the test program, which lets one case show that walking rows and reading values
 * allocates nothing. The fixture builds table t with four rows in a plain file through MakePlainDb
 * and connects to it; Error turns an exception from Open into its message text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "db/UniQuery.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"

// Heap allocations through operator new, counted for the whole test program,
// so a test can show that reading rows allocates nothing.
namespace {
// Atomic because operator new can be called from any thread of the program.
std::atomic<long> gAllocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// malloc(0) may return null, while operator new must return a usable pointer even for zero bytes,
// so size 0 is asked for as 1.
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace qb {
namespace {

using test::MakePlainDb;
using test::TTempDir;

class UniQueryTest : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = dir_.File("q.db");
    // INTEGER primary key numbers the rows 1 to 4. Row 3 has a NULL amount and row 4's name holds
    // a ";" for the statement-splitting cases.
    MakePlainDb(path_,
                "create table t(id INTEGER primary key, name varchar(20), amount decimal(10,2), raw BLOB, x);"
                "insert into t(name, amount) values ('a', 1.5), ('b', 2), ('c', null), ('a;b', 4);");
    connection_.SetDatabase(path_);
    connection_.Connect();
  }

  // Returns the message of the exception Open throws, or "(opened)" when it throws nothing.
  std::string Error(TUniQuery& q) {
    try {
      q.Open();
    } catch (const Exception& e) {
      return e.what();
    }
    return "(opened)";
  }

  TTempDir dir_;
  std::string path_;
  TUniConnection connection_;
};

TEST_F(UniQueryTest, EveryStorageClassReadsBackExactly) {
  connection_.ExecSQL("create table v(k integer primary key, val)");
  // The length is given explicitly so the string keeps the byte after the NUL.
  const std::string textNul("a\0b", 3);
  // Same for the blob, whose first byte is zero.
  const std::string blob("\x00\xff\x01\xab", 4);
  TUniQuery insert(&connection_);
  insert.SetSQL("insert into v(k, val) values (?, ?)");
  int k = 0;
  // k grows by one per call, so ordering by k reads the values back in insertion order. The type
  // of value picks the SetParam overload.
  auto add = [&](auto value) {
    insert.SetParam(1, std::int64_t{++k});
    insert.SetParam(2, value);
    insert.ExecSQL();
    EXPECT_EQ(insert.RowsAffected(), 1);
  };
  add(std::numeric_limits<std::int64_t>::min());
  add(std::numeric_limits<std::int64_t>::max());
  add(std::int64_t{0});
  add(std::int64_t{-1});
  add(0.1);
  add(-123.456e-300);
  add(std::numeric_limits<double>::max());
  add(std::numeric_limits<double>::denorm_min());
  add(std::string_view("line 1\r\nline 2\nline 3"));
  add(std::string_view("Grüße, 日本語, 😀"));
  add(std::string_view(""));
  add(std::string_view(textNul));
  add(nullptr);
  // Blobs go through SetParamBlob, since a string_view binds as text, as the "" rows show: one is
  // vtText and the other vtBlob.
  insert.SetParam(1, std::int64_t{++k});
  insert.SetParamBlob(2, blob);
  insert.ExecSQL();
  insert.SetParam(1, std::int64_t{++k});
  insert.SetParamBlob(2, "");
  insert.ExecSQL();

  TUniQuery q(&connection_);
  q.SetSQL("select val from v order by k");
  q.Open();
  // Checks that a row is there before stepping past it.
  auto next = [&] {
    EXPECT_FALSE(q.Eof());
    q.Next();
  };
  auto expectInt = [&](std::int64_t v) {
    // ASSERT_ inside a lambda only leaves the lambda, so a wrong type skips the value check, and
    // the test then reports the type mismatch.
    ASSERT_EQ(q.ValueType(0), TValueType::vtInteger);
    EXPECT_EQ(q.AsInt64(0), v);
    next();
  };
  auto expectReal = [&](double v) {
    ASSERT_EQ(q.ValueType(0), TValueType::vtFloat);
    EXPECT_EQ(q.AsDouble(0), v);  // bit-exact, not approximately
    next();
  };
  auto expectText = [&](std::string_view v) {
    ASSERT_EQ(q.ValueType(0), TValueType::vtText);
    EXPECT_EQ(q.AsText(0), v);
    EXPECT_FALSE(q.IsNull(0));
    next();
  };
  expectInt(std::numeric_limits<std::int64_t>::min());
  expectInt(std::numeric_limits<std::int64_t>::max());
  expectInt(0);
  expectInt(-1);
  expectReal(0.1);
  expectReal(-123.456e-300);
  expectReal(std::numeric_limits<double>::max());
  expectReal(std::numeric_limits<double>::denorm_min());
  expectText("line 1\r\nline 2\nline 3");
  expectText("Grüße, 日本語, 😀");
  expectText("");
  expectText(textNul);
  // A NULL reports vtNull and reads as empty text.
  ASSERT_EQ(q.ValueType(0), TValueType::vtNull);
  EXPECT_TRUE(q.IsNull(0));
  EXPECT_EQ(q.AsText(0), "");
  next();
  ASSERT_EQ(q.ValueType(0), TValueType::vtBlob);
  EXPECT_EQ(q.AsBlob(0), blob);
  next();
  ASSERT_EQ(q.ValueType(0), TValueType::vtBlob);
  // An empty blob stays vtBlob; it does not turn into NULL.
  EXPECT_EQ(q.AsBlob(0), "");
  q.Next();
  EXPECT_TRUE(q.Eof());
  // 13 values from add plus 2 blobs make k 15, and RecNo has counted every one of those rows.
  EXPECT_EQ(q.RecNo(), k);
}

TEST_F(UniQueryTest, StorageClassIsTheValuesOwnEvenAfterAConversion) {
  TUniQuery q(&connection_);
  q.SetSQL("select 42, 2.5");
  q.Open();
  EXPECT_EQ(q.AsText(0), "42");  // SQLite converts in place
  EXPECT_EQ(q.AsText(1), "2.5");
  // After AsText has converted both values, ValueType must still give integer and float.
  EXPECT_EQ(q.ValueType(0), TValueType::vtInteger);
  EXPECT_EQ(q.ValueType(1), TValueType::vtFloat);
}

TEST_F(UniQueryTest, ColumnsNamesAndDeclaredTypes) {
  TUniQuery q(&connection_);
  q.SetSQL("select id, name, amount, raw, x, name || '!' as Shout from t");
  q.Open();
  ASSERT_EQ(q.FieldCount(), 6);
  const char* names[] = {"id", "name", "amount", "raw", "x", "Shout"};
  // Declared types come back as written. The untyped x and the expression column have none, so
  // they read as empty.
  const char* types[] = {"INTEGER", "varchar(20)", "decimal(10,2)", "BLOB", "", ""};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(q.FieldName(i), names[i]);
    EXPECT_EQ(q.FieldDeclType(i), types[i]);
  }
  // Name lookup ignores case, and -1 marks a missing name.
  EXPECT_EQ(q.FieldIndex("SHOUT"), 5);
  EXPECT_EQ(q.FieldIndex("missing"), -1);
}

// SQLite's affinity rules, applied in order: a type containing INT is integer, so POINT is too.
// CHAR, CLOB or TEXT make text. BLOB or no type make blob. REAL, FLOA or DOUB make real. Anything
// else is numeric.
TEST(Affinity, SqliteRulesForDeclaredTypes) {
  const struct {
    const char* type;
    TAffinity affinity;
  } cases[] = {
      {"INTEGER", TAffinity::afInteger},      {"unsigned big int", TAffinity::afInteger},
      {"POINT", TAffinity::afInteger},        {"varchar(20)", TAffinity::afText},
      {"NCHAR(5)", TAffinity::afText},        {"clob", TAffinity::afText},
      {"text", TAffinity::afText},            {"blob", TAffinity::afBlob},
      {"", TAffinity::afBlob},                {"real", TAffinity::afReal},
      {"double precision", TAffinity::afReal}, {"FLOAT", TAffinity::afReal},
      {"decimal(10,2)", TAffinity::afNumeric}, {"date", TAffinity::afNumeric},
      {"boolean", TAffinity::afNumeric},
  };
  for (const auto& c : cases) EXPECT_EQ(AffinityOf(c.type), c.affinity) << c.type;
}

// The count must match the rows really read. The CTE gives 2 rows times 4 = 8, "amount > 1" keeps
// 1.5, 2 and 4 = 3, and an unclosed block comment just runs to the end.
TEST_F(UniQueryTest, RecordCountOfStatementsWithAwkwardEndings) {
  const struct {
    const char* sql;
    std::int64_t count;
  } cases[] = {
      {"select * from t", 4},
      {"select * from t;", 4},
      {"select * from t ;  ;\n", 4},
      {"select * from t -- every row", 4},
      {"select * from t -- every row;", 4},
      {"select * from t where name = 'a;b' -- one", 1},
      {"select * from t where name <> 'x' /* unclosed", 4},
      {"with c(n) as (select 1 union all select 2) select * from c, t", 8},
      {"select 1; select * from t where amount > 1;", 3},
      {"select 1;; -- lead\n;select * from t", 4},
      {"select * from t where id > ?", 2},
      {"select * from t where 0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TUniQuery q(&connection_);
    // With counting on, RecordCount is the total before any row is read; it is checked again after
    // the loop.
    q.SetQueryRecCount(true);
    // Set before SetSQL and kept: with 2 bound, "id > ?" leaves ids 3 and 4. Statements without a
    // ? are unaffected by it.
    q.SetParam(1, 2);
    q.SetSQL(c.sql);
    q.Open();
    EXPECT_EQ(q.RecordCount(), c.count);
    std::int64_t rows = 0;
    for (; !q.Eof(); q.Next()) ++rows;
    EXPECT_EQ(rows, c.count);
    EXPECT_EQ(q.RecordCount(), c.count);
  }
}

TEST_F(UniQueryTest, RecordCountWithoutCountingIsTheRowsReadSoFar) {
  TUniQuery q(&connection_);
  q.SetSQL("select * from t");
  // Without counting, RecordCount is the number of rows fetched so far: 0 while closed, 1 after
  // Open, 2 after one Next, and 0 again after Close.
  EXPECT_EQ(q.RecordCount(), 0);  // closed
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  q.Next();
  EXPECT_EQ(q.RecordCount(), 2);
  q.Close();
  EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(UniQueryTest, ACountThatCannotRunRaisesAndLeavesTheRowsReadable) {
  TUniQuery q(&connection_);
  q.SetQueryRecCount(true);
  q.SetSQL("pragma table_info('t')");
  q.Open();
  EXPECT_THROW(q.RecordCount(), Exception);
  EXPECT_EQ(q.AsText(1), "id");
  q.Next();
  EXPECT_EQ(q.AsText(1), "name");
}

TEST_F(UniQueryTest, SeveralStatementsDeliverTheLastOnesRows) {
  TUniQuery q(&connection_);
  q.SetQueryRecCount(true);
  q.SetSQL(
      "create table m(a);\n"
      "insert into m values (3), (1), (2);\n"
      "select 'discarded';\n"
      "-- the rows:\n"
      "select a from m order by a; -- done\n");
  q.Open();
  // RowsAffected is 3, the insert's count, since the selects after it change nothing.
  EXPECT_EQ(q.RowsAffected(), 3);
  ASSERT_EQ(q.FieldCount(), 1);
  EXPECT_EQ(q.FieldName(0), "a");
  std::string seen;
  for (; !q.Eof(); q.Next()) seen += std::to_string(q.AsInt64(0));
  EXPECT_EQ(seen, "123");
  EXPECT_EQ(q.RecordCount(), 3);
  // StatementSQL holds only the last statement, the one that supplies the rows.
  EXPECT_NE(q.StatementSQL().find("select a from m"), std::string_view::npos);
  EXPECT_EQ(q.StatementSQL().find("insert"), std::string_view::npos);
}

TEST_F(UniQueryTest, AFailingStatementInTheMiddleKeepsWhatRanBefore) {
  TUniQuery q(&connection_);
  q.SetSQL("insert into t(name) values ('z'); insert into nosuch values (1); select 1");
  // The first insert runs before the failure and stays, making 5 rows. The select after the
  // failing statement is never reached and the query stays inactive.
  EXPECT_EQ(Error(q), "no such table: nosuch");
  EXPECT_FALSE(q.Active());
  TUniQuery c(&connection_);
  c.SetSQL("select count(*) from t");
  c.Open();
  EXPECT_EQ(c.AsInt64(0), 5);
}

TEST_F(UniQueryTest, OpenFailures) {
  TUniQuery q(&connection_);
  // Text holding only a comment and ";" is refused before SQLite sees any statement; a syntax
  // error passes SQLite's own message through.
  q.SetSQL("  -- nothing here\n ; ");
  EXPECT_EQ(Error(q), "The SQL text holds no statement");
  q.SetSQL("selec 1");
  EXPECT_EQ(Error(q), "near \"selec\": syntax error");
  TUniQuery loose;
  loose.SetSQL("select 1");
  // A query without a connection and one whose connection is closed get different messages.
  EXPECT_EQ(Error(loose), "The query has no connection");
  TUniConnection closed;
  TUniQuery onClosed(&closed);
  onClosed.SetSQL("select 1");
  EXPECT_EQ(Error(onClosed), "The connection is not open");
}

TEST_F(UniQueryTest, AnErrorOnALaterRowIsRaisedByNext) {
  connection_.ExecSQL("create table o(v); insert into o values (1), (-9223372036854775808);");
  TUniQuery q(&connection_);
  // abs of the smallest 64-bit integer has no positive value, so SQLite fails when it steps to the
  // second row. Open only reaches the first row, so the error surfaces at Next, which leaves the
  // cursor at Eof.
  q.SetSQL("select abs(v) from o order by rowid");
  q.Open();
  EXPECT_EQ(q.AsInt64(0), 1);
  try {
    q.Next();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "integer overflow");
  }
  EXPECT_TRUE(q.Eof());
}

TEST_F(UniQueryTest, FetchRowsAcceptsOneTo65535) {
  TUniQuery q(&connection_);
  // 1 and 65535 are the ends of the accepted range.
  for (int ok : {1, 50, 65535}) {
    q.SetFetchRows(ok);
    EXPECT_EQ(q.FetchRows(), ok);
  }
  for (int bad : {0, -1, 65536}) {
    try {
      q.SetFetchRows(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "FetchRows must be 1..65535");
    }
  }
  // A rejected value leaves the last accepted one in place.
  EXPECT_EQ(q.FetchRows(), 65535);
}

TEST_F(UniQueryTest, ExecSqlCountsChangedRowsOnly) {
  TUniQuery q(&connection_);
  // id >= 3 matches ids 3 and 4, hence 2.
  q.SetSQL("update t set amount = 0 where id >= ?");
  q.SetParam(1, std::int64_t{3});
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  // DDL and SELECT change nothing, whatever ran before them.
  q.SetSQL("create table z(a); select * from t");
  // The parameter bound for the update is dropped, since the new text has no placeholder.
  q.ClearParams();
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 0);
  // A statement without result opened as a query runs once and has no rows.
  q.SetSQL("delete from t where name = 'a'");
  // Opened as a query, the delete still runs: it removes the single row named 'a', while 'a;b' is
  // a different value.
  q.Open();
  EXPECT_TRUE(q.Active());
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.FieldCount(), 0);
  EXPECT_EQ(q.RowsAffected(), 1);
  q.SetQueryRecCount(true);
  EXPECT_EQ(q.RecordCount(), 0);
}

// The quote-laden text is compared as a plain value and matches no name; had it been pasted, the
// OR would have matched every row.
TEST_F(UniQueryTest, ParametersAreBoundNotPasted) {
  TUniQuery q(&connection_);
  q.SetSQL("select count(*) from t where name = ?");
  q.SetParam(1, "a' or '1'='1");
  q.Open();
  EXPECT_EQ(q.AsInt64(0), 0);
  q.SetParam(1, "a;b");  // takes effect at the next Open
  q.Close();
  q.Open();
  EXPECT_EQ(q.AsInt64(0), 1);
  // Numbered placeholders bind by number, not by position: ?2 comes first and gets "two".
  q.SetSQL("select ?2, ?1, ?3");
  q.SetParam(1, 1.25);
  q.SetParam(2, "two");
  q.Open();
  EXPECT_EQ(q.AsText(0), "two");
  EXPECT_EQ(q.AsDouble(1), 1.25);
  EXPECT_TRUE(q.IsNull(2));  // never set
}

TEST_F(UniQueryTest, ReadingRowsAllocatesNothingPerValue) {
  connection_.ExecSQL(
      "create table big(i, r, s, b);"
      "with recursive n(k) as (select 1 union all select k + 1 from n where k < 2000)"
      " insert into big select k, k / 7.0, 'text value number ' || k, randomblob(16) from n;");
  TUniQuery q(&connection_);
  q.SetSQL("select i, r, s, b, null from big");
  q.Open();
  std::size_t bytes = 0;
  double sum = 0;
  // The snapshot is taken after Open, so only Next and the accessors in the loop are counted.
  const long before = gAllocations.load();
  for (; !q.Eof(); q.Next()) {
    for (int c = 0; c < q.FieldCount(); ++c) {
      switch (q.ValueType(c)) {
        case TValueType::vtInteger: sum += static_cast<double>(q.AsInt64(c)); break;
        case TValueType::vtFloat: sum += q.AsDouble(c); break;
        case TValueType::vtText: bytes += q.AsText(c).size(); break;
        case TValueType::vtBlob: bytes += q.AsBlob(c).size(); break;
        case TValueType::vtNull: break;
      }
    }
  }
  // Any allocation during the loop, for any value of any row, makes this difference non-zero.
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(q.RecNo(), 2000);
  // Blobs alone give exactly 32000 bytes, so going past that shows the text was read as well.
  EXPECT_GT(bytes, 2000u * 16);
  EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace qb
