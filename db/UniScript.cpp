/*
 * Runs a script by preparing one statement at a time from the unread text. Hooks are called around
 * compiling and running each statement. Statements that return rows go into the data set through
 * OpenPrepared; other statements are stepped to their end and their rows discarded. Every failure
 * passes through the failed lambda, which decides whether to continue, return false or raise.
 */
#include "db/UniScript.h"

#include "db/UniQuery.h"
#include "platform/Error.h"
#include "platform/Interrupt.h"

namespace qb {

bool TUniScript::Execute() {
  if (!connection_) throw Exception("The script has no connection");
  if (!connection_->Connected()) throw Exception("The connection is not open");
  sqlite3* db = connection_->Handle();
  bool allRan = true;
  std::string_view rest = sql_;

  // Reports a failure; true when the script goes on.
  auto failed = [&](std::string_view statement, const std::string& message) {
    // allRan turns false even when the handler continues, so Execute then returns false.
    allRan = false;
    const TErrorAction action = OnError ? OnError(statement, message) : TErrorAction::eaFail;
    switch (action) {
      case TErrorAction::eaContinue: return true;
      case TErrorAction::eaAbort: return false;
      case TErrorAction::eaFail: throw Exception(message);
    }
    return false;
  };

  while (!rest.empty()) {
    // A signal ends the script before its next statement.
    CheckInterrupt();
    if (BeforePrepare) BeforePrepare(rest.substr(0, StatementLength(rest)));
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &raw, &tail);
    TSqliteStatement stmt(raw);
    if (rc != SQLITE_OK) {
      const std::string message = SqliteMessage(db);
      stmt.Reset();
      // The tail of a failed prepare points where parsing stopped, not at the
      // statement's end: find the end by SQLite's completeness rules.
      const std::size_t length = StatementLength(rest);
      const std::string_view statement = StatementForDisplay(rest.substr(0, length));
      rest.remove_prefix(length);
      if (!failed(statement, message)) return false;
      continue;
    }
    // A null tail means the whole remaining text was consumed.
    const std::size_t used = tail ? static_cast<std::size_t>(tail - rest.data()) : rest.size();
    const std::string_view text = rest.substr(0, used);
    rest.remove_prefix(used);
    if (!stmt) {
      // If nothing was consumed and no statement was produced, the loop stops instead of spinning
      // on the same text.
      if (used == 0) break;
      continue;  // blanks or comments only
    }
    const std::string_view statement = StatementForDisplay(text);
    if (BeforeExecute) BeforeExecute(statement);

    std::int64_t affected = 0;
    try {
      if (dataSet_ && sqlite3_column_count(stmt.Get()) > 0) {
        // The data set takes ownership of the statement. A later row-returning statement replaces
        // it, so the data set ends up holding the last one.
        dataSet_->OpenPrepared(connection_, std::move(stmt), text);
        affected = dataSet_->RowsAffected();
      } else {
        // total_changes is compared before and after so that a SELECT or DDL does not report a
        // stale sqlite3_changes count.
        const int before = sqlite3_total_changes(db);
        int step;
        while ((step = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) throw Exception(SqliteMessage(db));
        if (sqlite3_total_changes(db) != before) affected = sqlite3_changes(db);
      }
    } catch (const Exception& e) {
      // Errors from OpenPrepared or from stepping go through the same handler as errors from
      // prepare.
      if (!failed(statement, e.what())) return false;
      continue;
    }
    if (AfterExecute) AfterExecute(statement, affected);
  }
  return allRan;
}

}  // namespace qb
