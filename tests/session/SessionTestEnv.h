#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/RttiUtil.h"
#include "session/SessionObjectFactory.h"
#include "source/SourceDatabase.h"
#include "tests/common/TestEnv.h"
#include "writer/FileExportOptions.h"

namespace qb::test {

// Replaces a name of the class registry while it lives and restores what was
// registered before.
class TRegistration {
public:
  TRegistration(std::string qualifiedName, TRttiUtil::TCreator creator);
  ~TRegistration();
  TRegistration(const TRegistration&) = delete;
  TRegistration& operator=(const TRegistration&) = delete;

private:
  std::string name_;
  TRttiUtil::TCreator previous_;
};

// A table, view or query result of the fake source database.
struct TFakeTable {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
};

// A source database held in memory, installed while it lives. Names are
// quoted in brackets; a sample of an unknown table or query raises the
// database's error.
class TFakeSourceDatabase : public TSourceDatabase {
public:
  TFakeSourceDatabase();
  ~TFakeSourceDatabase() override;

  std::string Name = "/data/shop.db";
  std::string Current;
  std::string Default;
  std::map<std::string, TFakeTable> Tables;
  std::map<std::string, TFakeTable> Views;
  std::map<std::string, TFakeTable> Queries;  // by statement text
  std::vector<TSourceStatement> Samples;      // every statement sampled

  std::string DatabaseName() override { return Name; }
  std::string CurrentSchema() override { return Current; }
  std::string DefaultSchema() override { return Default; }
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  std::string QuoteName(std::string_view name) override { return "[" + std::string(name) + "]"; }
  TSourceSample ReadSample(const TSourceStatement& statement, int maxRows) override;

private:
  TSourceDatabase* previous_;
};

// Export options standing in for a format's: one key "ExportOption", the
// format's lower-case name as extension, a plain file writer, and a record of
// what the destination options handed over.
class TFakeExportOptions : public TFileExportOptions {
public:
  explicit TFakeExportOptions(std::string format) : format_(std::move(format)) {}

  std::string Option;
  std::string SourceName;
  std::string FileNameAtLoad;
  std::vector<std::string> Calls;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void CreateWriter() override;
  void ConfigWriter() override;
  void SetSourceName(const std::string& name) override { SourceName = name; }
  std::string DescExtra() const override { return "(" + format_ + ")"; }
  std::string FileExt() const override;
  void Assign(const TFileExportOptions& other) override;

  const std::string& Format() const { return format_; }

private:
  std::string format_;
};

// A window part that remembers the name it was created under and what the
// factory configured it with.
template <class Base>
class TRecordingPart : public Base {
public:
  std::string QualifiedName;
  TSessionPartArgs Args;
  bool Configured = false;
  void Configure(const TSessionPartArgs& args) override {
    Args = args;
    Configured = true;
  }
};

// Registrations held for a test.
class TRegistrations {
public:
  void Add(const std::string& qualifiedName, TRttiUtil::TCreator creator);
  // A recording part of the base class under the qualified name of the word.
  template <class Base>
  void AddPart(const std::string& classWord) {
    const std::string name = TConvertSessionObjectFactory::QualifiedClassName(classWord);
    Add(name, [name] {
      auto part = std::make_unique<TRecordingPart<Base>>();
      part->QualifiedName = name;
      return std::unique_ptr<TObject>(std::move(part));
    });
  }

private:
  std::vector<std::unique_ptr<TRegistration>> items_;
};

// What the session tests share: a fake user, the fake database with the
// tables "orders" (4 columns, 12 rows), "customers" (2 columns, 3 rows),
// "items" (5 columns, 2 rows), "single" (1 column, 1 row) and the view
// "big_orders", fake export options for the six formats, the factory and a
// temporary folder.
class TSessionTestEnv {
public:
  TSessionTestEnv();

  std::string File(const std::string& name) const { return Dir.File(name); }
  // A session of the kind with the destination word.
  std::unique_ptr<TConvertSession> NewSession(const std::string& convertType, const std::string& destType);

  TFakeUser User;
  TFakeSourceDatabase Database;
  TRegistrations Registrations;
  TDBExportSessionObjectFactory Factory;
  TTempDir Dir;
};

// Keeps the global logger's messages while it lives.
class TLogCapture {
public:
  TLogCapture();
  ~TLogCapture();
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;
  std::string Text() const { return appender_.GetText(); }

private:
  TMemoryLogAppender appender_;
};

// The lines of a file (line ends removed).
std::vector<std::string> ReadLines(const std::string& path);

// The source and destination options of the current item.
TFakeExportOptions& FakeExportOptions(TDestOptions& destOptions);

}  // namespace qb::test
