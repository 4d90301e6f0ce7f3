#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "tests/engine/EngineTestEnv.h"

namespace qb {
namespace {

using namespace std::string_literals;
using test::TEngineTestEnv;
using test::TLinesOutputer;

// Runs in a folder while it lives: relative names a hostile session file
// gives (output files, folders) land there.
class TWorkingFolder {
public:
  explicit TWorkingFolder(const std::string& path) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer)) previous_ = buffer;
    if (::chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
  }
  ~TWorkingFolder() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
  }

private:
  std::string previous_;
};

// Every key a session file can hold, given bytes no program wrote there, ends
// in a run or in a message: nothing loops, nothing grows without bound and
// nothing escapes as an error of another kind. A hang here ends the test by
// the test runner's time limit.
TEST(HostileValues, EveryKeyEndsInARunOrAMessage) {
  TEngineTestEnv env;
  env.Database.Tables["orders"] = test::NumberedTable(3);
  env.Database.Tables["customers"] = test::NumberedTable(2);
  env.Database.Queries["select * from orders"] = test::NumberedTable(3);
  TWorkingFolder folder(env.Dir.Path());

  // One session of each kind, between them reading the keys of every format.
  // A workbook is flushed to disk when it is complete: the Excel session
  // takes only the keys of its own format and those every session reads.
  const std::vector<std::string> excelKeys = {"FileType", "SheetName", "SaveType", "ReplaceExistFile"};
  const struct {
    const char* file;
    const char* lines;
    const std::vector<std::string>* onlyKeys;
  } bases[] = {
      {"t.uld", "ConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=orders\nDestFile=t.csv\n",
       nullptr},
      {"q.ulq", "ConvertType=QueryToSelectFile\nSourceType=Query\nDestType=Json\nSql=select * from orders\n"
                "DestFile=q.json\n", nullptr},
      {"s.uls", "ConvertType=TableSetToSelectFile\nSourceType=TableSet\nDestType=Xml\n"
                "SelectedItems=orders,customers\nDestFile=s.xml\n", nullptr},
      {"a.ula", "ConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=SqlSet\n"
                "SelectedItems=orders,customers\nDestDBType=Sqlite\nDestFolder=sql\n", nullptr},
      {"h.uld", "SourceType=Table\nDestType=Html\nSourceTable=orders\nDestFile=h.html\n", nullptr},
      {"x.uld", "SourceType=Table\nDestType=Excel\nSourceTable=customers\nFileType=Xlsx (Excel 2007)\n"
                "DestFile=x.xlsx\n", &excelKeys},
  };
  const char* keys[] = {
      "ArrayName", "Collections", "Columns", "ConvertType", "DataFile", "DataFolder", "Delimiter", "DestDBType",
      "DestDelimiter", "DestFile", "DestFolder", "DestHeader", "DestMode", "DestQuotedBy", "DestQuotedNumber",
      "DestReplaceCRLF", "DestSchema", "DestTable", "DestTrailing", "DestType", "DestUpdateKey", "Encoding",
      "ErrorsToAllow", "ExportBlob", "ExportClob", "FieldNodeType", "Fields", "FileType", "FolderFileCount",
      "FolderRoot", "Header", "JsonFormat", "LoadRows", "LoadRowsType", "LogFile", "MapColumns", "QuotedBy",
      "QuotedNumber", "RecordLimit", "RecordName", "ReplaceCRLF", "ReplaceExistFile", "RootName", "SaveType",
      "Schema", "SelectedColumnNames", "SelectedFields", "SelectedItems", "SelectedTables", "SheetName",
      "ShowViews", "SkipRows", "SourceSchema", "SourceStoreType", "SourceTable", "SourceType", "Sql", "Table",
      "TableMaps", "Tables", "ToSeparateFile", "Trailing", "UnloadFields", "UseUnicode",
  };
  const std::string values[] = {
      "a\0b"s, "\"\"\",,,|||###  \t"s, "\xFF\xFE\xC3"s, "-999999999999999999999999"s,
  };
  int runs = 0;
  int messages = 0;
  for (const auto& base : bases) {
    for (const char* key : keys) {
      if (base.onlyKeys && std::find(base.onlyKeys->begin(), base.onlyKeys->end(), key) == base.onlyKeys->end())
        continue;
      for (const std::string& value : values) {
        SCOPED_TRACE(std::string(base.file) + " " + key + "=" + value);
        // The first occurrence of a key wins: the hostile line comes first.
        try {
          auto session = env.LoadSession(base.file, std::string(key) + "=" + value + "\n" + base.lines);
          TLinesOutputer outputer;
          env.Run(*session, outputer);
          ++runs;
        } catch (const Exception& error) {
          EXPECT_STRNE(error.what(), "");
          ++messages;
        } catch (const std::exception& error) {
          ADD_FAILURE() << "an error of another kind: " << error.what();
        }
      }
    }
  }
  // Both outcomes occur: the table is no list of refusals.
  EXPECT_GT(runs, 0);
  EXPECT_GT(messages, 0);
}

}  // namespace
}  // namespace qb
