/*
 * Checks lists of item names and the sessions that run over several tables. A comma-separated text
 * with CSV-style quoting round-trips, and the selected items are read from the SelectedItems key
 * with several older keys as fallbacks. A schema choice hands one item at a time to a table
 * source. Several-tables sessions are checked both when every table goes into one file and when
 * each table gets its own file through the item map. Loading whole sessions from files checks that
 * the source set and the item map agree on how many tables run.
 */
#include <gtest/gtest.h>

#include "session/FileDestOptions.h"
#include "session/TableSourceOptions.h"
#include "tests/session/SessionTestEnv.h"

namespace qb {
namespace {

using test::TSessionTestEnv;

// A name is quoted when it holds a blank, comma, double quote, tab or NUL, or when it is the only
// name and is empty. An inner double quote is doubled. An empty name among others and non-ASCII
// bytes are written bare. An empty list gives empty text.
TEST(ItemSets, DelimitedNames) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::string text;
  } cases[] = {
      {"plain", {"orders", "customers"}, "orders,customers"},
      {"blank", {"orders", "order items", "customers"}, "orders,\"order items\",customers"},
      {"comma", {"a,b"}, "\"a,b\""},
      {"double quote", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"tab", {"a\tb"}, "\"a\tb\""},
      {"single empty name", {""}, "\"\""},
      {"empty name among others", {"a", "", "b"}, "a,,b"},
      {"non-ASCII", {"b\xC3\xA4ume"}, "b\xC3\xA4ume"},
      {"NUL inside a name", {"a\0b"s}, "\"a\0b\""s},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DelimitedText(c.names), c.text);
    EXPECT_EQ(ParseDelimitedText(c.text), c.names);
  }
  // Reading: blanks separate names outside quotes; a trailing comma adds an
  // empty name.
  EXPECT_EQ(ParseDelimitedText("  a b, c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ParseDelimitedText("a,"), (std::vector<std::string>{"a", ""}));
  // An unclosed quote takes the rest of the text as one name.
  EXPECT_EQ(ParseDelimitedText("\"open"), (std::vector<std::string>{"open"}));
  // Outside quotes a NUL byte separates names like every character up to the
  // blank; every text ends in a list.
  EXPECT_EQ(ParseDelimitedText("a\0b"s), (std::vector<std::string>{"a", "b"}));
  // A lone NUL gives an empty list. In "\0\0a,\0" the NUL after the comma adds no empty name,
  // unlike the bare trailing comma above, but ",\0," still gives three empty names.
  EXPECT_EQ(ParseDelimitedText("\0"s), (std::vector<std::string>{}));
  EXPECT_EQ(ParseDelimitedText("\0\0a,\0"s), (std::vector<std::string>{"a"}));
  EXPECT_EQ(ParseDelimitedText(",\0,"s), (std::vector<std::string>{"", "", ""}));
  // Inside quotes a NUL is kept as part of the name.
  EXPECT_EQ(ParseDelimitedText("\"x\0"s), (std::vector<std::string>{"x\0"s}));
}

// SelectedItems wins over Tables and TableMaps, and Tables wins over SelectedTables. In TableMaps
// each "|" entry starts with a flag: "True", "1" or "-1" keeps the name after the first "#", "0"
// drops it, and later parts are ignored. A TableMaps value that keeps no name falls through to
// SelectedTables. Blanks around "=" and at the end of the value are trimmed.
TEST(ItemSets, SelectedItemsAndOlderKeys) {
  struct Case {
    const char* lines;
    std::vector<std::string> items;
  } cases[] = {
      {"SelectedItems=orders,\"order items\",customers\n", {"orders", "order items", "customers"}},
      {"SelectedItems=\"order items\",orders,\"order lines\"\n", {"order items", "orders", "order lines"}},
      {"SelectedItems=\"order items\"\n", {"order items"}},
      {"SelectedItems = \"a\"\"b\",\"c d\" \n", {"a\"b", "c d"}},
      {"Tables=\"order items\",\"x y\"\n", {"order items", "x y"}},
      {"Tables=orders,items\n", {"orders", "items"}},
      {"Collections=c1\n", {"c1"}},
      {"TableMaps=True#orders#x|0#customers|-1#items\n", {"orders", "items"}},
      {"SelectedItems=a\nTables=b\nTableMaps=1#c\n", {"a"}},
      {"SelectedTables=orders,\"order items\"\n", {"orders", "order items"}},
      {"Tables=a\nSelectedTables=b\n", {"a"}},
      {"TableMaps=0#a\nSelectedTables=b\n", {"b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TSessionTestEnv env;
    test::WriteFile(env.File("items.uls"), std::string("[Unload]\n") + c.lines);
    TSourceItemsOptions items;
    items.LoadFromFile(env.File("items.uls"), "Unload");
    EXPECT_EQ(items.Items, c.items);
  }
}

// IndexOfItem matches regardless of letter case and returns -1 for an unknown name. The choice
// description is a database file path until a schema is set, and then it is the schema.
TEST(ItemSets, SchemaChoice) {
  TSessionTestEnv env;
  TSchemaChoiceOptions choice;
  choice.ItemsOptions().Items = {"orders", "Customers"};
  EXPECT_EQ(choice.GetFirstItem(), "orders");
  EXPECT_EQ(choice.GetChoiceCount(), 2);
  EXPECT_EQ(choice.IndexOfItem("customers"), 1);
  EXPECT_EQ(choice.IndexOfItem("items"), -1);
  EXPECT_EQ(choice.GetChoiceDescription(), "/data/shop.db");
  choice.SchemaOptions().Schema = "main";
  EXPECT_EQ(choice.GetChoiceDescription(), "main");

  TTableSourceOptions source;
  // ApplyItem copies the item name, its label and the schema into both the schema options and the
  // table options of the source.
  choice.ApplyItem(source, 1);
  EXPECT_EQ(source.GetItemName(), "Customers");
  EXPECT_EQ(source.ItemLabel(), "Customers");
  EXPECT_EQ(source.SchemaOptions().Schema, "main");
  EXPECT_EQ(source.TableOptions().Schema, "main");
  try {
    choice.ApplyItem(source, 2);
    ADD_FAILURE();
  } catch (const Exception& error) {
    // An index past the item count throws with the index in the message.
    EXPECT_STREQ(error.what(), "TSchemaChoiceOptions.ApplyItem Error Index: 2");
  }
}

// A several-tables session over the tables.
std::unique_ptr<TConvertSession> TablesSession(TSessionTestEnv& env, const std::string& kind, const std::string& dest,
                                               const std::vector<std::string>& tables) {
  // The reference casts throw std::bad_cast if the session's source set or choice is of another
  // type. The item map gets the same tables only when it is the N-to-N kind, because the N-to-1
  // session has no per-table map.
  auto session = env.NewSession(kind, dest);
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
  dynamic_cast<TSchemaChoiceOptions&>(sourceSet.Choice()).ItemsOptions().Items = tables;
  if (auto* map = dynamic_cast<TNToNItemMapOptions*>(&session->ItemMapOptions()))
    map->SourceColumnOptions().SetItems(tables);
  return session;
}

// Each table goes into one shared file. PrepareItem returns false here, the destination marks the
// first and last items, and the column selection made once stays in place for every table.
TEST(ItemSets, SeveralTablesIntoOneFile) {
  TSessionTestEnv env;
  auto session = TablesSession(env, "TableSetToSelectFile", "Csv", {"orders", "customers", "items"});
  auto& source = dynamic_cast<TTableSourceOptions&>(session->SourceSetOptions().CurrentSourceOptions());
  source.AddSelectedColumn(0, "id");
  TDestOptions& dest = session->DestSetOptions().CurrentDestOptions();
  ASSERT_EQ(session->GetItemCount(), 3);
  struct Step {
    const char* table;
    bool first;
    bool last;
  } steps[] = {{"orders", true, false}, {"customers", false, false}, {"items", false, true}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(steps[i].table);
    EXPECT_FALSE(session->PrepareItem(i));
    EXPECT_EQ(session->GetSourceItemName(), steps[i].table);
    EXPECT_TRUE(dest.NTo1);
    EXPECT_EQ(dest.FirstItem, steps[i].first);
    EXPECT_EQ(dest.LastItem, steps[i].last);
    EXPECT_FALSE(dest.TwentiethItem);
    EXPECT_TRUE(session->ConvertItem().MultiItems());
    // The column selection stays the same for every table.
    EXPECT_EQ(source.SelectedPositions(), std::vector<int>{0});
    // The test database records a sample read of each prepared table, so the last sample names the
    // current one.
    EXPECT_EQ(env.Database.Samples.back().Table, steps[i].table);
  }

  // Among indexes 18 to 20 of 21 items, PrepareItem returns true and TwentiethItem is set only at
  // index 19, the twentieth item.
  auto twenty = TablesSession(env, "TableSetToSelectFile", "Csv", std::vector<std::string>(21, "orders"));
  EXPECT_FALSE(twenty->PrepareItem(18));
  EXPECT_TRUE(twenty->PrepareItem(19));
  EXPECT_TRUE(twenty->DestSetOptions().CurrentDestOptions().TwentiethItem);
  EXPECT_FALSE(twenty->PrepareItem(20));
}

// Each table gets its own file. Excluding the first map entry leaves two items, so item 0 is
// origin 1, "sales/2019", and its file name has "/" replaced by "_" inside the frame's folder.
TEST(ItemSets, TablesToOneFileEach) {
  TSessionTestEnv env;
  auto session = TablesSession(env, "TableSetToSelectFileSet", "XmlSet", {"orders", "sales/2019", "customers"});
  env.Database.Tables["sales/2019"] = {{"day", "amount"}, {{"1", "2"}}};
  auto& map = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());
  map.Items()[0].Included = false;
  auto& frame = dynamic_cast<TFolderContainOptions&>(dynamic_cast<TNItemDestSetOptions&>(session->DestSetOptions()).Frame());
  frame.FolderOptions().DestFolder = "/exports";
  frame.FolderOptions().Encoding = "UTF-8";
  auto& source = dynamic_cast<TTableSourceOptions&>(session->SourceSetOptions().CurrentSourceOptions());
  auto& dest = dynamic_cast<TFileDestOptions&>(session->DestSetOptions().CurrentDestOptions());

  ASSERT_EQ(session->GetItemCount(), 2);
  source.AddSelectedColumn(0, "day");
  session->PrepareItem(0);
  EXPECT_EQ(session->GetSourceItemName(), "sales/2019");
  EXPECT_EQ(dest.FileOptions().DestFile, "/exports/sales_2019.xml");
  EXPECT_EQ(dest.FileOptions().Encoding, "UTF-8");
  EXPECT_EQ(session->GetDestItemName(), "sales_2019.xml");
  EXPECT_TRUE(dest.MultiFiles);
  // Preparing fills the map entry's destination name with the table name.
  EXPECT_EQ(map.Items()[1].DestItemName, "sales/2019");
  // Without MapColumns every table exports all its columns.
  EXPECT_TRUE(source.SelectedPositions().empty());
  EXPECT_EQ(dest.ColumnNames(), (std::vector<std::string>{"day", "amount"}));

  // With MapColumns set, both the selection and the destination's column names survive
  // PrepareItem.
  source.MapColumns = true;
  source.AddSelectedColumn(1, "name");
  dest.SetColumnNames({"kept"});
  session->PrepareItem(1);
  EXPECT_EQ(dest.FileOptions().DestFile, "/exports/customers.xml");
  EXPECT_EQ(source.SelectedPositions(), std::vector<int>{1});
  EXPECT_EQ(dest.ColumnNames(), std::vector<std::string>{"kept"});

  try {
    session->PrepareItem(2);
    ADD_FAILURE();
  } catch (const Exception& error) {
    // An index past the included items throws from GetOriginIndex with that index in the message.
    EXPECT_STREQ(error.what(), "TNToNItemMapOptions.GetOriginIndex(2)");
  }
  // GetOriginIndex skips the excluded first entry, so included positions 0 and 1 map to origins 1
  // and 2.
  EXPECT_EQ(map.GetOriginIndex(0), 1);
  EXPECT_EQ(map.GetOriginIndex(1), 2);
}

// When MapName throws, PrepareItem still succeeds. The error text is logged with an "[error]" and
// tab prefix, and the destination item name shown here is "orders.txt".
TEST(ItemSets, MapNameErrorIsLoggedAndTheNameKept) {
  class TFailingNames : public TFileItemMapDestColumnOptions {
  public:
    std::string MapName(const std::string& name) override { throw Exception("cannot map " + name); }
  };
  class TFactory : public TDBExportSessionObjectFactory {
  public:
    // The factory returns the failing name mapper for every destination type, so the session built
    // below uses it.
    std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string&) override {
      return std::make_unique<TFailingNames>();
    }
  };
  TSessionTestEnv env;
  TFactory factory;
  auto kind = NewConvertTypeOptions("TableSetToSelectFileSet");
  kind->DestType = "CsvSet";
  auto session = factory.NewSession(std::move(kind));
  dynamic_cast<TSchemaChoiceOptions&>(dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions()).Choice())
      .ItemsOptions()
      .Items = {"orders"};
  dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions()).SourceColumnOptions().SetItems({"orders"});
  test::TLogCapture log;
  session->PrepareItem(0);
  EXPECT_NE(log.Text().find("[error]\tcannot map orders"), std::string::npos);
  EXPECT_EQ(session->GetDestItemName(), "orders.txt");
}

// The fresh file has Columns=2 but no MapColumns key, so no selection is restored. The sample
// still comes from the first table.
TEST(ItemSets, LoadingSeveralTablesSessions) {
  TSessionTestEnv env;
  // Without "MapColumns=" anywhere the template stays fresh.
  const std::string fresh = env.File("fresh.ula");
  test::WriteFile(fresh, "[Unload]\nSourceType=TableSet\nDestType=CsvSet\nTables=orders,customers\nColumns=2\n");
  auto session = env.Factory.LoadConvertSession(fresh);
  TSourceOptions& source = session->SourceSetOptions().CurrentSourceOptions();
  EXPECT_TRUE(source.SelectedPositions().empty());
  EXPECT_EQ(source.GetItemName(), "orders");  // the sample shows the first table
  EXPECT_EQ(source.AllColumns().size(), 4u);
  EXPECT_EQ(session->GetItemCount(), 2);
  auto& map = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());
  // Each table named by Tables becomes an included map entry with an empty destination name.
  EXPECT_EQ(map.Items(), (std::vector<TItemMapItem>{{true, "orders", ""}, {true, "customers", ""}}));

  const std::string mapped = env.File("mapped.ula");
  test::WriteFile(mapped,
                  "[Unload]\nSourceType=TableSet\nDestType=CsvSet\nSelectedTables=items\nColumns=2\nMapColumns=1\n");
  session = env.Factory.LoadConvertSession(mapped);
  // With MapColumns=1, Columns=2 restores the selected position 1.
  EXPECT_EQ(session->SourceSetOptions().CurrentSourceOptions().SelectedPositions(), std::vector<int>{1});
  // The choice reads the item map's older key "SelectedTables" as well, so
  // the table it names can be applied.
  EXPECT_EQ(session->GetItemCount(), 1);
  EXPECT_EQ(session->SourceSetOptions().GetItemCount(), 1);
  EXPECT_NO_THROW(session->PrepareItem(0));
  EXPECT_EQ(session->GetSourceItemName(), "items");

  // Each table the choice selects through an older key gets its own file:
  // the item map reads the same keys, so such a file never runs no table.
  struct OlderKey {
    const char* content;
    std::vector<std::string> names;
  } olderKeys[] = {
      {"Tables=orders,customers\n", {"orders", "customers"}},
      {"SelectedTables=customers\n", {"customers"}},
      {"Collections=customers,orders\n", {"customers", "orders"}},
      {"TableMaps=True#orders|False#items|1#customers\n", {"orders", "customers"}},
      {"SelectedItems=orders\nTableMaps=True#customers\n", {"orders"}},
  };
  // For each older key, the item map entries, the session item count and the source set item count
  // all match the names the choice selects. For example, TableMaps drops the entry flagged
  // "False", and SelectedItems wins over TableMaps.
  for (const OlderKey& c : olderKeys) {
    SCOPED_TRACE(c.content);
    const std::string older = env.File("older.ula");
    test::WriteFile(older, std::string("[Unload]\nSourceType=TableSet\nDestType=CsvSet\n") + c.content);
    session = env.Factory.LoadConvertSession(older);
    std::vector<TItemMapItem> expected;
    for (const std::string& name : c.names) expected.push_back({true, name, ""});
    EXPECT_EQ(dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions()).Items(), expected);
    EXPECT_EQ(session->GetItemCount(), static_cast<int>(c.names.size()));
    EXPECT_EQ(session->SourceSetOptions().GetItemCount(), static_cast<int>(c.names.size()));
  }

  // A list whose first and last names are quoted keeps its quotes.
  const std::string quoted = env.File("quoted.ula");
  test::WriteFile(quoted, "[Unload]\nSourceType=TableSet\nDestType=CsvSet\nSelectedItems=\"orders\",\"customers\"\n");
  session = env.Factory.LoadConvertSession(quoted);
  EXPECT_EQ(dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions()).Items(),
            (std::vector<TItemMapItem>{{true, "orders", ""}, {true, "customers", ""}}));

  // Several tables into one file always load the template; with no table
  // chosen there is no sample to read.
  const std::string none = env.File("none.uls");
  test::WriteFile(none, "[Unload]\nSourceType=TableSet\nDestType=Txt\nColumns=2\n");
  // The Txt destination makes this a several-tables-into-one-file session. Columns=2 still gives
  // selected position 1, while the item count is zero because no table is named.
  session = env.Factory.LoadConvertSession(none);
  EXPECT_EQ(session->SourceSetOptions().CurrentSourceOptions().SelectedPositions(), std::vector<int>{1});
  EXPECT_EQ(session->GetItemCount(), 0);
}

}  // namespace
}  // namespace qb
