#pragma once
#include <string>

#include "writer/FileExportOptions.h"
#include "writer/SqlWriter.h"

namespace qb {

// The options of SQL statement files as kept in the session file, all texts,
// all empty by default:
//   "DestDBType"    target kind: "Access", "DB2", "DBF", "MySQL", "Oracle",
//                   "PostgreSQL", "SQL Server", "SQLite" or a kind name
//   "DestSchema"    schema that qualifies the table; empty for none
//   "DestTable"     target table
//   "DestMode"      "Insert", "Update", "Upsert" (ignoring case); anything
//                   else writes Replace
//   "DestUpdateKey" key column of Update and Upsert
class TSqlExportOptions : public TFileExportOptions {
public:
  std::string DestDBType;
  std::string DestSchema;
  std::string DestTable;
  std::string DestMode;
  std::string DestUpdateKey;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // All five equal.
  bool SameAs(const TDataConvertModel& other) const override;

  // Copies the five settings; the structure's kind follows the copy.
  void Assign(const TFileExportOptions& other) override;
  void CreateWriter() override;
  // Kind, schema, table, mode and update key into the table structure, then
  // the structure to the writer.
  void ConfigWriter() override;
  // The table name becomes DestTable.
  void SetSourceName(const std::string& name) override { DestTable = name; }
  std::string FileExt() const override { return "sql"; }

  // Sets DestDBType and the structure's database kind.
  void SetDestDBType(const std::string& kind);

  TSqlWriter* SqlWriter() const { return sqlWriter_; }

private:
  TSqlWriter* sqlWriter_ = nullptr;
};

}  // namespace qb
