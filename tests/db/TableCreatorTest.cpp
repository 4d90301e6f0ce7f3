#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/SqliteTableCreator.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"

namespace qb {
namespace {

// One column of a description: name, type, flags and default.
struct TColumn {
  TColumn(std::string name, std::string type, bool primaryKey = false, bool autoIncrement = false,
          std::string defaultValue = "", bool notNull = false)
      : Name(std::move(name)),
        Type(std::move(type)),
        PrimaryKey(primaryKey),
        AutoIncrement(autoIncrement),
        Default(std::move(defaultValue)),
        NotNull(notNull) {}
  std::string Name;
  std::string Type;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string Default;
  bool NotNull = false;
};

// One index of a description; Columns is a single comma-separated list, as TTableInfo stores it.
struct TIndex {
  TIndex(std::string name, std::string columns, bool unique = false)
      : Name(std::move(name)), Columns(std::move(columns)), Unique(unique) {}
  std::string Name;
  std::string Columns;
  bool Unique = false;
};

// Fills TTableInfo's per-column maps keyed by column name, writing each flag as "-1" for true and
// "0" for false. Indexes are keyed by their name, with the UNIQUE or NON_UNIQUE flag. The schema
// is left empty.
TTableInfo Describe(const std::string& table, const std::vector<TColumn>& columns,
                    const std::vector<TIndex>& indexes = {}) {
  TTableInfo info("", table);
  for (const TColumn& c : columns) {
    info.Columns.Add(c.Name);
    info.Types.Set(c.Name, c.Type);
    info.NotNull.Set(c.Name, c.NotNull ? "-1" : "0");
    info.PrimaryKey.Set(c.Name, c.PrimaryKey ? "-1" : "0");
    info.AutoIncrement.Set(c.Name, c.AutoIncrement ? "-1" : "0");
    info.Defaults.Set(c.Name, c.Default);
  }
  for (const TIndex& i : indexes) {
    info.IndexColumns.Set(i.Name, i.Columns);
    info.Flags.Set(i.Name, i.Unique ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}

// The logged-on test user is declared before the creator, so it exists while the creator is built
// and used. TableCreatorConfigTest shows the creator taking its default column type from that
// user's settings.
class TableCreatorTest : public testing::Test {
protected:
  test::TLogonUser user_;
  TSqliteTableCreator creator_;
};

TEST_F(TableCreatorTest, AnAutoIncrementKeyIsWrittenWithTheColumn) {
  // A single auto-increment key is written inline with "not null" and PRIMARY KEY AUTOINCREMENT,
  // and no constraint is added. The default becomes a quoted literal, and the double blanks are
  // part of the expected format.
  TTableInfo info = Describe("people", {{"id", "INTEGER", true, true}, {"name", "NVARCHAR(255)", false, false, "x"}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  EXPECT_EQ(creator_.CreateStatement(),
            "create table [people] (\r\n"
            "[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT,\r\n"
            "[name] NVARCHAR(255) DEFAULT 'x' \r\n"
            ")");
  EXPECT_TRUE(creator_.IndexStatements().empty());
  // SqlText is each statement followed by CRLF; here there is only the create statement.
  EXPECT_EQ(creator_.SqlText(), creator_.CreateStatement() + "\r\n");
}

TEST_F(TableCreatorTest, SeveralKeyColumnsMakeANamedKeyConstraint) {
  // With two key columns, each gets "not null" and one named constraint lists both. Column b's
  // empty type becomes the default NVARCHAR(255).
  TTableInfo info = Describe("t", {{"a", "INTEGER", true}, {"b", "", true}, {"c", "REAL"}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  EXPECT_EQ(creator_.CreateStatement(),
            "create table [t] (\r\n"
            "[a] INTEGER not null ,\r\n"
            "[b] NVARCHAR(255) not null ,\r\n"
            "[c] REAL,\r\n"
            "CONSTRAINT [pk_t] PRIMARY KEY([a],[b])\r\n"
            ")");
  // The constraint takes the table name without blanks and dashes.
  TTableInfo other = Describe("order lines-2026", {{"a", "INTEGER", true}});
  // Traced: "order lines-2026" loses its blank and turns the dash into "_", giving
  // pk_orderlines_2026.
  creator_.SetTableInfo(&other);
  creator_.BuildStatements();
  EXPECT_NE(creator_.CreateStatement().find("CONSTRAINT [pk_orderlines_2026] PRIMARY KEY([a])"), std::string::npos)
      << creator_.CreateStatement();
}

TEST_F(TableCreatorTest, IndexesAreNamedForTheirTableAndSkipKeyColumns) {
  // Index names get "_t" appended unless they already end in it, so ix_zip_t is kept. Blanks are
  // removed and "." becomes "_", so "ix city.zip" gives ixcity_zip_t. "city, zip" is split on
  // commas and trimmed. ix_key, which takes in the key column id, yields no statement. The
  // single-column unique index makes mail not null.
  TTableInfo info = Describe("t", {{"id", "INTEGER", true}, {"mail", "TEXT"}, {"city", "TEXT"}, {"zip", "TEXT"}},
                             {{"ux", "mail", true},
                              {"ix_key", "city,id", false},
                              {"ix city.zip", "city, zip", false},
                              {"ix_zip_t", "zip", false}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  EXPECT_EQ(creator_.CreateStatement(),
            "create table [t] (\r\n"
            "[id] INTEGER not null ,\r\n"
            "[mail] TEXT not null ,\r\n"
            "[city] TEXT,\r\n"
            "[zip] TEXT,\r\n"
            "CONSTRAINT [pk_t] PRIMARY KEY([id])\r\n"
            ")");
  EXPECT_EQ(creator_.IndexStatements(), (std::vector<std::string>{
                                            "create unique index [ux_t] on [t] ([mail])",
                                            "create index [ixcity_zip_t] on [t] ([city],[zip])",
                                            "create index [ix_zip_t] on [t] ([zip])",
                                        }));
  EXPECT_EQ(creator_.SqlText(), creator_.CreateStatement() + "\r\n" + creator_.IndexStatements()[0] + "\r\n" +
                                    creator_.IndexStatements()[1] + "\r\n" + creator_.IndexStatements()[2] + "\r\n");
}

TEST_F(TableCreatorTest, AnIndexNameTakenEarlierGetsANumber) {
  // Index "ix" would be named ix_t, which the first index already holds. The second index
  // therefore gets a generated name, i_ followed by one or two digits, which the regex accepts.
  TTableInfo info = Describe("t", {{"a", "TEXT"}, {"b", "TEXT"}}, {{"ix_t", "a"}, {"ix", "b"}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  ASSERT_EQ(creator_.IndexStatements().size(), 2u);
  EXPECT_EQ(creator_.IndexStatements()[0], "create index [ix_t] on [t] ([a])");
  EXPECT_TRUE(std::regex_match(creator_.IndexStatements()[1], std::regex(R"(create index \[i_\d{1,2}\] on \[t\] \(\[b\]\))")))
      << creator_.IndexStatements()[1];
}

TEST_F(TableCreatorTest, NotNullComesFromTheTickKeysAndSingleColumnUniqueIndexes) {
  // Only a's own flag gives "not null"; a unique index over two columns does not. After building,
  // the NotNull map holds "-1" for a and no entry at all for b, though Describe set "0" for it.
  TTableInfo info = Describe("t", {{"a", "TEXT", false, false, "", true}, {"b", "TEXT"}, {"c", "TEXT"}, {"d", "TEXT"}},
                             {{"u2", "c,d", true}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  EXPECT_EQ(creator_.CreateStatement(),
            "create table [t] (\r\n"
            "[a] TEXT not null ,\r\n"
            "[b] TEXT,\r\n"
            "[c] TEXT,\r\n"
            "[d] TEXT\r\n"
            ")");
  EXPECT_EQ(info.NotNull.Get("a"), "-1");
  EXPECT_FALSE(info.NotNull.Contains("b"));
}

TEST_F(TableCreatorTest, ColumnNamesThatDifferOnlyInCaseAreMadeUnique) {
  // Names are compared without case. NAME clashes with Name and becomes NAME_2; name_2 then
  // clashes with that and becomes name_2_2. The first spelling is kept.
  TTableInfo info = Describe("t", {{"Name", "TEXT"}, {"NAME", "TEXT"}, {"name_2", "TEXT"}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  EXPECT_EQ(creator_.CreateStatement(),
            "create table [t] (\r\n"
            "[Name] TEXT,\r\n"
            "[NAME_2] TEXT,\r\n"
            "[name_2_2] TEXT\r\n"
            ")");
}

TEST_F(TableCreatorTest, DefaultsAreStringLiteralsWithTheirQuotesDoubled) {
  // The default is trimmed of its outer blanks and its single quotes are doubled, so the whole
  // value, ") ; drop" included, stays inside one literal.
  TTableInfo info = Describe("t", {{"a", "TEXT", false, false, "  it's ') ; drop table t; --  "}});
  creator_.SetTableInfo(&info);
  creator_.BuildStatements();
  EXPECT_EQ(creator_.CreateStatement(),
            "create table [t] (\r\n"
            "[a] TEXT DEFAULT 'it''s '') ; drop table t; --' \r\n"
            ")");
}

TEST_F(TableCreatorTest, ColumnTypesMustReadAsTypes) {
  const struct {
    const char* type;
    bool accepted;
  } cases[] = {
      {"INTEGER", true},
      {"NVARCHAR(255)", true},
      {"decimal(10, 2)", true},
      {"DOUBLE PRECISION", true},
      {"NUMERIC (8,-2)", true},
      {"_x1", true},
      {"", false},
      {"1INT", false},
      {"INTEGER); drop table t; --", false},
      {"UNSIGNED BIG INT", true},
      {"TEXT collate nocase", false},
      {"INTEGER primary key", false},
      {"TEXT not null", false},
      {"TEXT references victim", false},
      {"TEXT default 'x'", false},
      {"INTEGER check(1)", false},
      {"VARCHAR(10", false},
      {"VARCHAR(10,2,3)", false},
      {"VARCHAR()", false},
      {"INT  EGER", false},
      {"TEXT\n", false},
      {"TEXT -- x", false},
      {"TEXT/*x*/", false},
  };
  for (const auto& c : cases) {
    const std::string message = creator_.CheckTypeName(c.type);
    EXPECT_EQ(message.empty(), c.accepted) << "[" << c.type << "] " << message;
    if (!c.accepted) {
      EXPECT_EQ(message, std::string("Data Type \"") + c.type + "\" is not a column type");
    }
  }
  // A refused type stops BuildStatements with the check message plus ", column a." Reaching FAIL
  // would mean a statement was built from it.
  TTableInfo info = Describe("t", {{"a", "INTEGER); drop table t; --"}});
  creator_.SetTableInfo(&info);
  try {
    creator_.BuildStatements();
    FAIL() << "a statement was built: " << creator_.CreateStatement();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Data Type \"INTEGER); drop table t; --\" is not a column type, column a.");
  }
}

TEST_F(TableCreatorTest, NamesAreCleaned) {
  const std::string longName(300, 'n');
  std::string longUmlauts;
  for (int i = 0; i < 300; ++i) longUmlauts += "\xC3\xBC";
  std::string cutUmlauts;
  for (int i = 0; i < 255; ++i) cutUmlauts += "\xC3\xBC";
  const struct {
    const char* name;
    std::string given;
    std::string table;
    std::string field;
  } cases[] = {
      {"blanks inside", "First Name", "First_Name", "First_Name"},
      {"trimmed, quotes removed", "  [\"x\"]  ", "x", "x"},
      {"forbidden characters removed", "a(b)#$'c", "abc", "abc"},
      {"every separator", "a b\tc|d/e,f;g:h-i+j", "a_b_c_d_e_f_g_h_i_j", "a_b_c_d_e_f_g_h_i_j"},
      {"a plural path", "orders.order", "orders_order", "order"},
      {"a dashed path", "a-b.bc", "a_b_bc", "a_bc"},
      {"a line break tag", "a<br>b", "a_b", "a_b"},
      {"full-width brackets", "\xEF\xBC\x88x\xEF\xBC\x89", "_x_", "_x_"},
      {"cut to the limit", longName, longName.substr(0, 255), longName.substr(0, 255)},
      {"cut in characters", longUmlauts, cutUmlauts, cutUmlauts},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(creator_.CleanTableName(c.given), c.table) << c.name;
    EXPECT_EQ(creator_.CleanFieldName(c.given), c.field) << c.name;
  }
}

TEST_F(TableCreatorTest, NamesAreChecked) {
  const struct {
    std::string name;
    std::string table;
    std::string field;
    std::string index;
  } cases[] = {
      {"customers", "", "", ""},
      {"a b", "Table Name can not contain char \"    \".", "Field Name can not contain char \"    \".",
       "Index Name can not contain char \"    \"."},
      {"a(b)", "Table Name can not contain char \" ( )  \".", "Field Name can not contain char \" ( )  \".",
       "Index Name can not contain char \" ( )  \"."},
      {"a$b c.d", "Table Name can not contain char \" $   .  \".", "Field Name can not contain char \" $   .  \".",
       "Index Name can not contain char \" $   .  \"."},
      {std::string(255, 'x'), "", "", ""},
      {std::string(256, 'x'), "Table Name length can not > 255.", "Field Name length can not > 255.",
       "Index Name length can not > 255."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(creator_.CheckTableName(c.name), c.table) << c.name;
    EXPECT_EQ(creator_.CheckFieldName(c.name), c.field) << c.name;
    EXPECT_EQ(creator_.CheckIndexName(c.name), c.index) << c.name;
  }
}

TEST_F(TableCreatorTest, TheKindsTypesAndModes) {
  EXPECT_EQ(creator_.ColumnTypes(),
            (std::vector<std::string>{"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME",
                                      "NUMERIC", "INTEGER", "BOOLEAN", "REAL", "TEXT", "NTEXT", "BLOB", "CLOB"}));
  EXPECT_EQ(creator_.DefaultColumnType(), "NVARCHAR(255)");
  EXPECT_EQ(creator_.FieldTypeModes(), (std::vector<std::string>{"nvarchar(255)", "clob"}));
  // The LOB test ignores case, so "blob" and "NText" both count.
  EXPECT_TRUE(creator_.IsLobType("blob"));
  EXPECT_TRUE(creator_.IsLobType("NText"));
  EXPECT_FALSE(creator_.IsLobType("NVARCHAR(255)"));
  EXPECT_TRUE(creator_.SupportsAutoIncrement());
  EXPECT_TRUE(creator_.SupportsDefault());
  EXPECT_TRUE(creator_.SupportsNotNull());
  EXPECT_TRUE(creator_.SupportsIndexes());
}

TEST(TableCreatorConfigTest, DefaultFieldTypeFromConfigIni) {
  // The settings text sets DefaultFieldType, which becomes the default column type and the type of
  // column a, whose type is empty. The field type modes do not change.
  test::TLogonUser user("[DBImport]\nDefaultFieldType=INTEGER\n");
  TSqliteTableCreator creator;
  EXPECT_EQ(creator.DefaultColumnType(), "INTEGER");
  EXPECT_EQ(creator.FieldTypeModes(), (std::vector<std::string>{"nvarchar(255)", "clob"}));
  TTableInfo info = Describe("t", {{"a", ""}, {"b", "TEXT"}});
  creator.SetTableInfo(&info);
  creator.BuildStatements();
  EXPECT_EQ(creator.CreateStatement(), "create table [t] (\r\n[a] INTEGER,\r\n[b] TEXT\r\n)");
}

// Kinds are looked up only after RegisterSqliteDBClasses. An unknown kind throws with the class
// name built from it, as the expected message shows.
TEST(TableCreatorConfigTest, TheCreatorOfAKindComesFromTheRegistry) {
  RegisterSqliteDBClasses();
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator("SQLite");
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(creator->ClassName(), "TSqliteTableCreator");
  try {
    TDBObjectFactory::NewTableCreator("Nosuch");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Can not find class type: UNosuchTableCreator.TNosuchTableCreator");
  }
}

// ------------------------------------------------------- in a real database

class TableCreatorDbTest : public TableCreatorTest {
protected:
  // Each test gets a fresh file holding a victim table with one row, which later tests check is
  // untouched. The executor is bound to the open connection and handed to the creator, so
  // CreateTable runs its statements on this database.
  void SetUp() override {
    db_ = dir_.File("shop.db");
    test::MakePlainDb(db_, "create table victim(x); insert into victim values (1);");
    connection_.SetDatabase(db_);
    connection_.Connect();
    executor_.SetConnection(&connection_);
    creator_.SetExecutor(&executor_);
  }

  // Returns each row as its fields joined by "|", with NULL written as the word NULL. Parameters
  // bind from index 1 in the order given.
  std::vector<std::string> Rows(const std::string& sql, const std::vector<std::string>& params = {}) {
    TUniQuery query(&connection_);
    query.SetSQL(sql);
    for (std::size_t i = 0; i < params.size(); ++i) query.SetParam(static_cast<int>(i + 1), params[i]);
    std::vector<std::string> rows;
    for (query.Open(); !query.Eof(); query.Next()) {
      std::string row;
      for (int c = 0; c < query.FieldCount(); ++c) {
        if (c > 0) row += "|";
        row += query.IsNull(c) ? "NULL" : std::string(query.AsText(c));
      }
      rows.push_back(row);
    }
    return rows;
  }

  test::TTempDir dir_;
  std::string db_;
  TUniConnection connection_;
  TUniSqlExecutor executor_;
};

TEST_F(TableCreatorDbTest, TheTableIsCreatedAsThePreviewShows) {
  // After creation, mail is not null through its single-column unique index, note's empty type is
  // NVARCHAR(255), the default is stored as 'x', and both index names end in _people.
  TTableInfo info =
      Describe("people", {{"id", "INTEGER", true, true}, {"name", "NVARCHAR(255)", false, false, "x"},
                          {"mail", "TEXT"}, {"born", "DATE"}, {"note", ""}},
               {{"ux_mail", "mail", true}, {"ix name", "name, born", false}});
  creator_.SetTableInfo(&info);
  ASSERT_TRUE(creator_.CreateTable());

  EXPECT_EQ(Rows("select cid, name, type, \"notnull\", dflt_value, pk from pragma_table_info('people')"),
            (std::vector<std::string>{"0|id|INTEGER|1|NULL|1", "1|name|NVARCHAR(255)|0|'x'|0", "2|mail|TEXT|1|NULL|0",
                                      "3|born|DATE|0|NULL|0", "4|note|NVARCHAR(255)|0|NULL|0"}));
  EXPECT_EQ(Rows("select name, \"unique\" from pragma_index_list('people') order by name"),
            (std::vector<std::string>{"ixname_people|0", "ux_mail_people|1"}));
  EXPECT_EQ(Rows("select name from pragma_index_info('ixname_people') order by seqno"),
            (std::vector<std::string>{"name", "born"}));
  // The catalogue holds the statements of the preview as they were sent.
  const std::vector<std::string> stored = Rows("select sql from sqlite_master where tbl_name = 'people' and sql "
                                               "is not null order by type desc, name");
  // Sorting by type descending puts the table ("table" after "index") first. SQLite stores the
  // opening keywords in upper case, so the loop lowers them back before looking for each index
  // statement, followed by CRLF, in SqlText.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0], "CREATE TABLE " + creator_.CreateStatement().substr(std::string("create table ").size()));
  const std::string sqlText = creator_.SqlText();
  for (std::size_t i = 1; i < stored.size(); ++i) {
    std::string statement = stored[i];
    for (const char* keyword : {"CREATE UNIQUE INDEX", "CREATE INDEX"})
      if (statement.rfind(keyword, 0) == 0) {
        std::string lower = keyword;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        statement = lower + statement.substr(std::string(keyword).size());
        break;
      }
    EXPECT_NE(sqlText.find(statement + "\r\n"), std::string::npos) << statement;
  }
  // The auto-increment key counts; the default applies.
  connection_.ExecSQL("insert into people(mail) values ('a@example.org')");
  EXPECT_EQ(Rows("select id, name from people"), std::vector<std::string>{"1|x"});
  EXPECT_EQ(Rows("select name from sqlite_sequence"), std::vector<std::string>{"people"});
}

TEST_F(TableCreatorDbTest, HostileNamesStayNames) {
  const struct {
    std::string table;
    std::string column;
    std::string index;
    std::string storedIndex;
  } cases[] = {
      {"t; drop table victim; --", "c", "i", "i_t;droptablevictim;--"},
      {"a]b", "x] text); drop table victim; --", "ix]; drop table victim", "ix];droptablevictim_a]b"},
      {"q\"q", "y\"); drop table victim; --", "ix\"", "ix\"_q\"q"},
      {"[brackets]", "'quoted'", "'i'", "'i'_[brackets]"},
      {"line\nbreak", "col\r\numn", "i\nx", "i\nx_line\nbreak"},
      {"B\xC3\xBC" "cher", "T\xC3\xADtulo", "\xC3\xADndice", "\xC3\xADndice_B\xC3\xBC" "cher"},
  };
  for (const auto& c : cases) {
    TTableInfo info = Describe(c.table, {{c.column, "TEXT", false, false, "'); drop table victim; --"}, {"k", "INTEGER", true}},
                               {{c.index, c.column, true}});
    creator_.SetTableInfo(&info);
    ASSERT_NO_THROW(creator_.CreateTable()) << creator_.SqlText();
    // A name already in brackets is the name inside them.
    const std::string stored = c.table == "[brackets]" ? "brackets" : c.table;
    EXPECT_EQ(Rows("select name from sqlite_master where type = 'table' and name = ?", {stored}),
              std::vector<std::string>{stored}) << creator_.SqlText();
    EXPECT_EQ(Rows("select name, dflt_value from pragma_table_info(?) where pk = 0", {stored}),
              std::vector<std::string>{c.column + "|'''); drop table victim; --'"});
    EXPECT_EQ(Rows("select name from pragma_index_list(?) where origin = 'c'", {stored}),
              std::vector<std::string>{c.storedIndex});
    EXPECT_EQ(Rows("select x from victim"), std::vector<std::string>{"1"});
  }
}

TEST_F(TableCreatorDbTest, AFailingCreateRaisesAndRunsNoIndex) {
  // The create fails because victim already exists, and its error comes through unchanged. No
  // index is then run, so the catalogue holds no index at all.
  TTableInfo info = Describe("victim", {{"a", "TEXT"}}, {{"ix", "a"}});
  creator_.SetTableInfo(&info);
  try {
    creator_.CreateTable();
    FAIL() << "created twice";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "table [victim] already exists");
  }
  EXPECT_TRUE(Rows("select name from sqlite_master where type = 'index'").empty());
}

TEST_F(TableCreatorDbTest, AFailingIndexLeavesTheTable) {
  // The first index names a missing column and throws. The table stays, and neither index is left,
  // so ix2 after it is not created.
  TTableInfo info = Describe("t", {{"a", "TEXT"}}, {{"ix", "nosuch"}, {"ix2", "a"}});
  creator_.SetTableInfo(&info);
  EXPECT_THROW(creator_.CreateTable(), Exception);
  EXPECT_EQ(Rows("select name from sqlite_master where tbl_name = 't'"), std::vector<std::string>{"t"});
}

}  // namespace
}  // namespace qb
