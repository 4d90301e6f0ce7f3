/*
 * Table and query source options are checked against the fake source database of the session
 * environment. Each table test writes a section, loads TTableSourceOptions from it and refreshes,
 * which reads a sample through the fake database. PrepareConvert then resolves the chosen columns
 * into a select statement with bracket-quoted names, or fails with a message. Other tests cover
 * the older keys that are still read, the selection helpers, descriptions and SameAs, saving,
 * schema and view lists, query text stored with line-break markers, and the case of no logged-on
 * database.
 */
#include <gtest/gtest.h>

#include "session/QuerySourceOptions.h"
#include "base/SessionFile.h"
#include "session/TableSourceOptions.h"
#include "tests/session/SessionTestEnv.h"

namespace qb {
namespace {

using test::TSessionTestEnv;

// Writes an [Unload] section (or another) with the lines and loads table
// options from it.
std::unique_ptr<TTableSourceOptions> LoadTable(TSessionTestEnv& env, const std::string& lines,
                                               const std::string& section = "Unload") {
  // Every call writes the same file in the environment's folder, so each load replaces the lines
  // of the one before.
  const std::string file = env.File("source.uld");
  test::WriteFile(file, "[" + section + "]\n" + lines);
  auto options = std::make_unique<TTableSourceOptions>();
  options->LoadFromFile(file, section);
  // Refresh reads the sample that supplies the columns PrepareConvert later matches the selection
  // against.
  options->Refresh();
  return options;
}

TEST(SourceOptions, TableSelectionAndStatement) {
  // Columns holds 1-based positions separated by '|', which PrepareConvert turns into 0-based
  // positions: Columns=1|3 on items (a to e) gives {0,2} and select [a],[c]. A position past the
  // last column is dropped, yet Columns=0|2 ends with every column. Names win over positions,
  // match regardless of case, and are written as the table spells them. Older keys hold
  // comma-separated names with optional quotes.
  struct Case {
    const char* name;
    const char* lines;
    const char* sql;
    std::vector<int> positions;
  } cases[] = {
      {"no selection exports every column in table order", "SourceTable=orders\n",
       "select [id],[customer],[total],[placed] from [orders]", {0, 1, 2, 3}},
      {"columns 1|3 of five", "SourceTable=items\nColumns=1|3\n", "select [a],[c] from [items]", {0, 2}},
      {"selection order is output order", "SourceTable=items\nColumns=5|1\n", "select [e],[a] from [items]", {4, 0}},
      {"a selection beyond the last column is dropped", "SourceTable=single\nColumns=1|3\n",
       "select [only] from [single]", {0}},
      {"position 0 does not exist either", "SourceTable=items\nColumns=0|2\n",
       "select [a],[b],[c],[d],[e] from [items]", {0, 1, 2, 3, 4}},
      {"blanks around the table name", "SourceTable= customers \n", "select [id],[name] from [customers]", {0, 1}},
      {"a schema qualifies the table", "SourceSchema=main\nSourceTable=customers\n",
       "select [id],[name] from [main].[customers]", {0, 1}},
      {"older keys Schema and Table", "Schema=main\nTable=items\nColumns=2\n", "select [b] from [main].[items]", {1}},
      {"older column names of an Unload section", "SourceTable=items\nUnloadFields=\"e\",b\n",
       "select [e],[b] from [items]", {4, 1}},
      {"older column names quoted first and last", "SourceTable=items\nUnloadFields=\"e\",\"b\"\n",
       "select [e],[b] from [items]", {4, 1}},
      {"older selected names of an Unload section", "SourceTable=items\nSelectedFields=d,\"a\"\n",
       "select [d],[a] from [items]", {3, 0}},
      {"names and positions that agree", "SourceTable=items\nColumns=1|3\nSelectedColumnNames=a|c\n",
       "select [a],[c] from [items]", {0, 2}},
      {"names decide over positions that moved", "SourceTable=items\nColumns=2|3\nSelectedColumnNames=a|c\n",
       "select [a],[c] from [items]", {0, 2}},
      {"names decide over positions beyond the last column",
       "SourceTable=single\nColumns=4|5\nSelectedColumnNames=only\n", "select [only] from [single]", {0}},
      {"names without positions, letter case ignored", "SourceTable=items\nSelectedColumnNames=E|a\n",
       "select [e],[a] from [items]", {4, 0}},
      {"empty names are no choice", "SourceTable=items\nColumns=2\nSelectedColumnNames=|\n", "select [b] from [items]",
       {1}},
      {"a view", "SourceTable=big_orders\nShowViews=1\n", "select [id],[total] from [big_orders]", {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new environment per case starts with an empty list of recorded samples.
    TSessionTestEnv env;
    auto options = LoadTable(env, c.lines);
    options->PrepareConvert();
    EXPECT_EQ(options->Statement().Sql, c.sql);
    EXPECT_EQ(options->Statement().Kind, "Table");
    EXPECT_EQ(options->SelectedPositions(), c.positions);
    // The sample was read with the statement of all columns.
    ASSERT_FALSE(env.Database.Samples.empty());
    // rfind from position 0 is a starts-with check: the last sample read selected all columns,
    // whatever the statement then picks.
    EXPECT_EQ(env.Database.Samples.back().Sql.rfind("select * from ", 0), 0u);
  }
}

// A chosen name the table does not have fails the item with a message that
// names every such column; nothing is read.
TEST(SourceOptions, ChosenNamesTheTableLacksFail) {
  // Missing names are listed in chosen order, with "column" or "columns" according to their count.
  // The third case shows that names from the older UnloadFields key are checked the same way.
  struct Case {
    const char* lines;
    const char* message;
  } cases[] = {
      {"SourceTable=items\nColumns=1|2|3\nSelectedColumnNames=a|gone|c\n",
       "Table \"items\" has no column \"gone\", chosen in the session."},
      {"SourceTable=items\nSelectedColumnNames=x|a|y\n",
       "Table \"items\" has no columns \"x\", \"y\", chosen in the session."},
      {"SourceTable=items\nUnloadFields=a,zz\n", "Table \"items\" has no column \"zz\", chosen in the session."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TSessionTestEnv env;
    auto options = LoadTable(env, c.lines);
    try {
      options->PrepareConvert();
      // Reaching this line means PrepareConvert returned, so the statement it built is printed.
      ADD_FAILURE() << "prepared: " << options->Statement().Sql;
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// The selection PrepareConvert completes or fits is not the session's: the
// next conversion starts from the session's choice again, so a source whose
// columns changed in between is read as the session says.
TEST(SourceOptions, PrepareKeepsTheChosenSelection) {
  TSessionTestEnv env;
  auto options = LoadTable(env, "SourceTable=items\n");
  // With no choice, PrepareConvert fills in every column name. After switching the item to single,
  // the statement still comes from single's own column, not from the five names just filled in.
  options->PrepareConvert();
  EXPECT_EQ(options->SelectedNames(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  options->SetItemName("single");
  options->PrepareConvert();
  EXPECT_EQ(options->Statement().Sql, "select [only] from [single]");
  // RestoreChosenSelection goes back to what was loaded, which here is no selection at all.
  options->RestoreChosenSelection();
  EXPECT_TRUE(options->SelectedNames().empty());
  EXPECT_TRUE(options->SelectedPositions().empty());

  auto chosen = LoadTable(env, "SourceTable=items\nColumns=5|4\nSelectedColumnNames=b|a\n");
  chosen->PrepareConvert();
  // The names b|a override the positions 5|4, so the prepared positions are {1,0}; restoring
  // brings back the loaded positions {4,3} together with the names.
  EXPECT_EQ(chosen->SelectedPositions(), (std::vector<int>{1, 0}));
  chosen->RestoreChosenSelection();
  EXPECT_EQ(chosen->SelectedPositions(), (std::vector<int>{4, 3}));
  EXPECT_EQ(chosen->SelectedNames(), (std::vector<std::string>{"b", "a"}));
}

TEST(SourceOptions, SampleOfTenRows) {
  TSessionTestEnv env;
  auto options = LoadTable(env, "SourceTable=orders\n");
  EXPECT_EQ(options->AllColumns(), (std::vector<std::string>{"id", "customer", "total", "placed"}));
  // orders holds 12 rows but the sample keeps 10, the tenth being row 10.
  ASSERT_EQ(options->SampleRows().size(), 10u);
  EXPECT_EQ(options->SampleRows()[9], (std::vector<std::string>{"id10", "customer10", "total10", "placed10"}));
  EXPECT_EQ(options->GetColumnCount(), 4);
  // IndexOfColumn ignores letter case and gives -1 for an unknown name.
  EXPECT_EQ(options->IndexOfColumn("TOTAL"), 2);
  EXPECT_EQ(options->IndexOfColumn("nothing"), -1);
  // The sample statement has kind Table, no schema, and selects all columns of the quoted table.
  EXPECT_EQ(env.Database.Samples.back(), (TSourceStatement{"Table", "", "orders", "select * from [orders]", {}}));
}

TEST(SourceOptions, OlderColumnNames) {
  TSessionTestEnv env;
  // "SelectedFields" and "UnloadFields" both choose the columns by name.
  auto selected = LoadTable(env, "SourceTable=items\nSelectedFields=\"c\",a\n");
  EXPECT_EQ(selected->SelectedNames(), (std::vector<std::string>{"c", "a"}));
  EXPECT_TRUE(selected->LegacyColumns());
  EXPECT_EQ(selected->GetSelectedSourceNames(), (std::vector<std::string>{"c", "a"}));
  auto quoted = LoadTable(env, "SourceTable=items\nSelectedFields=\"c\",\"a\"\n");
  EXPECT_EQ(quoted->SelectedNames(), (std::vector<std::string>{"c", "a"}));
  auto unload = LoadTable(env, "SourceTable=items\nUnloadFields=d,\"b\"\n");
  EXPECT_TRUE(unload->LegacyColumns());
  EXPECT_EQ(unload->GetSelectedSourceNames(), (std::vector<std::string>{"d", "b"}));
  // The newer key wins, and only a section named Unload has older names.
  auto newer = LoadTable(env, "SourceTable=items\nSelectedColumnNames=e\nUnloadFields=d\n");
  EXPECT_FALSE(newer->LegacyColumns());
  EXPECT_EQ(newer->SelectedNames(), std::vector<std::string>{"e"});
  // Under a section named Convert the older key UnloadFields is not read, so nothing is chosen.
  auto convert = LoadTable(env, "SourceTable=items\nUnloadFields=d\n", "Convert");
  EXPECT_TRUE(convert->SelectedNames().empty());
}

TEST(SourceOptions, SchemaViewsAndBooleans) {
  TSessionTestEnv env;
  // New schema options take the database's current schema, or its default schema when the current
  // one is empty.
  env.Database.Current = "";
  env.Database.Default = "main";
  TSourceSchemaOptions fresh;
  EXPECT_EQ(fresh.Schema, "main");
  // Without views, Names lists only the tables, in sorted order.
  EXPECT_EQ(fresh.Names(), (std::vector<std::string>{"customers", "items", "orders", "single"}));
  env.Database.Current = "archive";
  EXPECT_EQ(TSourceSchemaOptions().Schema, "archive");

  struct Case {
    const char* showViews;
    bool expected;
  } cases[] = {{"ShowViews=-1\n", true}, {"ShowViews=1\n", true}, {"ShowViews=True\n", true},
               {"ShowViews=yes\n", true},  {"ShowViews=No\n", false},  {"ShowViews=maybe\n", false},
               {"ShowViews=0\n", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showViews);
    auto options = LoadTable(env, std::string("SourceTable=orders\n") + c.showViews);
    EXPECT_EQ(options->SchemaOptions().ShowViews, c.expected);
    EXPECT_EQ(options->TableOptions().ShowViews, c.expected);
    EXPECT_EQ(options->SchemaOptions().Names().size(), c.expected ? 5u : 4u);
    // A missing schema keeps the one the options were created with.
    EXPECT_EQ(options->SchemaOptions().Schema, "archive");
  }
}

TEST(SourceOptions, OlderTableKeyIsKeptWhenSaving) {
  TSessionTestEnv env;
  const std::string file = env.File("source.uld");
  // SourceTable is present but empty, so the older key Table supplies the item name.
  test::WriteFile(file, "[Unload]\r\nSourceTable=\r\nTable=orders\r\n");
  TTableSourceOptions options;
  options.LoadFromFile(file, "Unload");
  EXPECT_EQ(options.GetItemName(), "orders");
  // Saving writes the newer key and keeps the older Table key with the same value, followed by
  // each other key with its empty or zero value.
  options.SaveToFile(file, "Unload");
  EXPECT_EQ(test::ReadLines(file), (std::vector<std::string>{"[Unload]", "SourceTable=orders", "Table=orders",
                                                             "Columns=", "SelectedColumnNames=", "MapColumns=0",
                                                             "SourceSchema=", "ShowViews=0"}));
}

TEST(SourceOptions, SelectionOperations) {
  TSessionTestEnv env;
  auto options = LoadTable(env, "SourceTable=orders\n");
  // The selection keeps the order of adding, so SelectedIndexOf(0) is 1, because id was added
  // second.
  options->AddSelectedColumn(2, "total");
  options->AddSelectedColumn(0, "id");
  EXPECT_TRUE(options->IsColumnSelected(0));
  EXPECT_FALSE(options->IsColumnSelected(1));
  EXPECT_EQ(options->SelectedIndexOf(0), 1);
  EXPECT_EQ(options->SelectedIndexOf(3), -1);
  EXPECT_EQ(options->GetSelectedCount(), 2);
  EXPECT_EQ(options->GetSelectedSourceNames(), (std::vector<std::string>{"total", "id"}));
  EXPECT_FALSE(options->SelectionIsWholeSource());
  options->ClearSelection();
  EXPECT_EQ(options->GetSelectedCount(), 0);
  options->SelectAllColumns();
  EXPECT_TRUE(options->SelectionIsWholeSource());

  struct Case {
    // A named selection counts as the whole source only when it holds every column in table order
    // under the table's own names. Swapping two columns, or naming the last one "date", is not
    // whole.
    const char* name;
    std::vector<std::pair<int, std::string>> selection;
    bool whole;
  } cases[] = {
      {"every column in order", {{0, "id"}, {1, "customer"}, {2, "total"}, {3, "placed"}}, true},
      {"every column, other order", {{1, "customer"}, {0, "id"}, {2, "total"}, {3, "placed"}}, false},
      {"names decide when given", {{0, "id"}, {1, "customer"}, {2, "total"}, {3, "date"}}, false},
      {"a part", {{0, "id"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options->ClearSelection();
    for (const auto& [position, name] : c.selection) options->AddSelectedColumn(position, name);
    EXPECT_EQ(options->SelectionIsWholeSource(), c.whole);
  }
  // Without names the number of positions decides.
  auto positions = LoadTable(env, "SourceTable=orders\nColumns=4|3|2|1\n");
  EXPECT_TRUE(positions->SelectedNames().empty());
  // The positions 4|3|2|1 count as whole even though they are reversed, because there are four of
  // them.
  EXPECT_TRUE(positions->SelectionIsWholeSource());
}

TEST(SourceOptions, DescriptionsAndSameAs) {
  TSessionTestEnv env;
  auto table = LoadTable(env, "SourceSchema=main\nSourceTable=orders\n");
  // The schema and table are joined with a dot after the database name.
  EXPECT_EQ(table->GetSourceDescription(), "DB: /data/shop.db, Table: main.orders");
  EXPECT_EQ(table->GetDescription(),
            "DataConvertModel class TTableSourceOptions\r\nSource:DB: /data/shop.db, Table: main.orders");
  auto other = LoadTable(env, "SourceSchema=main\nSourceTable=orders\n");
  // MapColumns, Columns, ShowViews and a missing schema each make SameAs false on their own, and a
  // query source never equals this table source.
  EXPECT_TRUE(table->SameAs(*other));
  other->MapColumns = true;
  EXPECT_FALSE(table->SameAs(*other));
  other = LoadTable(env, "SourceSchema=main\nSourceTable=orders\nColumns=1\n");
  EXPECT_FALSE(table->SameAs(*other));
  other = LoadTable(env, "SourceSchema=main\nSourceTable=orders\nShowViews=1\n");
  EXPECT_FALSE(table->SameAs(*other));
  other = LoadTable(env, "SourceTable=orders\n");
  EXPECT_FALSE(table->SameAs(*other));
  TQuerySourceOptions query;
  EXPECT_FALSE(table->SameAs(query));
}

TEST(SourceOptions, Query) {
  TSessionTestEnv env;
  const std::string file = env.File("query.ulq");
  // In the file, line breaks are stored as "{<br>}". Loading turns them into CRLF and trims the
  // surrounding blanks but keeps the trailing semicolon.
  test::WriteFile(file, "[Unload]\nSql=  select id{<br>}from orders{<br>}where total > 1;  \n");
  TQuerySourceOptions query;
  query.LoadFromFile(file, "Unload");
  EXPECT_EQ(query.QueryOptions().Sql, "select id\r\nfrom orders\r\nwhere total > 1;");
  // The fake result is keyed without the semicolon, so PrepareConvert finds it only if the
  // semicolon is dropped from the statement.
  env.Database.Queries["select id\r\nfrom orders\r\nwhere total > 1"] = {{"id"}, {{"1"}, {"2"}}};
  query.PrepareConvert();
  EXPECT_EQ(query.Statement(), (TSourceStatement{"Query", "", "", "select id\r\nfrom orders\r\nwhere total > 1", {}}));
  EXPECT_EQ(query.SelectedNames(), std::vector<std::string>{"id"});
  // A query source reports both its item name and its label as "Data".
  EXPECT_EQ(query.GetItemName(), "Data");
  EXPECT_EQ(query.ItemLabel(), "Data");

  TQuerySourceOptions stored;
  stored.LoadFromFile(file, "Unload");
  TQuerySourceOptions blanks;
  blanks.QueryOptions().Sql = "\r\nselect id\r\nfrom orders\r\nwhere total > 1;\r\n";
  // Leading and trailing line breaks do not count for SameAs.
  EXPECT_TRUE(blanks.SameAs(stored));
  EXPECT_FALSE(blanks.SameAs(query));  // the prepared query selected its columns
  blanks.QueryOptions().Sql = "select id from orders";
  EXPECT_FALSE(blanks.SameAs(stored));

  // Three lines are stored on one line and read back with their breaks.
  TQuerySourceOptions saved;
  saved.QueryOptions().Sql = "select *\r\nfrom orders\r\norder by id";
  saved.SaveToFile(file, "Saved");
  EXPECT_EQ(TSessionFile(file).ReadString("Saved", "Sql"), "select *{<br>}from orders{<br>}order by id");
  TQuerySourceOptions loaded;
  loaded.LoadFromFile(file, "Saved");
  EXPECT_EQ(loaded.QueryOptions().Sql, saved.QueryOptions().Sql);

  struct Case {
    // Text of up to 84 characters is kept whole, and longer text is cut to 80 characters plus "
    // ...". Each "\xC3\xA4" pair is counted as one character: the third case is 83 characters but
    // 93 bytes and is kept whole, while 79 q, two pairs and 10 q make 91 characters and are cut
    // after the first pair.
    std::string sql;
    std::string description;
  } cases[] = {
      {std::string(84, 'q'), std::string(84, 'q')},
      {std::string(85, 'q'), std::string(80, 'q') + " ..."},
      // Characters are counted, not bytes.
      {"select '" + std::string(60, 'x') + "', '\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4'",
       "select '" + std::string(60, 'x') + "', '\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4'"},
      {std::string(79, 'q') + "\xC3\xA4\xC3\xA4" + std::string(10, 'q'), std::string(79, 'q') + "\xC3\xA4 ..."},
  };
  for (const Case& c : cases) {
    TQuerySourceOptions described;
    described.QueryOptions().Sql = c.sql;
    EXPECT_EQ(described.GetSourceDescription(), c.description);
  }
}

TEST(SourceOptions, BadQueryAndMissingDatabase) {
  TSessionTestEnv env;
  TQuerySourceOptions query;
  query.QueryOptions().Sql = "selec 1";
  // The fake database has no result for this SQL, so the sample read in Refresh throws.
  EXPECT_THROW(query.Refresh(), Exception);
  {
    // The database is uninstalled for this block and the earlier one is reinstalled when the block
    // ends.
    struct TNoDatabase {
      TSourceDatabase* installed = SetSourceDatabase(nullptr);
      ~TNoDatabase() { SetSourceDatabase(installed); }
    } none;
    TTableSourceOptions options;  // created without a database: no schema, no names
    EXPECT_TRUE(options.SchemaOptions().Names().empty());
    EXPECT_EQ(options.GetSourceDescription(), "DB: , Table: ");
    try {
      // Without a logged-on database, Refresh throws this message instead of reading a sample.
      options.Refresh();
      ADD_FAILURE();
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), "No source database is logged on.");
    }
  }
}

}  // namespace
}  // namespace qb
