#pragma once
// The database dictionary: which schemas, tables and views the logged-on
// database holds, a table's columns with their database types, its indexes,
// primary key and auto-increment column. One dictionary exists per database
// object factory; its class is found by the kind's role "DBDictionary".
//
// Lists returned by the operations are new values owned by the caller.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "base/NameList.h"

namespace qb {

class TUniConnection;
class TDBHelper;

// A table description filled by the dictionary and read by table creation.
// Name look-ups in the lists ignore letter case.
class TTableInfo {
public:
  TTableInfo() = default;
  TTableInfo(std::string schema, std::string table) : Schema(std::move(schema)), Table(std::move(table)) {}

  std::string Schema;
  std::string Table;
  // Column names in table order.
  THashedNameList Columns;
  // name=type text.
  THashedNameValueList Types;
  // name="-1" when the column does not accept NULL, "0" when it does.
  THashedNameValueList NotNull;
  // name=position in the primary key.
  THashedNameValueList PrimaryKey;
  // name="-1" for the key column of a table with an auto-increment sequence.
  THashedNameValueList AutoIncrement;
  // name=default value as SQL text.
  THashedNameValueList Defaults;
  // index name=its column names joined by "," in index order.
  THashedNameValueList IndexColumns;
  // name="No" for every column; index name="UNIQUE" or "NON_UNIQUE".
  THashedNameValueList Flags;
};

class TDBDictionary : public TObject {
public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Index flags and index columns from the catalogue.
  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  // Primary key and auto-increment; nothing in the base.
  virtual void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info);
  // A name as the catalogue wants it; the base returns it unchanged.
  virtual std::string MetaName(const std::string& name) const;
  // The description of the connection (window caption).
  virtual std::string DescribeConnection() = 0;
  virtual std::vector<std::string> GetSchemas() = 0;
  virtual std::string GetDefaultSchema() = 0;
  // Table names in catalogue order.
  virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
  // View names in catalogue order.
  virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
  // Name=database type text of every column, in table order.
  virtual THashedNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
  // Columns, indexes and constraints of a table.
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
  // Columns that identify a row: those of single-column unique
  // indexes.
  virtual std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table);
  // Gives "drop table " + QualifiedName.
  virtual std::string DropTableSql(const std::string& schema, const std::string& table);

  // Stores the connection (not owned) and creates the dialect of its
  // provider name.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return connection_; }
  // The dialect of the connection's kind (present once a connection is set).
  TDBHelper& DBHelper() const;

  // Set by the database object view.
  std::string CurrentSchema;
  std::string CurrentObject;

  // The dialect's qualified, quoted name of a table.
  std::string QualifiedName(const std::string& schema, const std::string& table) const;
  // "select * from " + QualifiedName.
  std::string SelectAllSql(const std::string& schema, const std::string& table) const;
  // Column names, types, NOT NULL flags, defaults and column flags.
  void GetColumns(const std::string& schema, const std::string& table, TTableInfo& info);
  // False for file databases ("access", "sqlite", "dbf" providers).
  bool IsServerDatabase() const;
  // The connection's database (the file path for SQLite).
  std::string DatabaseName() const;
  // Whether the rows of `sql` may be counted by the query itself.
  bool CanCountByQuery(std::string_view sql) const;

protected:
  // The connection, raising when none is set.
  TUniConnection& RequireConnection() const;

private:
  TUniConnection* connection_ = nullptr;
  std::unique_ptr<TDBHelper> dbHelper_;
};

// Type text of a column for GetDBFieldTypes: "decimal"/"numeric" with
// (precision,scale); "varchar", "nvarchar", "char", "nchar", "vargraphic",
// "varbinary" with (length); anything else the type alone. A type whose size
// the catalogue does not give stays alone too. `type` is lower-case.
std::string FieldTypeText(std::string_view type, std::string_view length, std::string_view precision,
                          std::string_view scale);
// Type text of a column for GetColumns: as FieldTypeText, but "varchar2" and
// "nvarchar2" also take a length, and a length of "-1" reads "MAX" for the
// variable-length types.
std::string ColumnTypeText(std::string_view type, std::string_view length, std::string_view precision,
                           std::string_view scale);

}  // namespace qb
