/*
 * Implements the forward-only query. Open and ExecSQL walk the SQL text one prepared piece at a
 * time and bind the stored positional parameters to each piece. Open runs every piece but the last
 * to its end, then Adopt makes the last piece the row source and Fetch steps it one row at a time,
 * saving each column's storage class. RowsAffected adds sqlite3_changes only when
 * sqlite3_total_changes moved across a statement. Close resets the cursor state but keeps the SQL
 * text, the parameters and RowsAffected.
 */
#include "db/UniQuery.h"

#include <algorithm>

#include "platform/Error.h"

namespace qb {

namespace {

// Only a-z are changed; every other byte, including UTF-8 bytes, passes through unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool Contains(std::string_view upperText, std::string_view upperWord) {
  return upperText.find(upperWord) != std::string_view::npos;
}

bool SameNameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace

// The checks run in SQLite's order, so the first match wins: "BIGINT" gives integer, "VARCHAR(10)"
// text, "" blob, "DOUBLE" real, "DECIMAL(10,2)" numeric, and "FLOATING POINT" integer because it
// contains "INT".
TAffinity AffinityOf(std::string_view declaredType) {
  std::string upper(declaredType);
  for (char& c : upper) c = UpperAscii(c);
  if (Contains(upper, "INT")) return TAffinity::afInteger;
  if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT"))
    return TAffinity::afText;
  if (upper.empty() || Contains(upper, "BLOB")) return TAffinity::afBlob;
  if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB"))
    return TAffinity::afReal;
  return TAffinity::afNumeric;
}

TUniQuery::TUniQuery(TUniConnection* connection) { SetConnection(connection); }

TUniQuery::~TUniQuery() {
  Close();
  // Detaching means the connection no longer holds a pointer to this destroyed query.
  if (connection_) connection_->Detach(this);
}

void TUniQuery::SetConnection(TUniConnection* connection) {
  // Passing the current connection is a no-op, so an open query stays open.
  if (connection == connection_) return;
  Close();
  if (connection_) connection_->Detach(this);
  connection_ = connection;
  if (connection_) connection_->Attach(this);
}

void TUniQuery::SetSQL(std::string sql) {
  Close();
  sql_ = std::move(sql);
}

void TUniQuery::SetFetchRows(int rows) {
  if (rows < 1 || rows > 65535) throw Exception("FetchRows must be 1..65535");
  fetchRows_ = rows;
}

// Setting a position past the end grows the vector with default variants, whose first alternative
// is nullptr_t. For example, SetParam(3, x) on an empty list gives [NULL, NULL, x].
void TUniQuery::StoreParam(int position, TParam value) {
  if (position < 1) throw Exception("Parameter position must be 1 or more");
  const std::size_t index = static_cast<std::size_t>(position - 1);
  if (params_.size() <= index) params_.resize(index + 1);
  params_[index] = std::move(value);
}

void TUniQuery::SetParam(int position, std::nullptr_t) { StoreParam(position, nullptr); }
void TUniQuery::SetParam(int position, std::int64_t value) { StoreParam(position, value); }
void TUniQuery::SetParam(int position, double value) { StoreParam(position, value); }
void TUniQuery::SetParam(int position, std::string_view text) { StoreParam(position, std::string(text)); }
void TUniQuery::SetParamBlob(int position, std::string_view bytes) {
  StoreParam(position, TBlobParam{std::string(bytes)});
}

void TUniQuery::RequireConnection() const {
  if (!connection_) throw Exception("The query has no connection");
  if (!connection_->Connected()) throw Exception("The connection is not open");
}

void TUniQuery::BindParams(sqlite3_stmt* stmt) const {
  // Each statement is bound from position 1, and only as far as it has parameters. A statement
  // with one "?" receives params_[0] only, and positions it lacks are ignored.
  const int count = std::min<int>(static_cast<int>(params_.size()), sqlite3_bind_parameter_count(stmt));
  for (int i = 0; i < count; ++i) {
    const TParam& param = params_[static_cast<std::size_t>(i)];
    const int position = i + 1;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(param)) {
      rc = sqlite3_bind_null(stmt, position);
    } else if (const auto* n = std::get_if<std::int64_t>(&param)) {
      rc = sqlite3_bind_int64(stmt, position, *n);
    } else if (const auto* d = std::get_if<double>(&param)) {
      rc = sqlite3_bind_double(stmt, position, *d);
    } else if (const auto* t = std::get_if<std::string>(&param)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so later changes to params_ do not affect
      // the bound statement.
      rc = sqlite3_bind_text(stmt, position, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    } else if (const auto* b = std::get_if<TBlobParam>(&param)) {
      rc = sqlite3_bind_blob(stmt, position, b->Bytes.data(), static_cast<int>(b->Bytes.size()),
                           SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw Exception(SqliteMessage(connection_->Handle()));
  }
}

void TUniQuery::RunToEnd(sqlite3_stmt* stmt) {
  sqlite3* db = connection_->Handle();
  // sqlite3_changes reports the last INSERT, UPDATE or DELETE even when this statement changed
  // nothing. Comparing total_changes first keeps a SELECT or DDL from adding that earlier count
  // again.
  const int before = sqlite3_total_changes(db);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw Exception(SqliteMessage(db));
  if (sqlite3_total_changes(db) != before) rowsAffected_ += sqlite3_changes(db);
}

// Each non-final piece is bound and run to its end. The piece whose remaining text is blank
// becomes the row source. rowsAffected_ covers every statement of this Open.
void TUniQuery::Open() {
  if (active_) return;
  RequireConnection();
  sqlite3* db = connection_->Handle();
  rowsAffected_ = 0;
  std::string_view rest = sql_;
  TPreparedPiece piece = PrepareNext(db, rest);
  // Empty text, or text holding only blanks or comments, raises here.
  if (!piece.Statement) throw Exception("The SQL text holds no statement");
  while (true) {
    BindParams(piece.Statement.Get());
    if (IsBlankSql(piece.Rest)) break;
    RunToEnd(piece.Statement.Get());
    TPreparedPiece next = PrepareNext(db, piece.Rest);
    if (!next.Statement) {
      // Nothing SQLite could prepare followed: the result has no rows.
      piece.Statement.Reset();
      break;
    }
    piece = std::move(next);
  }
  Adopt(std::move(piece.Statement), piece.Text);
}

// Used by TUniScript. sql_ receives the display text, so SQL() shows the adopted statement.
void TUniQuery::OpenPrepared(TUniConnection* connection, TSqliteStatement statement, std::string_view text) {
  Close();
  SetConnection(connection);
  RequireConnection();
  sql_.assign(StatementForDisplay(text));
  rowsAffected_ = 0;
  Adopt(std::move(statement), text);
}

// Adopt resets the cursor state and presets types_ to NULL for each column. A null statement gives
// zero columns and goes straight to Eof.
void TUniQuery::Adopt(TSqliteStatement statement, std::string_view text) {
  sqlite3* db = connection_->Handle();
  stmt_ = std::move(statement);
  statementSql_.assign(text);
  columnCount_ = stmt_ ? sqlite3_column_count(stmt_.Get()) : 0;
  types_.assign(static_cast<std::size_t>(columnCount_), SQLITE_NULL);
  active_ = true;
  eof_ = false;
  recNo_ = 0;
  counted_ = false;
  recordCount_ = 0;
  // The first step can itself change rows, so its changes are counted as well.
  const int before = sqlite3_total_changes(db);
  try {
    Fetch();
  } catch (...) {
    // A failing first row leaves the query closed (Active() false) before the error propagates.
    Close();
    throw;
  }
  if (sqlite3_total_changes(db) != before) rowsAffected_ += sqlite3_changes(db);
}

void TUniQuery::Fetch() {
  if (!stmt_) {
    eof_ = true;
    return;
  }
  const int rc = sqlite3_step(stmt_.Get());
  if (rc == SQLITE_ROW) {
    sqlite3_stmt* stmt = stmt_.Get();
    // The column types are read right after the step and before any AsText or AsInt64 conversion,
    // so ValueType reports the value's own storage class.
    for (int i = 0; i < columnCount_; ++i) types_[static_cast<std::size_t>(i)] = sqlite3_column_type(stmt, i);
    ++recNo_;
    eof_ = false;
  } else if (rc == SQLITE_DONE) {
    eof_ = true;
  } else {
    // Eof is set before throwing, so a later Next will not step the failed statement again.
    eof_ = true;
    throw Exception(SqliteMessage(connection_->Handle()));
  }
}

void TUniQuery::Next() {
  if (!active_ || eof_) return;
  Fetch();
}

void TUniQuery::Close() {
  stmt_.Reset();
  active_ = false;
  eof_ = true;
  columnCount_ = 0;
  recNo_ = 0;
  counted_ = false;
  recordCount_ = 0;
  statementSql_.clear();
}

// Every statement of the text is bound and run to its end, and no row source is kept.
void TUniQuery::ExecSQL() {
  Close();
  RequireConnection();
  sqlite3* db = connection_->Handle();
  rowsAffected_ = 0;
  std::string_view rest = sql_;
  while (true) {
    TPreparedPiece piece = PrepareNext(db, rest);
    if (!piece.Statement) break;
    BindParams(piece.Statement.Get());
    RunToEnd(piece.Statement.Get());
    rest = piece.Rest;
  }
}

// With QueryRecCount off, the result is recNo_, the number of rows read so far. With it on,
// CountSql of the row statement must prepare to exactly one statement. That statement gets the
// same parameters, and its first column is cached until Close.
std::int64_t TUniQuery::RecordCount() {
  if (!active_) return 0;
  if (!queryRecCount_) return recNo_;
  if (!counted_) {
    // A statement with no result columns counts as 0 rows and runs no count statement.
    if (columnCount_ == 0) {
      recordCount_ = 0;
    } else {
      sqlite3* db = connection_->Handle();
      const std::string sql = CountSql(statementSql_);
      TPreparedPiece piece = PrepareNext(db, sql);
      if (!piece.Statement || !IsBlankSql(piece.Rest))
        throw Exception("The statement cannot be counted: " + sql);
      BindParams(piece.Statement.Get());
      const int rc = sqlite3_step(piece.Statement.Get());
      if (rc != SQLITE_ROW) throw Exception(SqliteMessage(db));
      recordCount_ = sqlite3_column_int64(piece.Statement.Get(), 0);
    }
    counted_ = true;
  }
  return recordCount_;
}

// An index out of range, or a closed query, gives an empty view.
std::string_view TUniQuery::FieldName(int i) const {
  if (!stmt_ || i < 0 || i >= columnCount_) return {};
  const char* name = sqlite3_column_name(stmt_.Get(), i);
  return name ? std::string_view(name) : std::string_view();
}

std::string_view TUniQuery::FieldDeclType(int i) const {
  if (!stmt_ || i < 0 || i >= columnCount_) return {};
  const char* type = sqlite3_column_decltype(stmt_.Get(), i);
  return type ? std::string_view(type) : std::string_view();
}

// The scan is linear, so with duplicate column names the first one wins.
int TUniQuery::FieldIndex(std::string_view name) const {
  for (int i = 0; i < columnCount_; ++i)
    if (SameNameAscii(FieldName(i), name)) return i;
  return -1;
}

}  // namespace qb
