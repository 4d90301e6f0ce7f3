#pragma once
// Metadata rows of a TUniConnection, derived from SQLite's catalogue: the
// schema table and the PRAGMA functions table_info / table_xinfo, index_list
// and index_info, with table and index names bound as parameters.
//
//   TUniMetaData meta(&connection);
//   meta.SetMetaDataKind("Columns");
//   meta.Restrictions().SetValue("TABLE_NAME", "Orders");
//   for (meta.Open(); !meta.Eof(); meta.Next())
//     use(meta.FieldByName("COLUMN_NAME"), meta.FieldByName("DATA_TYPE"));
//
// Kinds, their fields in order, and the restrictions each accepts (an unknown
// kind or restriction raises qb::Exception; "TABLE_CATALOG" is accepted and
// ignored, SQLite has no catalogues; "TABLE_SCHEMA" empty means "main"):
//
// "Tables"        TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//                 TABLE_TYPE is "TABLE" or "VIEW"; every table of the schema
//                 table is listed, "sqlite_sequence" included.
//                 Restrictions: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 TABLE_TYPE ("TABLE" or "VIEW").
// "Columns"       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,
//                 COLUMN_POSITION, DATA_TYPE, DATA_LENGTH, DATA_PRECISION,
//                 DATA_SCALE, NULLABLE, DEFAULT_VALUE, PRIMARY_KEY,
//                 DECLARED_TYPE
//                 Columns of tables and views in table order. DECLARED_TYPE is
//                 the declared type as written ("decimal(10,2)"); DATA_TYPE is
//                 its name without the size ("decimal"); DATA_LENGTH is the
//                 first size number, DATA_PRECISION and DATA_SCALE the first and
//                 second (scale "0" when only one is given); all three empty when
//                 the type gives no size. NULLABLE "0" for NOT NULL, else "1".
//                 DEFAULT_VALUE is the default as SQL text ("'abc'", "0"),
//                 empty when there is none. PRIMARY_KEY is the column's
//                 position in the primary key, "0" when it is not part of it.
//                 Restrictions: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 COLUMN_NAME.
// "Indexes"       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, UNIQUE,
//                 ORIGIN
//                 UNIQUE "True" or "False"; ORIGIN "c" (CREATE INDEX), "u"
//                 (UNIQUE constraint) or "pk" (PRIMARY KEY constraint).
//                 Restrictions: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 INDEX_NAME.
// "IndexColumns"  TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME,
//                 COLUMN_NAME, COLUMN_POSITION
//                 Columns of each index in index order, COLUMN_POSITION from
//                 1; COLUMN_NAME is empty for an expression.
//                 Restrictions: as "Indexes".
//
// Rows come ordered by table name, then index name (ignoring ASCII case);
// columns in table or index order. Names are matched ignoring ASCII case,
// as SQLite does.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/UniConnection.h"

namespace qb {

class TUniMetaData {
public:
  explicit TUniMetaData(TUniConnection* connection = nullptr) : connection_(connection) {}

  TUniConnection* Connection() const { return connection_; }
  void SetConnection(TUniConnection* connection) { Close(); connection_ = connection; }

  const std::string& MetaDataKind() const { return kind_; }
  void SetMetaDataKind(std::string kind) { Close(); kind_ = std::move(kind); }
  // Restrictions by name ("TABLE_NAME" = "Orders"); read at Open.
  TSpecificOptions& Restrictions() { return restrictions_; }

  // Reads every row of the kind; raises qb::Exception with SQLite's message.
  void Open();
  void Close();
  bool Active() const { return active_; }
  bool Eof() const { return row_ >= rows_.size(); }
  void Next() { if (row_ < rows_.size()) ++row_; }
  std::size_t RecordCount() const { return rows_.size(); }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const std::string& FieldName(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  // Index of a field (ASCII case ignored), -1 when absent.
  int FieldIndex(std::string_view name) const;
  // Value of field i of the current row.
  const std::string& Value(int i) const { return rows_[row_][static_cast<std::size_t>(i)]; }
  // Value of a named field of the current row; an unknown name raises.
  const std::string& FieldByName(std::string_view name) const;

private:
  using TRow = std::vector<std::string>;
  void Read();

  TUniConnection* connection_ = nullptr;
  std::string kind_;
  TSpecificOptions restrictions_;
  std::vector<std::string> fields_;
  std::vector<TRow> rows_;
  std::size_t row_ = 0;
  bool active_ = false;
};

}  // namespace qb
