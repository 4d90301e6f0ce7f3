/*
 * Checks file destination options. It covers parsing and re-saving the "Fields" key, the older
 * DataFile and UseUnicode keys, and how the writer is created and configured through the fake
 * export options. It also covers date formats on mapped fields, descriptions and SameAs, and the
 * folder frame that gives each table its own file. Most cases write an "[Unload]" section into a
 * temporary file and load it into a Csv-kind destination through LoadDest.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "session/FileDestOptions.h"
#include "session/FolderContainOptions.h"
#include "session/SessionFile.h"
#include "tests/session/SessionTestEnv.h"

namespace qb {
namespace {

using test::FakeExportOptions;
using test::TSessionTestEnv;

// Each call overwrites the same "dest.uld" in the environment, so loads made one after another
// within a test never see each other's keys.
std::unique_ptr<TFileDestOptions> LoadDest(TSessionTestEnv& env, const std::string& lines) {
  const std::string file = env.File("dest.uld");
  test::WriteFile(file, "[Unload]\n" + lines);
  auto dest = std::make_unique<TFileDestOptions>(env.Factory, "Csv");
  dest->LoadFromFile(file, "Unload");
  return dest;
}

// Holds one field's name, date format and null text, so whole field lists compare with the
// defaulted equality.
struct TField {
  std::string name, dateFormat, nullText;
  bool operator==(const TField&) const = default;
};

// Reads the fields back through the indexed getters, from 0 up to GetFieldCount.
std::vector<TField> Fields(const TDestOptions& dest) {
  std::vector<TField> fields;
  for (int i = 0; i < dest.GetFieldCount(); ++i)
    fields.push_back({dest.GetFieldName(i), dest.GetFieldDateFormat(i), dest.GetFieldNullText(i)});
  return fields;
}

// Entries are split on "|" and each entry on "#". Part one is the name, part two is ignored, part
// three is the date format, part four is the null text, and later parts are dropped. For example,
// "a#x#fmt#null#more" reads as a, fmt, null and saves as "a##fmt#null".
TEST(DestOptions, FieldsKey) {
  struct Case {
    const char* name;
    const char* value;
    std::vector<TField> fields;
    const char* saved;
  } cases[] = {
      {"empty", "", {}, ""},
      {"date format only", "b##yyyy-mm-dd#", {{"b", "yyyy-mm-dd", ""}}, "b##yyyy-mm-dd#"},
      {"two entries", "id###NULL|placed##dd.mm.yyyy#-", {{"id", "", "NULL"}, {"placed", "dd.mm.yyyy", "-"}},
       "id###NULL|placed##dd.mm.yyyy#-"},
      {"second part and extra parts are ignored", "a#x#fmt#null#more", {{"a", "fmt", "null"}}, "a##fmt#null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSessionTestEnv env;
    auto dest = LoadDest(env, std::string("Fields=") + c.value + "\n");
    EXPECT_EQ(Fields(*dest), c.fields);
    // Saved back, every entry has exactly three "#".
    dest->SaveToFile(env.File("dest.uld"), "Unload");
    EXPECT_EQ(TSessionFile(env.File("dest.uld")).ReadString("Unload", "Fields"), c.saved);
  }
  // Each of these has an entry with fewer than three "#", including the empty entry after the
  // trailing "|". An empty value as a whole is accepted above.
  for (const char* bad : {"a##x", "a|b", "id###|", "#"}) {
    SCOPED_TRACE(bad);
    TSessionTestEnv env;
    try {
      LoadDest(env, std::string("Fields=") + bad + "\n");
      ADD_FAILURE();
    } catch (const Exception& error) {
      // The exception text is fixed and does not name the entry that failed.
      EXPECT_STREQ(error.what(), "TFileDestOptions.LoadFromFile, Parse Fields Error.");
    }
  }
}

// DataFile is used when DestFile is absent or empty, and a non-empty DestFile wins. UseUnicode
// values "1", "True" and "-1" give Unicode, while "0" or no key gives ANSI. An Encoding key
// overrides UseUnicode.
TEST(DestOptions, FileAndEncodingWithOlderKeys) {
  struct Case {
    const char* lines;
    const char* destFile;
    const char* encoding;
  } cases[] = {
      {"DestFile=/x/a.csv\nEncoding=UTF-8\n", "/x/a.csv", "UTF-8"},
      {"DataFile=/x/old.csv\nUseUnicode=1\n", "/x/old.csv", "Unicode"},
      {"DestFile=/x/new.csv\nDataFile=/x/old.csv\nUseUnicode=0\n", "/x/new.csv", "ANSI"},
      {"DestFile=\nDataFile=/x/old.csv\n", "/x/old.csv", "ANSI"},
      {"UseUnicode=True\n", "", "Unicode"},
      {"UseUnicode=-1\nEncoding=UTF-8 + BOM\n", "", "UTF-8 + BOM"},
      {"Encoding=Unicode Big Endian\n", "", "Unicode Big Endian"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TSessionTestEnv env;
    auto dest = LoadDest(env, c.lines);
    EXPECT_EQ(dest->FileOptions().DestFile, c.destFile);
    EXPECT_EQ(dest->FileOptions().Encoding, c.encoding);
  }
  // After saving the file has both keys.
  TSessionTestEnv env;
  // Saving a destination loaded from the older key writes the path under both DataFile and
  // DestFile, and writes the encoding as an Encoding key.
  auto dest = LoadDest(env, "DataFile=/x/old.csv\n");
  dest->SaveToFile(env.File("dest.uld"), "Unload");
  TSessionFile file(env.File("dest.uld"));
  EXPECT_EQ(file.ReadString("Unload", "DataFile"), "/x/old.csv");
  EXPECT_EQ(file.ReadString("Unload", "DestFile"), "/x/old.csv");
  EXPECT_EQ(file.ReadString("Unload", "Encoding"), "ANSI");
}

// PrepareConvert creates the writer and then configures it. The configuration lists columns in
// field order, date formats only for fields that have one, and null texts only where given. Fields
// added with the flag set appear as numeric, and MultiFiles shows as "several".
TEST(DestOptions, WriterGetsFileEncodingColumnsAndFlag) {
  TSessionTestEnv env;
  auto dest = LoadDest(env, "DestFile=/x/o.csv\nEncoding=UTF-8\nFields=id###NULL|placed##yyyy-mm-dd#\n");
  dest->AddField({"total", "", "", true});
  dest->MultiFiles = true;
  dest->PrepareConvert();
  EXPECT_EQ(FakeExportOptions(*dest).Calls,
            (std::vector<std::string>{"CreateWriter /x/o.csv",
                                      "ConfigWriter /x/o.csv UTF-8 columns=id,placed,total date:placed=yyyy-mm-dd "
                                      "null:id=NULL numeric=total several"}));
  ASSERT_NE(dest->DataWriter(), nullptr);
  EXPECT_EQ(dest->DataWriter()->FieldNames(), (std::vector<std::string>{"id", "placed", "total"}));
  // The destination and the fake export options refer to the same writer object.
  EXPECT_EQ(dest->DataWriter(), FakeExportOptions(*dest).Writer());
  // FreeWriter drops only the writer; the destination can still write afterwards.
  dest->FreeWriter();
  EXPECT_EQ(dest->DataWriter(), nullptr);
  EXPECT_TRUE(dest->CanWrite());

  // A second writer starts from the current settings only.
  dest->ClearFields();
  dest->MultiFiles = false;
  dest->CreateWriter();
  EXPECT_EQ(FakeExportOptions(*dest).Calls.back(), "ConfigWriter /x/o.csv UTF-8 columns= numeric= single");
}

// A mapped field with a date format throws until a date-column matcher is set; without a date
// format no matcher is needed. Once the matcher is set, a date format is kept only for columns it
// accepts, so "total" loses its format.
TEST(DestOptions, MappedFieldsKeepDateFormatsOfDateColumns) {
  TSessionTestEnv env;
  TFileDestOptions dest(env.Factory, "Txt");
  EXPECT_THROW(dest.AddMappedField({"placed", "yyyy-mm-dd", "", false}), Exception);
  dest.AddMappedField({"id", "", "0", false});  // no date format: no matcher needed
  dest.SetDateColumnMatcher([](std::string_view name) { return name == "placed"; });
  dest.AddMappedField({"placed", "yyyy-mm-dd", "", true});
  dest.AddMappedField({"total", "yyyy-mm-dd", "", false});
  EXPECT_EQ(Fields(dest), (std::vector<TField>{{"id", "", "0"}, {"placed", "yyyy-mm-dd", ""}, {"total", "", ""}}));
  EXPECT_FALSE(dest.IsFieldMarked(0));
  EXPECT_TRUE(dest.IsFieldMarked(1));
  // An index past the field count throws instead of returning an empty name.
  EXPECT_THROW(dest.GetFieldName(3), Exception);
  dest.ClearFields();
  EXPECT_EQ(dest.GetFieldCount(), 0);
}

TEST(DestOptions, DescriptionItemNameAndSameAs) {
  TSessionTestEnv env;
  auto dest = LoadDest(env, "DestFile=/exports/2024/orders.csv\nFields=id###\n");
  // The description names the file, and the item name is its last path part. A destination with no
  // file has an empty description.
  EXPECT_EQ(dest->GetDestDescription(), "File: /exports/2024/orders.csv (Txt)");
  EXPECT_EQ(dest->GetItemName(), "orders.csv");
  EXPECT_EQ(TFileDestOptions(env.Factory, "Csv").GetDestDescription(), "");

  // Each variant differs from the base in one key, so SameAs is shown to compare the file, the
  // encoding, the export option, the field null text and the column list.
  const std::vector<std::pair<const char*, const char*>> changes = {
      {"other file", "DestFile=/exports/other.csv\nFields=id###\n"},
      {"other encoding", "DestFile=/exports/2024/orders.csv\nEncoding=UTF-8\nFields=id###\n"},
      {"other export option", "DestFile=/exports/2024/orders.csv\nExportOption=x\nFields=id###\n"},
      {"other null text", "DestFile=/exports/2024/orders.csv\nFields=id###-\n"},
      {"other columns", "DestFile=/exports/2024/orders.csv\nFields=id###|x###\n"},
  };
  auto same = LoadDest(env, "DestFile=/exports/2024/orders.csv\nFields=id###\n");
  EXPECT_TRUE(dest->SameAs(*same));
  for (const auto& [name, lines] : changes) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dest->SameAs(*LoadDest(env, lines)));
  }
}

// The folder frame defaults to "export_tables" under the documents folder. It reads the older
// DataFolder and UseUnicode keys, and ApplyToItem gives each item a file inside that folder.
TEST(DestOptions, FolderOfOneFilePerTable) {
  TSessionTestEnv env;
  TFolderContainOptions frame(env.Factory, "Xml");
  EXPECT_EQ(frame.GetFolder(), DocumentsFolder() + "/export_tables");

  const std::string file = env.File("folder.ula");
  test::WriteFile(file, "[Unload]\nDataFolder=/exports/tables\nUseUnicode=1\nExportOption=attrs\n");
  frame.LoadFromFile(file, "Unload");
  EXPECT_EQ(frame.FolderOptions().DestFolder, "/exports/tables");
  EXPECT_EQ(frame.FolderOptions().Encoding, "Unicode");

  struct Case {
    const char* destName;
    const char* pairFileName;  // the item map's file name, when it gives one
    const char* fileName;
  } cases[] = {
      {"sales/2019", "", "/exports/tables/sales_2019.xml"},
      {"a\\b/c", "", "/exports/tables/a_b_c.xml"},
      {"orders", "", "/exports/tables/orders.xml"},
      {"a/b", "a_b_2", "/exports/tables/a_b_2.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destName);
    TFileDestOptions item(env.Factory, "Xml");
    // The item gets the folder's encoding and export option, and the source name passed in the map
    // entry.
    frame.ApplyToItem(item, {c.destName, "source of " + std::string(c.destName), c.pairFileName});
    EXPECT_EQ(item.FileOptions().DestFile, c.fileName);
    EXPECT_EQ(item.FileOptions().Encoding, "Unicode");
    EXPECT_EQ(FakeExportOptions(item).Option, "attrs");
    EXPECT_EQ(FakeExportOptions(item).SourceName, "source of " + std::string(c.destName));
  }

  TFolderContainOptions same(env.Factory, "Xml");
  same.LoadFromFile(file, "Unload");
  EXPECT_TRUE(frame.SameAs(same));
  // FolderOptions returns a modifiable reference, so this change is what makes SameAs fail.
  same.FolderOptions().Encoding = "UTF-8";
  EXPECT_FALSE(frame.SameAs(same));

  frame.SaveToFile(file, "Unload");
  // After saving, the file holds the older DataFolder and UseUnicode keys as well as the
  // DestFolder and Encoding keys.
  EXPECT_EQ(test::ReadLines(file),
            (std::vector<std::string>{"[Unload]", "DataFolder=/exports/tables", "UseUnicode=1", "ExportOption=attrs",
                                      "DestFolder=/exports/tables", "Encoding=Unicode"}));
}

}  // namespace
}  // namespace qb
