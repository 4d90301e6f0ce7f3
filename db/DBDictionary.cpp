/*
 * Describes a table by reading the connection's metadata. Column type text, nullability and
 * defaults come from Columns. Index uniqueness comes from Indexes, and index column lists from
 * IndexColumns. SetConnection must come first: it stores the connection and picks a dialect helper
 * from the provider name, and every method that needs either throws without them. GetTableInfo
 * fills columns, then indexes, then constraints, which this class leaves empty. Names pass through
 * MetaName, which returns them unchanged here.
 */
#include "db/DBDictionary.h"

#include <charconv>

#include "base/Log.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "db/DBHelper.h"

namespace qb {

namespace {

// A boolean text: "True"/"False" in any case or an integer (non-zero is
// true); anything else reads as false.
bool BoolText(std::string_view text) {
  // " TRUE " gives true, "2" and "-1" give true, "0" gives false, and "1x" gives false because the
  // parse must reach the end of the text.
  text = Trim(text);
  if (SameTextAscii(text, "true")) return true;
  if (SameTextAscii(text, "false")) return false;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value != 0;
}

bool OneOf(std::string_view type, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (type == name) return true;
  return false;
}

std::string Sized(std::string_view type, std::string_view size) {
  std::string text(type);
  text += '(';
  text += size;
  text += ')';
  return text;
}

// Without a precision the bare type is returned, and an empty scale becomes 0: decimal with "10"
// and "" gives decimal(10,0).
std::string Scaled(std::string_view type, std::string_view precision, std::string_view scale) {
  if (precision.empty()) return std::string(type);
  std::string text(type);
  text += '(';
  text += precision;
  text += ',';
  text += scale.empty() ? std::string_view("0") : scale;
  text += ')';
  return text;
}

// Opens the metadata of `kind` restricted to a table.
void OpenTableMeta(TUniMetaData& meta, const char* kind, const std::string& schema, const std::string& table) {
  meta.SetMetaDataKind(kind);
  meta.Restrictions().SetValue("TABLE_SCHEMA", schema);
  meta.Restrictions().SetValue("TABLE_NAME", table);
  meta.Open();
}

}  // namespace

// Types are matched in lower case; callers lower-case them first. Unlike ColumnTypeText, this
// keeps a length of "-1" as is and does not size varchar2 or nvarchar2.
std::string FieldTypeText(std::string_view type, std::string_view length, std::string_view precision,
                          std::string_view scale) {
  if (OneOf(type, {"decimal", "numeric"})) return Scaled(type, precision, scale);
  if (OneOf(type, {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"}) && !length.empty())
    return Sized(type, length);
  return std::string(type);
}

// A length of "-1" becomes MAX: nvarchar with "-1" gives nvarchar(MAX). Decimal and numeric take
// precision and scale instead of a length.
std::string ColumnTypeText(std::string_view type, std::string_view length, std::string_view precision,
                           std::string_view scale) {
  if (OneOf(type, {"decimal", "numeric"})) return Scaled(type, precision, scale);
  if (OneOf(type, {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic", "varbinary"}) && !length.empty())
    return Sized(type, length == "-1" ? std::string_view("MAX") : length);
  if (OneOf(type, {"char", "nchar"}) && !length.empty()) return Sized(type, length);
  return std::string(type);
}

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

// Each call replaces the helper. A null connection clears both the connection and the helper.
void TDBDictionary::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  dbHelper_ = connection ? TDBObjectFactory::NewDBHelper(connection->ProviderName()) : nullptr;
}

TDBHelper& TDBDictionary::DBHelper() const {
  if (!dbHelper_) throw Exception(ClassName() + ": no connection is set");
  return *dbHelper_;
}

TUniConnection& TDBDictionary::RequireConnection() const {
  if (!connection_) throw Exception(ClassName() + ": no connection is set");
  return *connection_;
}

std::string TDBDictionary::MetaName(const std::string& name) const { return name; }

void TDBDictionary::GetConstraints(const std::string&, const std::string&, TTableInfo&) {}

THashedNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  TLog::GetGlobalLogger().Info("TDBDictionary.GetDBFieldTypes: " + MetaName(schema) + "." + MetaName(table));
  TUniMetaData meta(&RequireConnection());
  OpenTableMeta(meta, "Columns", MetaName(schema), MetaName(table));
  THashedNameValueList types;
  for (; !meta.Eof(); meta.Next()) {
    const std::string type = AsciiLower(meta.FieldByName("DATA_TYPE"));
    types.Set(meta.FieldByName("COLUMN_NAME"),
              FieldTypeText(type, meta.FieldByName("DATA_LENGTH"), meta.FieldByName("DATA_PRECISION"),
                            meta.FieldByName("DATA_SCALE")));
  }
  return types;
}

void TDBDictionary::GetColumns(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniMetaData meta(&RequireConnection());
  OpenTableMeta(meta, "Columns", MetaName(schema), MetaName(table));
  for (; !meta.Eof(); meta.Next()) {
    const std::string& name = meta.FieldByName("COLUMN_NAME");
    const std::string type = AsciiLower(meta.FieldByName("DATA_TYPE"));
    info.Columns.Add(name);
    info.Types.Set(name, ColumnTypeText(type, meta.FieldByName("DATA_LENGTH"), meta.FieldByName("DATA_PRECISION"),
                                        meta.FieldByName("DATA_SCALE")));
    // NotNull is "-1" only when NULLABLE reads exactly "0"; any other text counts as nullable.
    info.NotNull.Set(name, meta.FieldByName("NULLABLE") == "0" ? "-1" : "0");
    info.Flags.Set(name, "No");
    info.Defaults.Set(name, meta.FieldByName("DEFAULT_VALUE"));
  }
}

// The same metadata object is opened twice. First, Indexes sets a UNIQUE or NON_UNIQUE flag per
// index name. Then IndexColumns builds each index's column list.
void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniMetaData meta(&RequireConnection());
  OpenTableMeta(meta, "Indexes", MetaName(schema), MetaName(table));
  for (; !meta.Eof(); meta.Next())
    info.Flags.Set(meta.FieldByName("INDEX_NAME"), BoolText(meta.FieldByName("UNIQUE")) ? "UNIQUE" : "NON_UNIQUE");
  // Columns are appended in row order, comma-separated: index rows a then b give "a,b".
  OpenTableMeta(meta, "IndexColumns", MetaName(schema), MetaName(table));
  for (; !meta.Eof(); meta.Next()) {
    const std::string& index = meta.FieldByName("INDEX_NAME");
    std::string columns = info.IndexColumns.Get(index);
    if (!columns.empty()) columns += ',';
    columns += meta.FieldByName("COLUMN_NAME");
    info.IndexColumns.Set(index, std::move(columns));
  }
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::GetGlobalLogger().Info("TDBDictionary.GetTableInfo: " + MetaName(schema) + "." + MetaName(table));
  auto info = std::make_unique<TTableInfo>(schema, table);
  GetColumns(schema, table, *info);
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

// Keeps only single-column unique indexes: UNIQUE "id" is kept, UNIQUE "a,b" is dropped, and
// NON_UNIQUE indexes are skipped.
std::vector<std::string> TDBDictionary::GetUniqueIndexFields(const std::string& schema, const std::string& table) {
  TTableInfo info(schema, table);
  GetIndexes(schema, table, info);
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::string& columns = info.IndexColumns.Value(i);
    if (info.Flags.Get(info.IndexColumns.Name(i)) == "UNIQUE" && !columns.empty() &&
        columns.find(',') == std::string::npos)
      fields.push_back(columns);
  }
  return fields;
}

std::string TDBDictionary::DropTableSql(const std::string& schema, const std::string& table) {
  return "drop table " + QualifiedName(schema, table);
}

std::string TDBDictionary::QualifiedName(const std::string& schema, const std::string& table) const {
  return DBHelper().QualifiedTableName(schema, table);
}

std::string TDBDictionary::SelectAllSql(const std::string& schema, const std::string& table) const {
  return "select * from " + QualifiedName(schema, table);
}

// The provider name is compared in lower case. Any provider other than Access, SQLite or DBF,
// including an unknown one, counts as a server.
bool TDBDictionary::IsServerDatabase() const {
  const std::string provider = AsciiLower(RequireConnection().ProviderName());
  return provider != "access" && provider != "sqlite" && provider != "dbf";
}

std::string TDBDictionary::DatabaseName() const { return RequireConnection().Database(); }

// DBHelper() throws when no connection was set, so the helper is never asked with a null
// connection.
bool TDBDictionary::CanCountByQuery(std::string_view sql) const {
  return DBHelper().CanCountByQuery(connection_, sql);
}

}  // namespace qb
