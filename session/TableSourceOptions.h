#pragma once
#include <memory>
#include <string>
#include <vector>

#include "session/SourceOptions.h"

namespace qb {

// A table of the source database, all or some of its columns.
class TTableSourceOptions : public TSourceOptions {
public:
  TTableSourceOptions();

  // The source part, then "SourceSchema" and "ShowViews", then "SourceTable".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Also reads the column names of older files ("SelectedFields", then
  // "UnloadFields") in a section named "Unload"; they choose the columns.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void SetSelectedSql() override;
  void SetAllColumnsSql() override;
  // The statement already selects only the chosen columns (and, when only
  // the added rows are read, the key after them, which is not shown).
  TDataReader* DataReader() override;
  // "DB: " + database + ", Table: " + [schema "."] table.
  std::string GetSourceDescription() const override;
  std::string GetItemName() const override;
  void SetItemName(const std::string& name) override;
  // "Table \"name\"".
  std::string SourceLabel() const override;
  // "select <chosen columns>, <key> from <table> where <key> > ? order by
  // <key>" ("is not null" in place of "> ?" without a position); the key is
  // the column named (it must be one of the table's) or the rowid.
  void ApplyIncrementalRead(const TIncrementalRead& read) override;
  // Gives "select " + quoted names joined by "," + " from " + table.
  virtual std::string BuildSelectSql() const;
  // The quoted chosen names joined by ",".
  std::string SelectList() const;

  // The trimmed table name quoted by the dialect, after the quoted schema and
  // "." when the schema is not empty.
  std::string QualifiedTableName() const;
  // Points the schema options and the table options at a schema.
  void SetSchema(const std::string& schema);

  TSourceSchemaOptions& SchemaOptions() { return *schemaOptions_; }
  const TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  TSourceTableOptions& TableOptions() { return *tableOptions_; }
  const TSourceTableOptions& TableOptions() const { return *tableOptions_; }
  // Set when the selection came from "SelectedFields" or "UnloadFields".
  bool LegacyColumns() const { return legacy_; }

private:
  TSourceStatement TableStatement(std::string sql) const;

  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceTableOptions> tableOptions_;
  bool legacy_ = false;
};

}  // namespace qb
