#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "session/ConvertSession.h"
#include "session/SessionObjectFactory.h"
#include "source/SourceDatabase.h"
#include "format/FieldType.h"
#include "tests/common/TestEnv.h"
#include "tests/source/MemoryReader.h"
#include "writer/TxtExportOptions.h"
#include "writer/TxtWriter.h"

namespace qb::test {

using TRow = TMemoryDataReader::TRow;

// A table of the in-memory source database: column names, their field types
// and the rows (std::nullopt is NULL).
struct TMemoryTable {
  std::vector<std::string> Columns;
  std::vector<TFieldType> Types;
  std::vector<TRow> Rows;
  // The row count its reader reports, when it is to differ from the rows.
  std::optional<std::int64_t> ForcedCount;
};

// A source database held in memory, installed while it lives. Its readers
// fail to read a stored value "unreadable". A table
// statement "select <names> from <table>" reads the named columns ("*" all of
// them); a query statement reads the table stored under its text.
class TMemorySourceDatabase : public TSourceDatabase {
public:
  TMemorySourceDatabase();
  ~TMemorySourceDatabase() override;
  TMemorySourceDatabase(const TMemorySourceDatabase&) = delete;
  TMemorySourceDatabase& operator=(const TMemorySourceDatabase&) = delete;

  std::map<std::string, TMemoryTable> Tables;
  std::map<std::string, TMemoryTable> Queries;

  std::string DatabaseName() override { return "/data/memory.db"; }
  std::string CurrentSchema() override { return {}; }
  std::string DefaultSchema() override { return {}; }
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string&) override { return {}; }
  std::string QuoteName(std::string_view name) override { return "\"" + std::string(name) + "\""; }
  TSourceSample ReadSample(const TSourceStatement& statement, int maxRows) override;
  std::unique_ptr<TDataReader> NewReader(const TSourceStatement& statement) override;
  void FillTableStruct(const TSourceStatement& statement, TTableStruct& structure) override;

private:
  // The columns and rows a statement reads.
  TMemoryTable Select(const TSourceStatement& statement) const;

  TSourceDatabase* previous_;
};

// Replaces a name of the class registry while it lives and restores what was
// registered before.
class TRegistrationGuard {
public:
  TRegistrationGuard(std::string qualifiedName, TRttiUtil::TCreator creator);
  ~TRegistrationGuard();
  TRegistrationGuard(const TRegistrationGuard&) = delete;
  TRegistrationGuard& operator=(const TRegistrationGuard&) = delete;

private:
  std::string name_;
  TRttiUtil::TCreator previous_;
};

// A delimited-text writer that refuses values beginning with "bad" (SetValue
// fails) and records holding a value beginning with "nowrite" (Write fails);
// writing a record holding a value beginning with "nomemory" fails as an
// allocation does when memory runs out (std::bad_alloc).
class TRefusingTxtWriter : public TTxtWriter {
public:
  void NewRecord() override;
  void SetValue(int index, std::string_view value) override;
  void Write() override;

private:
  bool refuseWrite_ = false;
  bool noMemory_ = false;
};

// Delimited-text options whose writer is the refusing one.
class TRefusingTxtExportOptions : public TTxtExportOptions {
public:
  void CreateWriter() override;
  void ConfigWriter() override;
};

// A line outputer that keeps the lines; a test may act on progress.
class TLinesOutputer : public TLogConvertOutputer {
public:
  std::vector<std::string> Lines;
  std::function<void()> OnProgressHook;

  void Output(const std::string& text) override {
    Lines.push_back(text);
    TLogConvertOutputer::Output(text);
  }
  void DoProgress() override {
    if (OnProgressHook) OnProgressHook();
  }
  bool Has(const std::string& line) const;
};

// Keeps the global logger's messages while it lives.
class TLogCapture {
public:
  TLogCapture() { TLog::GetGlobalLogger().AddAppender(&appender_); }
  ~TLogCapture() { TLog::GetGlobalLogger().RemoveAppender(&appender_); }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;
  std::string Text() const { return appender_.GetText(); }
  // How many messages contain the text.
  int Count(const std::string& text) const;

private:
  TMemoryLogAppender appender_;
};

// A fake user, the memory database, the writer and engine classes, the
// factory and a folder for the outputs.
class TEngineTestEnv {
public:
  TEngineTestEnv();

  std::string File(const std::string& name) const { return Dir.File(name); }
  // A session loaded from a session file holding the lines under [Unload].
  std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName, const std::string& lines);
  // Runs the session through a new executor; the outputer keeps the lines.
  bool Run(TConvertSession& session, TLinesOutputer& outputer, TConvertSessionExecutor** executor = nullptr);
  // Makes the writer of every delimited-text session the refusing one.
  void UseRefusingWriter();

  TFakeUser User;
  TMemorySourceDatabase Database;
  TDBExportSessionObjectFactory Factory;
  TTempDir Dir;

private:
  std::vector<std::unique_ptr<TRegistrationGuard>> registrations_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
};

// Rows numbered 1..count: columns "id" (ftLargeint) and "name" (ftWideString
// "name<i>").
TMemoryTable NumberedTable(int count);

// The rows of a CSV file as Python's csv module reads them match the
// expected rows exactly (an empty string where NULL was stored). Returns ""
// when they do, otherwise Python's report.
std::string CompareWithPythonCsv(const std::string& path, const std::vector<std::vector<std::string>>& expected,
                                 const std::string& delimiter = ",");

// The expected text rows of a table (NULL read back as "").
std::vector<std::vector<std::string>> TextRows(const TMemoryTable& table);

}  // namespace qb::test
