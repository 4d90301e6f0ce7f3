#pragma once
#include <optional>
#include <string>
#include <vector>

#include "format/FieldType.h"
#include "source/SourceDatabase.h"

namespace qb {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBReader;

// The logged-on source database as the source options see it: the
// dictionary of the source factory and readers of its convert factory (both
// not owned).
class TDBSourceDatabase : public TSourceDatabase {
public:
  TDBSourceDatabase(TDBObjectFactory& factory, TDBConvertObjectFactory& convertFactory)
      : factory_(factory), convertFactory_(convertFactory) {}

  std::string DatabaseName() override;
  // The source factory's logon.
  TDBLogon* Logon() override;
  std::string CurrentSchema() override;
  std::string DefaultSchema() override;
  // Server databases have schemas; file databases (SQLite) have none.
  bool SupportsSchemas() override;
  std::vector<std::string> GetSchemas() override;
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  std::string QuoteName(std::string_view name) override;
  // Through a reader of the convert factory: OpenFirst (maxRows), the field
  // names, at most maxRows rows (NULL as empty text), Close.
  TSourceSample ReadSample(const TSourceStatement& statement, int maxRows) override;
  // A reader of the convert factory told the statement's kind, schema, table
  // and SQL; not opened.
  std::unique_ptr<TDataReader> NewReader(const TSourceStatement& statement) override;
  // Opens the statement for one row: the result columns' names, field types
  // (from the declared types) and declared types; the kind of the database.
  // A query whose sample was the last one read takes the columns that sample
  // saw at its first row instead of running again (the source options read
  // the sample right before the structure).
  void FillTableStruct(const TSourceStatement& statement, TTableStruct& structure) override;
  // sqlite3_interrupt on the logged-on connection.
  void Interrupt() override;

private:
  std::unique_ptr<TDBReader> NewDBReader(const TSourceStatement& statement);

  // The result columns of the query sampled last, kept for one structure.
  struct TSampledColumns {
    TSourceStatement Statement;
    std::vector<std::string> Names;
    std::vector<TFieldType> Types;
    std::vector<std::string> DeclaredTypes;
  };
  std::optional<TSampledColumns> sampled_;

  TDBObjectFactory& factory_;
  TDBConvertObjectFactory& convertFactory_;
};

}  // namespace qb
