/*
 * Serves a database source: names, schemas, tables and quoting come from the dictionary of the
 * database object factory, and readers come from the convert factory. ReadSample opens a
 * statement, copies at most maxRows rows with each value shortened, and for a query keeps the
 * columns it saw. The next FillTableStruct for that same statement uses those columns instead of
 * running the query again, and it always clears them.
 */
#include "source/DBSourceDatabase.h"

#include <algorithm>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "platform/Error.h"
#include "source/DBConvertObjectFactory.h"
#include "source/DBTableStruct.h"
#include "source/TableStruct.h"
#include "source/UniDBReader.h"
#include "platform/Hex.h"

namespace qb {

std::string TDBSourceDatabase::DatabaseName() { return factory_.Dictionary().DatabaseName(); }

TDBLogon* TDBSourceDatabase::Logon() { return &factory_.Logon(); }

std::string TDBSourceDatabase::CurrentSchema() { return factory_.Dictionary().CurrentSchema; }

std::string TDBSourceDatabase::DefaultSchema() { return factory_.Dictionary().GetDefaultSchema(); }

bool TDBSourceDatabase::SupportsSchemas() { return factory_.Dictionary().IsServerDatabase(); }

std::vector<std::string> TDBSourceDatabase::GetSchemas() {
  // A database that is not a server database has no schemas, so the list is empty.
  return SupportsSchemas() ? factory_.Dictionary().GetSchemas() : std::vector<std::string>();
}

std::vector<std::string> TDBSourceDatabase::GetTables(const std::string& schema) {
  return factory_.Dictionary().GetTables(schema);
}

std::vector<std::string> TDBSourceDatabase::GetViews(const std::string& schema) {
  return factory_.Dictionary().GetViews(schema);
}

std::string TDBSourceDatabase::QuoteName(std::string_view name) {
  return factory_.Dictionary().DBHelper().QuoteName(name);
}

std::unique_ptr<TDBReader> TDBSourceDatabase::NewDBReader(const TSourceStatement& statement) {
  // The reader is bound to the connection and its fetch size is set before the statement's parts
  // are copied in.
  std::unique_ptr<TDBReader> reader = convertFactory_.NewReader();
  reader->SetSourceKind(statement.Kind);
  reader->SetSchema(statement.Schema);
  reader->SetTable(statement.Table);
  reader->SetSQL(statement.Sql);
  reader->SetParams(statement.Params);
  return reader;
}

std::unique_ptr<TDataReader> TDBSourceDatabase::NewReader(const TSourceStatement& statement) {
  return NewDBReader(statement);
}

void TDBSourceDatabase::FillTableStruct(const TSourceStatement& statement, TTableStruct& structure) {
  TDBTableStruct filled;
  filled.SetDBObjectFactory(&factory_);
  // The kept columns are taken and cleared first, so they serve at most one structure request,
  // whichever path runs.
  std::optional<TSampledColumns> sampled = std::move(sampled_);
  sampled_.reset();
  // Only a query (a statement with no table) that equals the sampled one reuses the columns from
  // its first row.
  if (statement.Table.empty() && sampled && sampled->Statement == statement) {
    filled.FillFromColumns(sampled->Names, sampled->Types, sampled->DeclaredTypes);
  } else if (statement.Table.empty()) {
    filled.FillFromQuery(statement.Sql);
  } else {
    filled.SetSchema(statement.Schema);
    filled.SetTable(statement.Table);
    // A table's structure is read by schema and table name.
    filled.FillStruct();
  }
  structure.SetDBType(convertFactory_.DBType());
  structure.SetSchema(statement.Schema);
  structure.SetTable(statement.Table);
  structure.FieldNames() = filled.FieldNames();
  structure.FieldTypes() = filled.FieldTypes();
  structure.DBTypes() = filled.DBTypes();
}

namespace {

// Bytes of a value a sample keeps: a longer value (which is neither a number
// nor a date) keeps its first part followed by "...", so a sample stays small
// whatever the table holds.
constexpr std::size_t kSampleValueBytes = 64 * 1024;

std::string SampleValue(TDataReader& reader, int index) {
  std::string_view bytes;
  if (reader.BlobBytes(index, bytes)) {
    // A BLOB reads as hexadecimal: only the part kept is made.
    const std::size_t shown = std::min(bytes.size(), kSampleValueBytes / 2);
    std::string text;
    AppendHex(text, bytes.substr(0, shown));
    if (shown < bytes.size()) text += "...";
    return text;
  }
  const std::string_view value = reader.Value(index);
  if (value.size() <= kSampleValueBytes) return std::string(value);
  std::size_t cut = kSampleValueBytes;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "...";
}

}  // namespace

TSourceSample TDBSourceDatabase::ReadSample(const TSourceStatement& statement, int maxRows) {
  // The kept columns are cleared first, so a sample that fails leaves none behind.
  sampled_.reset();
  std::unique_ptr<TDBReader> reader = NewDBReader(statement);
  reader->OpenFirst(maxRows);
  // A table whose rows could not be opened is an error here, not an empty
  // sample.
  const auto* uniReader = dynamic_cast<const TUniDBReader*>(reader.get());
  // The reader's open error is thrown at once instead of returning a sample with no rows.
  if (uniReader && !uniReader->OpenFirstError().empty()) throw Exception(uniReader->OpenFirstError());
  TSourceSample sample;
  const int columns = reader->FieldCount();
  for (int i = 0; i < columns; ++i) sample.FieldNames.push_back(reader->FieldName(i));
  // A query's columns as its first row shows them serve the structure asked
  // for next, so the query need not run once more for it.
  TSampledColumns seen;
  // The columns are kept only for a query whose open result has as many fields as the reader
  // reports.
  const bool keep = statement.Table.empty() && uniReader && uniReader->Query().Active() &&
                    uniReader->Query().FieldCount() == columns;
  if (keep) {
    const TUniQuery& query = uniReader->Query();
    seen.Statement = statement;
    seen.Names = sample.FieldNames;
    for (int i = 0; i < columns; ++i) {
      seen.Types.push_back(UniFieldType(query, i));
      seen.DeclaredTypes.emplace_back(query.FieldDeclType(i));
    }
  }
  // Reading stops after maxRows rows or at the end of the result, whichever comes first.
  for (int row = 0; row < maxRows && reader->HasNext(); ++row, reader->Next()) {
    std::vector<std::string>& values = sample.Rows.emplace_back();
    values.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) values.push_back(SampleValue(*reader, i));
  }
  reader->Close();
  // The columns are kept only once the sample has been fully read and the reader closed.
  if (keep) sampled_ = std::move(seen);
  return sample;
}

void TDBSourceDatabase::Interrupt() {
  // Without a connection there is nothing to interrupt.
  if (TUniConnection* connection = factory_.Connection()) connection->Interrupt();
}

}  // namespace qb
