#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "source/DataReader.h"
#include "source/KeyValue.h"

namespace qb {

// Base of the database readers: what is read (a table or a query), the
// statement, the names, the row count and the result's field names.
class TDBReader : public TDataReader {
public:
  // "Table" or "Query", set by the source options.
  const std::string& SourceKind() const { return sourceKind_; }
  void SetSourceKind(std::string kind) { sourceKind_ = std::move(kind); }
  // The statement to run.
  const std::string& SQL() const { return sql_; }
  void SetSQL(std::string sql) { sql_ = std::move(sql); }
  // Values bound to the statement's parameters, in order.
  const std::vector<TKeyValue>& Params() const { return params_; }
  void SetParams(std::vector<TKeyValue> params) { params_ = std::move(params); }
  // Schema of the table, may be empty.
  const std::string& Schema() const { return schema_; }
  void SetSchema(std::string schema) { schema_ = std::move(schema); }
  // The table; empty for a query.
  const std::string& Table() const { return table_; }
  void SetTable(std::string table) { table_ = std::move(table); }
  // Names of the result columns, in result order.
  const std::vector<std::string>& FieldNames() const { return fieldNames_; }

  // Rows per fetch (1 to 65535).
  virtual void SetFetchRows(int rows) = 0;
  virtual int GetFetchRows() const = 0;

protected:
  std::vector<std::string>& MutableFieldNames() { return fieldNames_; }
  // Result of the last count: 0 when closed, -1 when counting failed.
  std::int64_t rowCount_ = 0;

private:
  std::string sourceKind_;
  std::string sql_;
  std::vector<TKeyValue> params_;
  std::string schema_;
  std::string table_;
  std::vector<std::string> fieldNames_;
};

}  // namespace qb
