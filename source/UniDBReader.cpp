/*
 * Reads export rows from an SQLite connection through a forward-only query, checking query-kind
 * statements before they run and handing values out as text views. Open rebuilds the query, then
 * either binds parameters and opens one statement or runs the text as a script whose failed
 * statements are collected. After that, TakeFieldNames and CountRecords set the field names,
 * binary-column flags and row count for the new result. The column accessors go through
 * CheckColumn and read the current row. Numbers are formatted into number_ and hexadecimal into
 * hex_, so a returned view lasts only until the next such call.
 */
#include "source/UniDBReader.h"

#include <charconv>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlSecrets.h"
#include "db/SqliteApi.h"
#include "db/UniConnection.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"
#include "platform/Hex.h"

namespace qb {

namespace {

// Rows per fetch given to each new query; SetFetchRows can change it afterwards.
constexpr int kDefaultFetchRows = 50;

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The name part of a declared type, upper-cased: "varchar (20)" -> "VARCHAR".
std::string TypeName(std::string_view declared) {
  // With no '(' find returns npos, and substr then takes the whole text.
  const std::size_t open = declared.find('(');
  return AsciiUpper(Trim(declared.substr(0, open)));
}

TLogger& GlobalLog() { return TLog::GetGlobalLogger(); }

}  // namespace

// Example: "VARCHAR(20)" becomes "VARCHAR", which has text affinity and contains CHAR, giving
// ftWideString; "TEXT" gives ftWideMemo. Without a declared type the value's storage class
// decides, and a NULL value gives ftWideString.
TFieldType UniFieldType(std::string_view declaredType, TValueType valueType) {
  const std::string name = TypeName(declaredType);
  if (name.empty()) {
    switch (valueType) {
      case TValueType::vtInteger: return ftLargeint;
      case TValueType::vtFloat: return ftFloat;
      case TValueType::vtText: return ftWideMemo;
      case TValueType::vtBlob: return ftBlob;
      case TValueType::vtNull: return ftWideString;
    }
    return ftWideString;
  }
  if (name == "BINARY") return ftBytes;
  if (name == "VARBINARY") return ftVarBytes;
  // These names get their own types before the affinity switch, which would otherwise place them
  // in one of its broad classes.
  if (name == "BOOLEAN" || name == "BOOL" || name == "BIT") return ftBoolean;
  if (name == "DATE") return ftDate;
  if (name == "TIME") return ftTime;
  if (name == "DATETIME" || name == "TIMESTAMP") return ftDateTime;
  if (name == "SMALLINT" || name == "INT2") return ftSmallint;
  if (name == "TINYINT") return ftShortint;
  switch (AffinityOf(name)) {
    case TAffinity::afInteger: return ftLargeint;
    case TAffinity::afText: return Contains(name, "CHAR") ? ftWideString : ftWideMemo;
    case TAffinity::afBlob: return ftBlob;
    case TAffinity::afReal:
    case TAffinity::afNumeric: return ftFloat;
  }
  return ftWideString;
}

TFieldType UniFieldType(const TUniQuery& query, int column) {
  // A value type is read only when a current row exists. Otherwise vtNull is passed, so an
  // undeclared column gives ftWideString.
  return UniFieldType(query.FieldDeclType(column),
                      query.Active() && !query.Eof() ? query.ValueType(column) : TValueType::vtNull);
}

void CheckReadOnlyQuery(TUniConnection& connection, std::string_view sql) {
  if (!connection.Connected()) throw Exception("The connection is not open");
  // Quoted statements are shortened for display and have secrets masked before they go into a
  // message.
  auto shown = [](std::string_view text) { return "\"" + MaskSqlSecrets(StatementForDisplay(text)) + "\""; };
  // A pragma may act as it is prepared: only those known to read get so far.
  if (const std::optional<std::string_view> pragma = PragmaThatMayChange(sql))
    throw Exception("An export query may only read: " + shown(*pragma) + " can change the database.");
  TPreparedPiece piece;
  try {
    // Only the first statement is prepared; piece.Rest holds the text after it.
    piece = PrepareNext(connection.Handle(), sql);
  } catch (const Exception& error) {
    // SQLite's message is raised again with any secret from sql masked.
    throw Exception(MaskSqlSecretsInMessage(sql, error.what()));
  }
  if (!piece.Statement) return;
  // SQLite reports a statement read-only only when it makes no direct change to the database file.
  if (!sqlite3_stmt_readonly(piece.Statement.Get()))
    throw Exception("An export query may only read: " + shown(piece.Text) + " can change the database.");
  if (sqlite3_column_count(piece.Statement.Get()) == 0)
    throw Exception("An export query must return rows: " + shown(piece.Text) + " returns none.");
  // What follows would run unseen after the rows were read: it is refused.
  if (!IsBlankSql(piece.Rest))
    throw Exception("An export query must be a single statement: " + shown(piece.Rest) + " follows " +
                    shown(piece.Text) + ".");
}

TUniDBReader::TUniDBReader() {
  NewQuery();
  // Each failed statement is logged with secrets masked and its message kept in scriptErrors_.
  // Returning eaContinue lets later statements still run, and Open decides afterwards whether the
  // failures matter.
  script_.OnError = [this](std::string_view statement, const std::string& error) {
    const std::string text = MaskSqlSecrets(statement);
    const std::string message = MaskSqlSecretsInMessage(statement, error);
    GlobalLog().Debug("Script Error: " + text + "\r\n" + message);
    TLog::GetLogger("cmdline").Error("Run sql error: " + text + "\r\n" + message);
    scriptErrors_.push_back(message);
    return TErrorAction::eaContinue;
  };
}

TUniDBReader::~TUniDBReader() = default;

// A fresh query with the reader's settings: forward-only, 50 rows per fetch,
// counted by the connection layer; it inherits the old query's connection and
// automatic count.
void TUniDBReader::NewQuery() {
  auto query = std::make_unique<TUniQuery>();
  query->SetUniDirectional(true);
  query->SetFetchRows(kDefaultFetchRows);
  // The first query, having no predecessor, starts with automatic counting on.
  query->SetQueryRecCount(query_ ? query_->QueryRecCount() : true);
  if (query_) {
    query->SetConnection(query_->Connection());
    // FetchAll is set here only when a previous query exists.
    query->SpecificOptions().SetValue("FetchAll", "False");
  }
  query_ = std::move(query);
  // The assignment above destroyed the old query, so the script is pointed at the new one.
  script_.SetDataSet(query_.get());
}

void TUniDBReader::BindParams() {
  query_->ClearParams();
  // Parameters bind by 1-based position in Params() order. Unknown storage binds NULL, as scNull
  // does.
  int position = 1;
  for (const TKeyValue& param : Params()) {
    switch (param.Storage) {
      case scInteger: query_->SetParam(position, param.Integer); break;
      case scReal: query_->SetParam(position, param.Real); break;
      case scText: query_->SetParam(position, std::string_view(param.Bytes)); break;
      case scBlob: query_->SetParamBlob(position, param.Bytes); break;
      case scNull:
      case scUnknown: query_->SetParam(position, nullptr); break;
    }
    ++position;
  }
}

// Sets both the query and the script, then reapplies FetchAll False and automatic counting. A null
// connection leaves no helper, so OpenFirst adds no limit and CountRecords skips the helper's
// check.
void TUniDBReader::SetConnection(TUniConnection* connection) {
  query_->SetConnection(connection);
  script_.SetConnection(connection);
  query_->SpecificOptions().SetValue("FetchAll", "False");
  query_->SetQueryRecCount(true);
  helper_ = connection ? TDBObjectFactory::NewDBHelper(connection->ProviderName()) : nullptr;
}

void TUniDBReader::TakeFieldNames() {
  const int count = query_->Active() ? query_->FieldCount() : 0;
  // Names are taken from the query only while the list is empty; Close empties it. The binary
  // flags below are recomputed for every result.
  if (MutableFieldNames().empty()) {
    MutableFieldNames().reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) MutableFieldNames().emplace_back(query_->FieldName(i));
  }
  binaryColumn_.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    // Only a declared type makes a column binary: a column without one takes
    // any value, each in its own form.
    const TFieldType type = UniFieldType(query_->FieldDeclType(i), TValueType::vtNull);
    binaryColumn_[static_cast<std::size_t>(i)] = type == ftBytes || type == ftVarBytes || type == ftBlob;
  }
}

void TUniDBReader::Open() {
  GlobalLog().Debug("TUniDBReader.Open");
  GlobalLog().Debug(MaskSqlSecrets(SQL()));
  // The old query is closed before NewQuery replaces it.
  query_->Close();
  NewQuery();
  const std::string lower = AsciiLower(SQL());
  // Example: a text containing "declare " opens bidirectional, and " pivot" or " unpivot" turns
  // automatic counting off.
  query_->SetUniDirectional(!Contains(lower, "declare "));
  query_->SetQueryRecCount(!Contains(lower, " pivot") && !Contains(lower, " unpivot"));
  if (SourceKind() == "Query") {
    if (!query_->Connection()) throw Exception("The query has no connection");
    // The check runs before anything executes, so a rejected query changes nothing.
    CheckReadOnlyQuery(*query_->Connection(), SQL());
  }
  // Cleared so that ScriptErrors covers only this Open; the handler set in the constructor fills
  // it.
  scriptErrors_.clear();
  if (!Params().empty()) {
    // A statement with parameters is one statement (the filtered read of an
    // export), run with its values bound.
    query_->SetSQL(SQL());
    BindParams();
    query_->Open();
  } else {
    // Without parameters the text may hold several statements, so it runs as a script on the
    // query's connection.
    script_.SetConnection(query_->Connection());
    script_.SetSQL(SQL());
    script_.Execute();
  }
  const bool hasResult = query_->Active() && query_->FieldCount() > 0;
  if (!hasResult && !scriptErrors_.empty()) {
    // The statement meant to deliver the rows failed: an export of nothing
    // would pass for a success.
    throw Exception(scriptErrors_.back());
  }
  // The statements that failed before the one that delivers the rows are
  // reported, not shown: logged at error level (standard error on the
  // command line, the error window after a windowed export) and kept for the
  // caller in ScriptErrors.
  for (const std::string& message : scriptErrors_) GlobalLog().Error(message);
  TakeFieldNames();
  CountRecords();
  // The first row is number 1; Next raises the number together with the query's position.
  SetRecNo(1);
}

void TUniDBReader::OpenFirst(int rowCount) {
  openFirstError_.clear();
  if (SourceKind() == "Query") {
    Open();
    return;
  }
  // Without a helper, which means without a connection, the SQL runs without a limit.
  if (helper_) SetSQL(helper_->LimitQuery(SQL(), rowCount));
  GlobalLog().Debug("TUniDBReader.OpenFirst");
  GlobalLog().Debug(MaskSqlSecrets(SQL()));
  query_->Close();
  query_->SetUniDirectional(true);
  query_->SetSQL(SQL());
  BindParams();
  try {
    query_->Open();
  } catch (const Exception& error) {
    // Any other error is kept in openFirstError_ instead of raised. The second attempt is not
    // caught here, so its error propagates.
    if (Trim(error.what()) == "Invalid expression")
      query_->Open();
    else
      openFirstError_ = error.what();
  }
  // Runs even after a failed open: an inactive query gives no field names and a row count of 0.
  TakeFieldNames();
  CountRecords();
}

void TUniDBReader::Close() {
  MutableFieldNames().clear();
  query_->Close();
  // Back to 0, so IsCountUnknown is false after closing.
  rowCount_ = 0;
}

std::int64_t TUniDBReader::CountByStatement(const std::string& sql) {
  TUniConnection* connection = query_->Connection();
  // Any failure turns into a debug log line with secrets masked and a result of -1, which
  // IsCountUnknown reads as an unknown count. Failures include a closed connection, text beyond
  // one statement, and a step that yields no row.
  try {
    if (!connection || !connection->Connected()) throw Exception("The connection is not open");
    TPreparedPiece piece = PrepareNext(connection->Handle(), sql);
    if (!piece.Statement || !IsBlankSql(piece.Rest)) throw Exception("The statement cannot be counted");
    if (sqlite3_step(piece.Statement.Get()) != SQLITE_ROW) throw Exception(SqliteMessage(connection->Handle()));
    // The first column of the first row is the count.
    return sqlite3_column_int64(piece.Statement.Get(), 0);
  } catch (const std::exception& error) {
    GlobalLog().Debug("count query error: " + MaskSqlSecrets(sql) + "\r\n" + error.what());
    return -1;
  }
}

void TUniDBReader::CountRecords() {
  if (!query_->Active()) {
    // Nothing delivers rows (an empty text, statements without a result).
    rowCount_ = 0;
    return;
  }
  if (SourceKind() == "Query") {
    // Counting would run the user's statement once more: its rows are
    // counted as they are read.
    rowCount_ = -1;
    return;
  }
  // The layer's own count is used only when automatic counting is on and the helper, if any,
  // accepts the SQL. An exception there falls through to the count statement.
  if (query_->QueryRecCount() && (!helper_ || helper_->CanCountByQuery(query_->Connection(), SQL()))) {
    try {
      rowCount_ = query_->RecordCount();
      return;
    } catch (const std::exception&) {
      // Counted below with the count statement.
    }
  }
  // A failed count statement leaves -1, and the rows are then counted as they are read.
  rowCount_ = CountByStatement(CountSql(query_->StatementSQL()));
}

void TUniDBReader::GotoIndex(std::int64_t recNo) {
  TLogger& log = GlobalLog();
  if (log.Enabled(llDebug))
    log.Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(recNo) + ", self index: " +
              std::to_string(RecNo()) + ", RecNo: " + std::to_string(query_->RecNo()));
  // Moves forward only: Next is called until RecNo reaches recNo. A target at or below the current
  // position moves nothing; asking for row 1 from elsewhere first checks that rows remain.
  if (recNo == 1 && RecNo() != 1) {
    if (!query_->Active()) throw Exception("Query is not active");
    if (query_->Eof()) throw Exception("Query is end");
  }
  while (RecNo() < recNo) Next();
}

std::string TUniDBReader::FieldName(int index) {
  // Checked against the stored names, not the query's columns.
  if (index < 0 || index >= FieldCount()) throw Exception("Field index out of range: " + std::to_string(index));
  return FieldNames()[static_cast<std::size_t>(index)];
}

void TUniDBReader::CheckColumn(int index) const {
  // Every column accessor needs an open query positioned on a row and an index within the query's
  // column count.
  if (!query_->Active() || query_->Eof()) throw Exception("TUniDBReader: no current row");
  if (index < 0 || index >= query_->FieldCount())
    throw Exception("Field index out of range: " + std::to_string(index));
}

bool TUniDBReader::IsNull(int index) {
  CheckColumn(index);
  return query_->IsNull(index);
}

TStorageClass TUniDBReader::StorageClass(int index) {
  CheckColumn(index);
  switch (query_->ValueType(index)) {
    case TValueType::vtInteger: return scInteger;
    case TValueType::vtFloat: return scReal;
    case TValueType::vtText: return scText;
    case TValueType::vtBlob: return scBlob;
    case TValueType::vtNull: return scNull;
  }
  return scUnknown;
}

void TUniDBReader::ReadKey(int index, TKeyValue& value) {
  CheckColumn(index);
  const TUniQuery& query = *query_;
  // Only Storage and the member for that class are written; the other members keep their earlier
  // values.
  switch (query.ValueType(index)) {
    case TValueType::vtInteger:
      value.Storage = scInteger;
      value.Integer = query.AsInt64(index);
      return;
    case TValueType::vtFloat:
      value.Storage = scReal;
      value.Real = query.AsDouble(index);
      return;
    case TValueType::vtText:
      value.Storage = scText;
      value.Bytes.assign(query.AsText(index));
      return;
    case TValueType::vtBlob:
      value.Storage = scBlob;
      value.Bytes.assign(query.AsBlob(index));
      return;
    case TValueType::vtNull:
      value.Storage = scNull;
      return;
  }
}

std::string_view TUniDBReader::Hex(std::string_view bytes) {
  // The view points into hex_ and changes with the next Hex call.
  hex_.clear();
  AppendHex(hex_, bytes);
  return hex_;
}

std::string_view TUniDBReader::Value(int index) {
  CheckColumn(index);
  const TUniQuery& query = *query_;
  std::string_view text;
  switch (query.ValueType(index)) {
    case TValueType::vtInteger: {
      // number_ holds 32 chars, which is enough for the shortest round-trip text of any int64 or
      // double. The view is overwritten by the next numeric Value.
      const auto result = std::to_chars(number_, number_ + sizeof number_, query.AsInt64(index));
      text = std::string_view(number_, static_cast<std::size_t>(result.ptr - number_));
      break;
    }
    case TValueType::vtFloat: {
      const auto result = std::to_chars(number_, number_ + sizeof number_, query.AsDouble(index));
      text = std::string_view(number_, static_cast<std::size_t>(result.ptr - number_));
      break;
    }
    case TValueType::vtText:
      text = query.AsText(index);
      break;
    case TValueType::vtBlob:
      // Blob values are hexadecimal whatever the column's declaration.
      return Hex(query.AsBlob(index));
    case TValueType::vtNull:
      return {};
  }
  // Example: integer 255 in a BINARY column becomes the hex of its text "255", which is "323535".
  return binaryColumn_[static_cast<std::size_t>(index)] ? Hex(text) : text;
}

bool TUniDBReader::BlobBytes(int index, std::string_view& bytes) {
  CheckColumn(index);
  // Only a true blob value gives bytes; text in a binary column returns false.
  if (query_->ValueType(index) != TValueType::vtBlob) return false;
  bytes = query_->AsBlob(index);
  return true;
}

std::string TUniDBReader::GetDesc() {
  // Any kind other than "Table" is described as a query.
  if (SourceKind() != "Table") return "From Query: " + MaskSqlSecrets(SQL());
  if (!Schema().empty()) return "From Table: " + Schema() + "." + Table();
  return "From Table: " + Table();
}

std::string TUniDBReader::BadFileName() {
  const std::string folder = DocumentsFolder() + "/Quillbarrow";
  CreateLastFolder(folder);
  // A table name is no path: a "/" in it stays inside the folder.
  std::string name = AsciiLower(Table());
  for (char& c : name)
    if (c == '/') c = '_';
  return folder + "/" + name + "_bad.csv";
}

}  // namespace qb
