#pragma once
// A forward-only query on a TUniConnection.
//
// Open prepares the SQL text with sqlite3_prepare_v2. A text of several
// statements runs every statement but the last to its end (rows discarded)
// and delivers the rows of the last one. Values of the current row are read
// in their own storage class, straight from SQLite: texts and blobs are views
// into SQLite's buffer, valid until the next Next, Close or a conversion of
// the same value to another class. Reading a value costs no allocation.
//
//   query.SetSQL("select id, name from t where id > ?");
//   query.SetParam(1, int64_t{10});
//   for (query.Open(); !query.Eof(); query.Next())
//     switch (query.ValueType(0)) { ... query.AsInt64(0) ... query.AsText(1) ... }
//
// A query, like its connection, is used by one thread at a time. A row source
// left open while later statements change the same table reads what SQLite
// gives in that case (SQLite leaves it undefined).

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/SqliteApi.h"
#include "db/UniConnection.h"

namespace qb {

// Storage class of one value (the numbers are SQLite's).
enum class TValueType {
  vtInteger = SQLITE_INTEGER,
  vtFloat = SQLITE_FLOAT,
  vtText = SQLITE_TEXT,
  vtBlob = SQLITE_BLOB,
  vtNull = SQLITE_NULL,
};

// Type affinity of a declared column type, by SQLite's rules: "INT" anywhere
// gives integer; "CHAR", "CLOB" or "TEXT" text; "BLOB" or no type blob;
// "REAL", "FLOA" or "DOUB" real; anything else numeric.
enum class TAffinity { afInteger, afText, afBlob, afReal, afNumeric };
TAffinity AffinityOf(std::string_view declaredType);

class TUniScript;

class TUniQuery {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  // The connection (not owned). Setting another one closes the query.
  TUniConnection* Connection() const { return connection_; }
  void SetConnection(TUniConnection* connection);

  // The SQL text. Setting it closes the query.
  const std::string& SQL() const { return sql_; }
  void SetSQL(std::string sql);

  // Query-specific options ("FetchAll" and the like), kept for the callers.
  TSpecificOptions& SpecificOptions() { return options_; }

  // Rows per fetch, 1 to 65535 (others raise "FetchRows must be 1..65535").
  // SQLite has no round trips: the number is kept for the callers.
  int FetchRows() const { return fetchRows_; }
  void SetFetchRows(int rows);
  // The cursor is always forward-only; the flag is kept for the callers.
  bool UniDirectional() const { return uniDirectional_; }
  void SetUniDirectional(bool value) { uniDirectional_ = value; }
  // When on, RecordCount counts the result with a separate statement.
  bool QueryRecCount() const { return queryRecCount_; }
  void SetQueryRecCount(bool value) { queryRecCount_ = value; }

  // Parameters by position (1 = the first "?"), bound at Open / ExecSQL to
  // every statement of the text that has a parameter at that position. An
  // unset parameter is NULL.
  void SetParam(int position, std::nullptr_t);
  void SetParam(int position, std::int64_t value);
  void SetParam(int position, int value) { SetParam(position, std::int64_t{value}); }
  void SetParam(int position, double value);
  void SetParam(int position, std::string_view text);
  void SetParam(int position, const char* text) { SetParam(position, std::string_view(text)); }
  void SetParamBlob(int position, std::string_view bytes);
  void ClearParams() { params_.clear(); }

  // Opens the query on the open connection, positioned on the first row.
  // Raises qb::Exception with SQLite's message. Does nothing when open.
  void Open();
  void Close();
  bool Active() const { return active_; }
  // True when there is no current row.
  bool Eof() const { return eof_; }
  // Moves to the next row (Eof when there is none).
  void Next();
  // Number of the current row, 1 for the first; the number of rows read once
  // the end is reached; 0 when closed or empty.
  std::int64_t RecNo() const { return recNo_; }

  // Runs the whole text without keeping a result; RowsAffected() tells the
  // rows changed. Closes the query first.
  void ExecSQL();
  // Rows inserted, updated or deleted by the statements of the last Open or
  // ExecSQL (not counting rows changed by triggers).
  std::int64_t RowsAffected() const { return rowsAffected_; }

  // Rows of the result. With QueryRecCount on, counted once per Open with
  // CountSql of the row-delivering statement (raises qb::Exception when the
  // count fails); with it off, the rows read so far. 0 when closed.
  std::int64_t RecordCount();
  // Text of the statement that delivers the rows.
  std::string_view StatementSQL() const { return statementSql_; }

  // Result columns (valid while open).
  int FieldCount() const { return columnCount_; }
  std::string_view FieldName(int i) const;
  // Declared type of the column ("" for an expression).
  std::string_view FieldDeclType(int i) const;
  // Index of the column named `name` (ASCII case ignored), -1 when absent.
  int FieldIndex(std::string_view name) const;

  // Values of the current row (valid while !Eof()). The storage class is the
  // value's own, read before any conversion.
  TValueType ValueType(int i) const {
    assert(i >= 0 && i < columnCount_);
    return static_cast<TValueType>(types_[static_cast<std::size_t>(i)]);
  }
  bool IsNull(int i) const { return ValueType(i) == TValueType::vtNull; }
  std::int64_t AsInt64(int i) const { return sqlite3_column_int64(stmt_.Get(), i); }
  double AsDouble(int i) const { return sqlite3_column_double(stmt_.Get(), i); }
  // Text as UTF-8 (other classes are converted by SQLite; NULL gives "").
  std::string_view AsText(int i) const {
    const unsigned char* p = sqlite3_column_text(stmt_.Get(), i);
    const int n = sqlite3_column_bytes(stmt_.Get(), i);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
  }
  // Raw bytes ("" for NULL and for an empty blob).
  std::string_view AsBlob(int i) const {
    const void* p = sqlite3_column_blob(stmt_.Get(), i);
    const int n = sqlite3_column_bytes(stmt_.Get(), i);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
  }

private:
  friend class TUniConnection;
  friend class TUniScript;

  struct TBlobParam {
    std::string Bytes;
  };
  using TParam = std::variant<std::nullptr_t, std::int64_t, double, std::string, TBlobParam>;

  void ConnectionGone() { connection_ = nullptr; active_ = false; eof_ = true; stmt_.Reset(); }
  void RequireConnection() const;
  void StoreParam(int position, TParam value);
  void BindParams(sqlite3_stmt* stmt) const;
  // Runs a statement to its end and adds its changed rows.
  void RunToEnd(sqlite3_stmt* stmt);
  // Makes `statement` the row source and reads its first row.
  void Adopt(TSqliteStatement statement, std::string_view text);
  // Opens the query on a statement a script has prepared on `connection`.
  void OpenPrepared(TUniConnection* connection, TSqliteStatement statement, std::string_view text);
  void Fetch();

  TUniConnection* connection_ = nullptr;
  std::string sql_;
  TSpecificOptions options_;
  int fetchRows_ = 25;
  bool uniDirectional_ = false;
  bool queryRecCount_ = false;
  std::vector<TParam> params_;  // index 0 is position 1

  TSqliteStatement stmt_;
  std::string statementSql_;
  std::vector<int> types_;
  int columnCount_ = 0;
  bool active_ = false;
  bool eof_ = true;
  std::int64_t recNo_ = 0;
  std::int64_t recordCount_ = 0;
  bool counted_ = false;
  std::int64_t rowsAffected_ = 0;
};

}  // namespace qb
