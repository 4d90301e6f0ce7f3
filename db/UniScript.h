#pragma once
// Runs an SQL script statement by statement on a TUniConnection.
//
// The text is cut into statements by SQLite itself (sqlite3_prepare_v2 and
// its tail pointer), so comments, quoted semicolons and trigger bodies
// ("CREATE TRIGGER ... BEGIN ...; ...; END;") are handled as SQLite reads
// them. Empty statements (blanks, comments, lone ";") are skipped. A statement
// SQLite cannot prepare is stepped over by SQLite's statement-completeness
// rules (sqlite3_complete), so the script can go on after it.
//
// Every statement is reported before and after it runs; a failing statement is
// reported to OnError, whose answer decides whether the script goes on, stops,
// or stops and raises the error. Without an OnError handler the first error
// is raised (eaFail).
//
// With a data set, a statement that returns rows is opened in it (the data set
// then delivers the rows of the last such statement); without one, rows are
// read and discarded.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/UniConnection.h"

namespace qb {

class TUniQuery;

// What the script does after a failing statement.
enum class TErrorAction {
  eaContinue,  // go on with the next statement
  eaAbort,     // stop quietly; Execute returns false
  eaFail,      // stop and raise the statement's error
};

class TUniScript {
public:
  explicit TUniScript(TUniConnection* connection = nullptr) : connection_(connection) {}

  TUniConnection* Connection() const { return connection_; }
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  const std::string& SQL() const { return sql_; }
  void SetSQL(std::string sql) { sql_ = std::move(sql); }
  // Query that receives the rows of row-returning statements (not owned).
  TUniQuery* DataSet() const { return dataSet_; }
  void SetDataSet(TUniQuery* query) { dataSet_ = query; }

  // Statement texts are views of the script text with surrounding blanks and
  // the closing ";" removed, valid during the call.
  std::function<void(std::string_view statement)> BeforeExecute;
  // Before a statement is compiled: its text as the script holds it (SQLite
  // runs some pragmas, such as the engine's key pragmas, as it compiles them).
  std::function<void(std::string_view statement)> BeforePrepare;
  // After a statement ran: the rows it inserted, updated or deleted.
  std::function<void(std::string_view statement, std::int64_t rowsAffected)> AfterExecute;
  std::function<TErrorAction(std::string_view statement, const std::string& message)> OnError;

  // Runs the script on the open connection. Returns true when every
  // statement ran, false when one failed and the handler continued or
  // aborted; raises qb::Exception (the statement's message) on eaFail.
  bool Execute();

private:
  TUniConnection* connection_ = nullptr;
  TUniQuery* dataSet_ = nullptr;
  std::string sql_;
};

}  // namespace qb
