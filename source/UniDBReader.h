#pragma once
// The row source of every export: runs the statement of the source options on
// the source connection and delivers the rows as text.
//
// Value texts by storage class:
//   INTEGER  decimal digits with "-" for negatives;
//   REAL     the shortest text that reads back as the same number, "." as
//            decimal point and an exponent where that is shorter
//            ("0.1", "3", "-2.5", "1e+20", "1.5e-07"), "inf"/"-inf";
//   TEXT     the text as stored (a view of SQLite's buffer);
//   BLOB     two upper-case hexadecimal digits per byte, in every column;
//   NULL     the empty text, with IsNull true.
// In a column declared binary (BLOB, BINARY, VARBINARY) every other value is
// written in hexadecimal too (the digits of its text above, as SQLite's hex()
// gives them), so the column reads the same way in every row; StorageClass
// still tells each value's own class.
// No value is copied or allocated on its way out, except the hexadecimal text,
// which reuses one buffer.
//
// A table's row count is counted before the first row (with the connection
// layer's own count statement, which copes with a trailing ";" or "--"
// comment). A query is not run a second time to be counted: its RecordCount
// is -1 and IsCountUnknown true, and its rows are counted as they are read
// (the record loop reads an unknown count to the end; a row window shows its
// rows all the same). A table whose count fails is read the same way.
//
// A query ("Query" kind) must only read: before anything runs it must be one
// statement that returns rows and that SQLite reports read-only
// (sqlite3_stmt_readonly); otherwise Open raises a message naming the
// statement (CheckReadOnlyQuery). A sample (OpenFirst) of a query reads only
// the rows it takes.

#include <memory>
#include <string>
#include <vector>

#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "source/DBReader.h"
#include "format/FieldType.h"

namespace qb {

class TUniConnection;
class TDBHelper;

class TUniDBReader : public TDBReader {
public:
  TUniDBReader();
  ~TUniDBReader() override;

  void Open() override;
  void Close() override;
  // A table reads its first rowCount rows (the SQL takes the dialect's limit
  // for good); a query is opened as by Open and read no further than the
  // rows taken. An error while opening the table's
  // rows leaves the reader without rows and is kept in OpenFirstError
  // (a message "Invalid expression" gets a second attempt first).
  void OpenFirst(int rowCount) override;
  // The error OpenFirst passed over, empty when it opened.
  const std::string& OpenFirstError() const { return openFirstError_; }
  // The messages of the script's statements that failed during the last Open
  // while a later one delivered the rows (each logged at error level).
  const std::vector<std::string>& ScriptErrors() const { return scriptErrors_; }
  void GotoIndex(std::int64_t recNo) override;
  bool HasNext() override { return query_->Active() && !query_->Eof(); }
  void Next() override {
    SetRecNo(RecNo() + 1);
    query_->Next();
  }
  std::string FieldName(int index) override;
  std::string_view Value(int index) override;
  std::string_view FilteredValue(int index) override { return Value(index); }
  bool BlobBytes(int index, std::string_view& bytes) override;
  bool IsNull(int index) override;
  TStorageClass StorageClass(int index) override;
  // Straight from the query: no text is made for a number.
  void ReadKey(int index, TKeyValue& value) override;
  std::int64_t RecordCount() override { return rowCount_; }
  int FieldCount() override { return static_cast<int>(FieldNames().size()); }
  bool IsCountUnknown() const override { return rowCount_ < 0; }
  // "From Query: " + SQL, or "From Table: " + [schema + "."] + table.
  std::string GetDesc() override;
  // <documents>/Quillbarrow/<table in lower case>_bad.csv.
  std::string BadFileName() override;

  void SetFetchRows(int rows) override { query_->SetFetchRows(rows); }
  int GetFetchRows() const override { return query_->FetchRows(); }

  // Counts the rows of the statement into the row count.
  virtual void CountRecords();
  // Binds the reader to a connection (not owned) and creates the
  // dialect of its provider.
  virtual void SetConnection(TUniConnection* connection);

  // The query that delivers the rows (for tests and the table structure).
  TUniQuery& Query() const { return *query_; }

private:
  void NewQuery();
  // Gives the query the values of the statement's parameters.
  void BindParams();
  void CheckColumn(int index) const;
  void TakeFieldNames();
  // Counts with "select count(1) from (...)" as one statement; -1 on failure.
  std::int64_t CountByStatement(const std::string& sql);

  std::unique_ptr<TUniQuery> query_;
  TUniScript script_;
  std::unique_ptr<TDBHelper> helper_;
  // The bytes as upper-case hexadecimal text, in hex_.
  std::string_view Hex(std::string_view bytes);

  // Per result column: declared binary, so every value reads as hexadecimal.
  std::vector<char> binaryColumn_;
  std::string hex_;
  char number_[32];
  std::vector<std::string> scriptErrors_;
  std::string openFirstError_;
};

// Raises a message unless `sql` is one statement that returns rows and only
// reads, checked by preparing it (nothing runs; a PRAGMA, which may act as it
// is prepared, is prepared only when it is a reading form of a pragma known to
// only read, PragmaThatMayChange): "An export query may only
// read: \"...\" can change the database.", "An export query must return
// rows: \"...\" returns none.", "An export query must be a single
// statement: \"...\" follows \"...\"."; a statement SQLite cannot prepare
// raises SQLite's message. A text without any statement passes (it delivers
// no rows). Keys in the quoted texts are hidden.
void CheckReadOnlyQuery(TUniConnection& connection, std::string_view sql);

// The field type the connection layer reports for result column `column`:
// from the declared type ("INTEGER" ftLargeint, "VARCHAR(20)" ftWideString,
// "TEXT" ftWideMemo, "REAL" ftFloat, "DECIMAL(10,2)" ftFloat, "BLOB" ftBlob,
// "BINARY(16)" ftBytes, "VARBINARY(16)" ftVarBytes, "DATE" ftDate,
// "DATETIME" ftDateTime, "BOOLEAN" ftBoolean, ...); for a column without one
// (an expression), from the storage class of the current row's value.
TFieldType UniFieldType(const TUniQuery& query, int column);
TFieldType UniFieldType(std::string_view declaredType, TValueType valueType);

}  // namespace qb
