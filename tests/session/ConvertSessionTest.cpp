/*
 * Tests saving and loading convert sessions against the fake database and export options of
 * TSessionTestEnv. Each test builds a session with env.NewSession from a convert kind and a
 * destination type, then fills its option models through the down-casting helpers below. It saves
 * with SaveToFile and compares the exact lines written. It then loads through env.Factory and
 * compares with SameAs in both directions. Other tests cover older keys and the .bak copy, the
 * recent-files lists, blank detection, how PrepareItem wires the convert item, and the
 * delimited-text options and writer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Log.h"
#include "platform/Registry.h"
#include "session/FileDestOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/TableSourceOptions.h"
#include "tests/session/SessionTestEnv.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"

namespace qb {
namespace {

using test::FakeExportOptions;
using test::ReadLines;
using test::TSessionTestEnv;

// A dynamic_cast on a reference throws std::bad_cast when the current destination is not file
// options, so use this only for kinds that write one file.
TFileDestOptions& FileDest(TConvertSession& session) {
  return dynamic_cast<TFileDestOptions&>(session.DestSetOptions().CurrentDestOptions());
}

// Same rule for the source: it fits table sources only. A query session would throw here.
TTableSourceOptions& TableSource(TConvertSession& session) {
  return dynamic_cast<TTableSourceOptions&>(session.SourceSetOptions().CurrentSourceOptions());
}

// Shared by two cases. Their expected lines take LoadRowsType=Part, LoadRows=10, SkipRows=2 and
// ErrorsToAllow=5 from here.
void FillRowsAndMisc(TConvertSession& session, const std::string& logFile) {
  session.RowsSelectOptions().LoadRowsType = "Part";
  session.RowsSelectOptions().LoadRows = 10;
  session.RowsSelectOptions().SkipRows = 2;
  session.MiscOptions().ErrorsToAllow = 5;
  session.MiscOptions().LogFile = logFile;
}

// One session of each kind, filled as the wizard would, with the lines its
// file must hold.
struct TKindCase {
  const char* name;
  // The ConvertType name handed to NewSession, written back as ConvertType=.
  const char* kind;
  // The destination type, written back as DestType=.
  const char* dest;
  std::function<void(TConvertSession&, TSessionTestEnv&)> fill;
  // Takes env because the expected paths sit in the env's temporary folder.
  std::function<std::vector<std::string>(const TSessionTestEnv&)> lines;
};

// Key order differs by kind. The table kind writes Columns before SourceSchema and ShowViews. The
// set kinds write SourceSchema, ShowViews and SelectedItems first. Keys a kind lacks, such as
// Fields for the folder kind, do not appear at all.
std::vector<TKindCase> KindCases() {
  return {
      {"table to one file", "TableToSelectFile", "Csv",
       [](TConvertSession& s, TSessionTestEnv& env) {
         TTableSourceOptions& source = TableSource(s);
         source.SetItemName("orders");
         source.SchemaOptions().ShowViews = true;
         // The index given here is zero-based, while the Columns= line is one-based: indexes 0 and
         // 2 are saved as "1|3", beside the names "id|total".
         source.AddSelectedColumn(0, "id");
         source.AddSelectedColumn(2, "total");
         source.MapColumns = true;
         TFileDestOptions& dest = FileDest(s);
         dest.FileOptions().DestFile = env.File("orders.csv");
         dest.FileOptions().Encoding = "UTF-8";
         FakeExportOptions(dest).Option = "comma";
         // The Fields= line below is what these two entries must become: one entry per field,
         // joined by "|".
         dest.AddField({"id", "", "NULL", false});
         dest.AddField({"placed", "yyyy-mm-dd", "", true});
         FillRowsAndMisc(s, env.File("run.log"));
       },
       [](const TSessionTestEnv& env) {
         return std::vector<std::string>{"[Unload]",
                                         "ConvertType=TableToSelectFile",
                                         "SourceType=Table",
                                         "DestType=Csv",
                                         "SourceStoreType=",
                                         "Columns=1|3",
                                         "SelectedColumnNames=id|total",
                                         "MapColumns=1",
                                         "SourceSchema=",
                                         "ShowViews=1",
                                         "SourceTable=orders",
                                         "DestFile=" + env.File("orders.csv"),
                                         "Encoding=UTF-8",
                                         "ExportOption=comma",
                                         "Fields=id###NULL|placed##yyyy-mm-dd#",
                                         "LoadRowsType=Part",
                                         "LoadRows=10",
                                         "SkipRows=2",
                                         "ErrorsToAllow=5",
                                         "LogFile=" + env.File("run.log")};
       }},
      {"query to one file", "QueryToSelectFile", "Json",
       [](TConvertSession& s, TSessionTestEnv& env) {
         auto& source = dynamic_cast<TQuerySourceOptions&>(s.SourceSetOptions().CurrentSourceOptions());
         // The CRLF breaks in the SQL are saved as {<br>} in the Sql= line, so the value stays on
         // one line of the file.
         source.QueryOptions().Sql = "select id,\r\ntotal\r\nfrom orders";
         env.Database.Queries[source.QueryOptions().Sql] = {{"id", "total"}, {{"1", "9.5"}}};
         TFileDestOptions& dest = FileDest(s);
         dest.FileOptions().DestFile = env.File("orders.json");
         dest.FileOptions().Encoding = "Unicode";
         s.MiscOptions().ErrorsToAllow = 50;
         // Keys left unset save as their defaults: LoadRows=0, SkipRows=0 and an empty LogFile.
         s.RowsSelectOptions().LoadRowsType = "All";
       },
       [](const TSessionTestEnv& env) {
         return std::vector<std::string>{"[Unload]",
                                         "ConvertType=QueryToSelectFile",
                                         "SourceType=Query",
                                         "DestType=Json",
                                         "SourceStoreType=",
                                         "Columns=",
                                         "SelectedColumnNames=",
                                         "MapColumns=0",
                                         "Sql=select id,{<br>}total{<br>}from orders",
                                         "DestFile=" + env.File("orders.json"),
                                         "Encoding=Unicode",
                                         "ExportOption=",
                                         "Fields=",
                                         "LoadRowsType=All",
                                         "LoadRows=0",
                                         "SkipRows=0",
                                         "ErrorsToAllow=50",
                                         "LogFile="};
       }},
      {"similar tables to one file", "TableSetToSelectFile", "Xml",
       [](TConvertSession& s, TSessionTestEnv& env) {
         auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(s.SourceSetOptions());
         auto& choice = dynamic_cast<TSchemaChoiceOptions&>(sourceSet.Choice());
         // SelectedItems joins these with commas and quotes only the name holding a space:
         // orders,"order items",customers.
         choice.ItemsOptions().Items = {"orders", "order items", "customers"};
         choice.SchemaOptions().ShowViews = true;
         TTableSourceOptions& source = TableSource(s);
         source.SetItemName("orders");
         source.SchemaOptions().ShowViews = true;
         source.AddSelectedColumn(0, "id");
         source.AddSelectedColumn(1, "customer");
         source.MapColumns = true;
         FileDest(s).FileOptions().DestFile = env.File("all.xml");
         FileDest(s).FileOptions().Encoding = "UTF-8 + BOM";
         // An empty log file still writes the key, as "LogFile=".
         FillRowsAndMisc(s, "");
       },
       [](const TSessionTestEnv& env) {
         return std::vector<std::string>{"[Unload]",
                                         "ConvertType=TableSetToSelectFile",
                                         "SourceType=TableSet",
                                         "DestType=Xml",
                                         "SourceStoreType=",
                                         "SourceSchema=",
                                         "ShowViews=1",
                                         "SelectedItems=orders,\"order items\",customers",
                                         "Columns=1|2",
                                         "SelectedColumnNames=id|customer",
                                         "MapColumns=1",
                                         "SourceTable=orders",
                                         "DestFile=" + env.File("all.xml"),
                                         "Encoding=UTF-8 + BOM",
                                         "ExportOption=",
                                         "Fields=",
                                         "LoadRowsType=Part",
                                         "LoadRows=10",
                                         "SkipRows=2",
                                         "ErrorsToAllow=5",
                                         "LogFile="};
       }},
      {"tables to one file each", "TableSetToSelectFileSet", "JsonSet",
       [](TConvertSession& s, TSessionTestEnv& env) {
         auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(s.SourceSetOptions());
         dynamic_cast<TSchemaChoiceOptions&>(sourceSet.Choice()).ItemsOptions().Items = {"orders", "customers"};
         TableSource(s).SetItemName("orders");
         dynamic_cast<TNToNItemMapOptions&>(s.ItemMapOptions()).SourceColumnOptions().SetItems({"orders", "customers"});
         // The folder frame writes DestFolder in place of DestFile and writes no Fields line. With
         // no rows options set, LoadRowsType is saved empty.
         auto& frame = dynamic_cast<TFolderContainOptions&>(dynamic_cast<TNItemDestSetOptions&>(s.DestSetOptions()).Frame());
         frame.FolderOptions().DestFolder = env.File("out");
         frame.FolderOptions().Encoding = "UTF-8 + BOM";
         dynamic_cast<test::TFakeExportOptions&>(frame.ExportOptions()).Option = "pretty";
         s.MiscOptions().ErrorsToAllow = 50;
       },
       [](const TSessionTestEnv& env) {
         return std::vector<std::string>{"[Unload]",
                                         "ConvertType=TableSetToSelectFileSet",
                                         "SourceType=TableSet",
                                         "DestType=JsonSet",
                                         "SourceStoreType=",
                                         "SourceSchema=",
                                         "ShowViews=0",
                                         "SelectedItems=orders,customers",
                                         "Columns=",
                                         "SelectedColumnNames=",
                                         "MapColumns=0",
                                         "SourceTable=orders",
                                         "DestFolder=" + env.File("out"),
                                         "Encoding=UTF-8 + BOM",
                                         "ExportOption=pretty",
                                         "LoadRowsType=",
                                         "LoadRows=0",
                                         "SkipRows=0",
                                         "ErrorsToAllow=50",
                                         "LogFile="};
       }},
  };
}

// For each kind: save and compare the lines; load and compare both ways, including the
// convert-type options alone; save the loaded copy again; then check that one change in each model
// makes SameAs fail.
TEST(ConvertSession, EachKindSavesItsKeysAndLoadsBackTheSame) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    TSessionTestEnv env;
    auto session = env.NewSession(c.kind, c.dest);
    c.fill(*session, env);
    const std::string file = env.File(std::string("session.") + session->DefaultExt());
    session->SaveToFile(file);
    EXPECT_EQ(ReadLines(file), c.lines(env));
    // The first save goes to a new path, so nothing is backed up.
    EXPECT_FALSE(test::FileExists(file + ".bak"));
    // Saving makes the file the session's own, which loading also keeps.
    EXPECT_EQ(session->FileName(), file);

    auto loaded = env.Factory.LoadConvertSession(file);
    EXPECT_TRUE(loaded->SameAs(*session));
    EXPECT_TRUE(session->SameAs(*loaded));
    EXPECT_TRUE(loaded->ConvertTypeOptions().SameAs(session->ConvertTypeOptions()));
    EXPECT_EQ(loaded->FileName(), file);
    EXPECT_FALSE(loaded->IsBlank());

    // Saving the loaded session again writes the same lines.
    loaded->SaveToFile(file);
    EXPECT_EQ(ReadLines(file), c.lines(env));
    // Saving over an existing file keeps its old content as ".bak". That content equals the new
    // lines, because both saves write the same session.
    EXPECT_EQ(ReadLines(file + ".bak"), c.lines(env));

    // A change in any model makes the sessions differ.
    const std::vector<std::function<void(TConvertSession&)>> changes = {
        [](TConvertSession& s) { s.ConvertTypeOptions().SourceStoreType = "x"; },
        [](TConvertSession& s) { s.SourceSetOptions().CurrentSourceOptions().MapColumns ^= true; },
        [](TConvertSession& s) { s.RowsSelectOptions().SkipRows += 1; },
        [](TConvertSession& s) { s.MiscOptions().LogFile += ".old"; },
    };
    // Each change runs on a fresh load, so one change cannot make another pass. The four changes
    // touch the convert type, the source, the row range and the misc options.
    for (const auto& change : changes) {
      auto changed = env.Factory.LoadConvertSession(file);
      change(*changed);
      EXPECT_FALSE(changed->SameAs(*session));
    }
  }
}

TEST(ConvertSession, SavingKeepsOtherKeysAndMakesTheBackup) {
  TSessionTestEnv env;
  const std::string file = env.File("orders.uld");
  // Older keys (Table, DataFile, UseUnicode, SelectedFields, FileType, DestDelimiter) plus a
  // comment, a [SourceDB] section and an unrelated section, all with CRLF line ends.
  const std::string original =
      "; written by hand\r\n"
      "[SourceDB]\r\n"
      "Database=/data/shop.db\r\n"
      "[Unload]\r\n"
      "Table=orders\r\n"
      "DataFile=/exports/orders.txt\r\n"
      "UseUnicode=1\r\n"
      "SelectedFields=\"id\",total\r\n"
      "FileType=csv\r\n"
      "DestDelimiter=;\r\n"
      "\r\n"
      "[Other]\r\n"
      "Keep=me\r\n";
  test::WriteFile(file, original);

  auto session = env.Factory.LoadConvertSession(file);
  // With no ConvertType key, the file loads as a table-to-file session with DestType Txt.
  EXPECT_EQ(session->ConvertTypeOptions().GetDescription(),
            "ConvertType: TableToSelectFile, SourceType: Table, DestType: Txt, SourceStoreType: ");
  TTableSourceOptions& source = TableSource(*session);
  EXPECT_EQ(source.TableOptions().TableName, "orders");
  // The older "SelectedFields" chooses the columns by name.
  EXPECT_EQ(source.SelectedNames(), (std::vector<std::string>{"id", "total"}));
  // Names from "SelectedFields" drop their quotes: "id" becomes id.
  EXPECT_TRUE(source.LegacyColumns());
  // The full column list and the ten sample rows come from the env's fake database, not from the
  // file.
  EXPECT_EQ(source.AllColumns(), (std::vector<std::string>{"id", "customer", "total", "placed"}));
  EXPECT_EQ(source.SampleRows().size(), 10u);
  EXPECT_EQ(FileDest(*session).FileOptions().DestFile, "/exports/orders.txt");
  // UseUnicode=1 loads as the "Unicode" encoding.
  EXPECT_EQ(FileDest(*session).FileOptions().Encoding, "Unicode");
  // The export options see DataFile as the file name while the session loads.
  EXPECT_EQ(FakeExportOptions(FileDest(*session)).FileNameAtLoad, "/exports/orders.txt");
  // No ErrorsToAllow key is present, and the loaded value is 50.
  EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 50);

  session->SaveToFile(file);
  // The backup is the file byte for byte, CRLFs included.
  EXPECT_EQ(test::ReadFile(file + ".bak"), original);
  // The older keys stay as they were, and the current keys are added at the end of [Unload],
  // before its blank line. Columns= is empty because the columns were chosen by name:
  // SelectedColumnNames=id|total. The comment and the other sections are kept.
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{
                                 "; written by hand",
                                 "[SourceDB]",
                                 "Database=/data/shop.db",
                                 "[Unload]",
                                 "Table=orders",
                                 "DataFile=/exports/orders.txt",
                                 "UseUnicode=1",
                                 "SelectedFields=\"id\",total",
                                 "FileType=csv",
                                 "DestDelimiter=;",
                                 "ConvertType=TableToSelectFile",
                                 "SourceType=Table",
                                 "DestType=Txt",
                                 "SourceStoreType=",
                                 "Columns=",
                                 "SelectedColumnNames=id|total",
                                 "MapColumns=0",
                                 "SourceSchema=",
                                 "ShowViews=0",
                                 "SourceTable=orders",
                                 "DestFile=/exports/orders.txt",
                                 "Encoding=Unicode",
                                 "ExportOption=",
                                 "Fields=",
                                 "LoadRowsType=",
                                 "LoadRows=0",
                                 "SkipRows=0",
                                 "ErrorsToAllow=50",
                                 "LogFile=",
                                 "",
                                 "[Other]",
                                 "Keep=me",
                             }));
  // The saved file reads back the same, now from the current keys.
  EXPECT_TRUE(env.Factory.LoadConvertSession(file)->SameAs(*session));
}

// Saving a, b, then a again leaves one entry per file, newest first. Loading b then puts b first:
// 1 is b, 2 is a and there is no 3. Query sessions go to their own list, and the AllSessions list
// stays empty.
TEST(ConvertSession, RecentFilesListsOfTheKinds) {
  TSessionTestEnv env;
  auto table = env.NewSession("TableToSelectFile", "Txt");
  TableSource(*table).SetItemName("orders");
  table->SaveToFile(env.File("a.uld"));
  table->SaveToFile(env.File("b.uld"));
  table->SaveToFile(env.File("a.uld"));
  auto query = env.NewSession("QueryToSelectFile", "Txt");
  dynamic_cast<TQuerySourceOptions&>(query->SourceSetOptions().CurrentSourceOptions()).QueryOptions().Sql = "select 1";
  env.Database.Queries["select 1"] = {{"1"}, {{"1"}}};
  query->SaveToFile(env.File("q.ulq"));
  env.Factory.LoadConvertSession(env.File("b.uld"));

  TRegistry registry;
  const std::string tables = "Software\\Larkmoor\\Quillbarrow\\TableSessions";
  EXPECT_EQ(registry.ReadString(tables, "1"), env.File("b.uld"));
  EXPECT_EQ(registry.ReadString(tables, "2"), env.File("a.uld"));
  EXPECT_FALSE(registry.ValueExists(tables, "3"));
  EXPECT_EQ(TRecentFiles(TRecentFiles::KeyFor("QuerySessions")).Items(),
            std::vector<std::string>{env.File("q.ulq")});
  EXPECT_TRUE(TRecentFiles(TRecentFiles::KeyFor("AllSessions")).Items().empty());
}

// A recent-files list that cannot be written (a read-only home) does not
// keep a session from being saved or loaded: it is only warned about.
TEST(ConvertSession, ARecentListThatCannotBeWrittenIsOnlyAWarning) {
  TSessionTestEnv env;
  // A plain file where the folder should be means the config folder under it cannot be made, so
  // the recent list cannot be written.
  test::WriteFile(env.File("home"), "a file where the folder would be");
  test::TScopedEnv scoped;
  scoped.Set("XDG_CONFIG_HOME", env.File("home/.config"));
  test::TLogCapture log;
  auto table = env.NewSession("TableToSelectFile", "Txt");
  TableSource(*table).SetItemName("orders");
  // Neither the save nor the load may throw, and the file must still hold the session.
  ASSERT_NO_THROW(table->SaveToFile(env.File("a.uld")));
  EXPECT_NE(test::ReadFile(env.File("a.uld")).find("SourceTable=orders"), std::string::npos);
  std::unique_ptr<TConvertSession> loaded;
  ASSERT_NO_THROW(loaded = env.Factory.LoadConvertSession(env.File("a.uld")));
  EXPECT_EQ(TableSource(*loaded).GetItemName(), "orders");
  // Only the start is matched, because the reason that follows the colon comes from the failed
  // write.
  const std::string warning = "[warn]\tCannot add \"" + env.File("a.uld") + "\" to the recent sessions, the export goes on: ";
  EXPECT_NE(log.Text().find(warning), std::string::npos) << log.Text();
}

// A one-file session is blank until a destination file is set. A set session is blank while it has
// no tables. A session that has been saved is not blank even after its items are cleared.
TEST(ConvertSession, BlankDescriptionAndItems) {
  TSessionTestEnv env;
  auto session = env.NewSession("TableToSelectFile", "Csv");
  EXPECT_TRUE(session->IsBlank());  // no output file chosen yet
  TableSource(*session).SetItemName("orders");
  FileDest(*session).FileOptions().DestFile = "/exports/orders.csv";
  EXPECT_FALSE(session->IsBlank());
  // The "DB:" part is the fake env's database path, and "(Txt)" appears though the destination
  // type is Csv.
  EXPECT_EQ(session->GetDescription(), "From : DB: /data/shop.db, Table: orders\r\nTo : File: /exports/orders.csv (Txt)");
  EXPECT_EQ(session->GetItemCount(), 1);

  auto tables = env.NewSession("TableSetToSelectFileSet", "CsvSet");
  // A set session counts its items, and none have been mapped yet.
  EXPECT_EQ(tables->GetItemCount(), 0);
  EXPECT_TRUE(tables->IsBlank());  // a folder, but no table
  dynamic_cast<TNToNItemMapOptions&>(tables->ItemMapOptions()).SourceColumnOptions().SetItems({"orders"});
  EXPECT_FALSE(tables->IsBlank());
  tables->SaveToFile(env.File("t.ula"));
  dynamic_cast<TNToNItemMapOptions&>(tables->ItemMapOptions()).Items().clear();
  EXPECT_FALSE(tables->IsBlank());  // saved sessions are never blank
}

// The convert item points at the session's own option objects; the pointer checks require the same
// objects, not copies. The source name is trimmed, so " orders " becomes "orders". The destination
// name is the file's base name.
TEST(ConvertSession, PrepareItemFillsTheConvertItem) {
  TSessionTestEnv env;
  test::TLogCapture log;
  auto session = env.NewSession("TableToSelectFile", "Csv");
  TableSource(*session).SetItemName(" orders ");
  FileDest(*session).FileOptions().DestFile = "/exports/orders.csv";
  EXPECT_FALSE(session->PrepareItem(0));
  TConvertItem& item = session->ConvertItem();
  EXPECT_EQ(item.SourceOptions(), &session->SourceSetOptions().CurrentSourceOptions());
  EXPECT_EQ(item.DestOptions(), &session->DestSetOptions().CurrentDestOptions());
  EXPECT_EQ(item.RowsSelectOptions(), &session->RowsSelectOptions());
  EXPECT_EQ(item.MiscOptions(), &session->MiscOptions());
  EXPECT_FALSE(item.MultiItems());
  EXPECT_EQ(session->GetSourceItemName(), "orders");
  EXPECT_EQ(session->GetDestItemName(), "orders.csv");
  const std::string text = log.Text();
  EXPECT_NE(text.find("ConvertType: TableToSelectFile, SourceType: Table, DestType: Csv"), std::string::npos);
  EXPECT_NE(text.find("DataConvertModel class TConvertMiscOptions"), std::string::npos);
  // The source set options must be logged before the row options.
  EXPECT_LT(text.find("DataConvertModel class T1ItemSourceSetOptions"),
            text.find("DataConvertModel class TConvertRowsSelectOptions"));

  auto query = env.NewSession("QueryToSelectFile", "Txt");
  // A query source has no table, and its item name is "Data".
  EXPECT_EQ(query->GetSourceItemName(), "Data");
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// Uses the real delimited-text options and writer. It checks the keys they add to the file, the
// round trip, and the writer that PrepareConvert builds from the loaded session.
TEST(ConvertSession, CsvSessionWithTheDelimitedTextOptions) {
  TSessionTestEnv env;
  test::TRegistrations delimited;
  // Registers TTxtExportOptions under the class name the session looks up. The Csv destination
  // then builds real text options, which the dynamic_cast below needs.
  delimited.Add("UTxtExportOptions.TTxtExportOptions", [] { return std::unique_ptr<TObject>(new TTxtExportOptions()); });
  auto session = env.NewSession("TableToSelectFile", "Csv");
  TableSource(*session).SetItemName("orders");
  TFileDestOptions& dest = FileDest(*session);
  auto& txt = dynamic_cast<TTxtExportOptions&>(dest.ExportOptions());
  txt.Delimiter = ",";
  txt.Header = true;
  dest.FileOptions().DestFile = env.File("out/orders.csv");
  dest.FileOptions().Encoding = "UTF-8 + BOM";
  dest.AddField({"id", "", "", true});
  dest.AddField({"placed", "yyyy-mm-dd", "NULL", false});

  const std::string file = env.File("orders.uld");
  session->SaveToFile(file);
  const std::vector<std::string> lines = ReadLines(file);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DestDelimiter=,"), lines.end());
  // A true Header is saved as -1.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DestHeader=-1"), lines.end());
  auto loaded = env.Factory.LoadConvertSession(file);
  EXPECT_TRUE(loaded->SameAs(*session));

  // The destination options prepare the delimited-text writer.
  TFileDestOptions& loadedDest = FileDest(*loaded);
  // PrepareConvert builds the writer from the loaded options. The checks below show that file
  // name, encoding and field order reach it.
  loadedDest.PrepareConvert();
  auto* writer = dynamic_cast<TTxtWriter*>(loadedDest.DataWriter());
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->FileName(), env.File("out/orders.csv"));
  EXPECT_EQ(writer->Encoding(), "UTF-8 + BOM");
  EXPECT_EQ(writer->FieldNames(), (std::vector<std::string>{"id", "placed"}));
  const TTableStruct& columns = dynamic_cast<TTxtExportOptions&>(loadedDest.ExportOptions()).TableStruct();
  EXPECT_EQ(columns.DateFormats().Get("placed"), "yyyy-mm-dd");
  // The lookup is case-insensitive: "PLACED" finds the value set for "placed".
  EXPECT_EQ(columns.NullIfs().Get("PLACED"), "NULL");
  // Marks are not kept in the session file.
  EXPECT_TRUE(columns.NumericColumns().Empty());
  // The description ends with a space after the path.
  EXPECT_EQ(loadedDest.GetDestDescription(), "File: " + env.File("out/orders.csv") + " ");
  EXPECT_EQ(writer->GetDesc(), "To File: " + env.File("out/orders.csv"));
}

}  // namespace
}  // namespace qb
