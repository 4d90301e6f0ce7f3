#pragma once
// Writing a changed value of a query result back to its table.
//
// A result can be written back only when each of its rows is one row of one
// table that has a rowid: a single SELECT of one table, without a join, a
// view, a subquery, grouping, aggregates or window functions. Prepare decides
// that from what SQLite itself reports while it compiles the statement (the
// tables and views it reads, the SELECTs it compiles, the program it builds,
// and the table and column each result column comes from). For such a
// result it gives the statement to run instead: the same SELECT with the
// rowid as an extra first column, which identifies the row of every result
// row. Every other result is read-only, and Reason says why.
//
// Update writes one value with
//   UPDATE "schema"."table" SET "column" = ?1 WHERE rowid = ?2 RETURNING ...
// the value and the rowid bound, the names quoted, so no value or name of a
// database changes what the statement does.
//
// Both run on the thread that uses the connection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/UniQuery.h"

namespace qb {

class TUniConnection;

// A value as SQLite stored it.
struct TStoredValue {
  TValueType Type = TValueType::vtNull;
  std::int64_t Integer = 0;
  double Real = 0;
  // Text (UTF-8) or bytes.
  std::string Bytes;
};

// The outcome of one Update.
struct TRowUpdate {
  // False when no row has that rowid any more: nothing was written.
  bool Found = false;
  // False when the edit asked for no change (an empty edit of a NULL).
  bool Written = false;
  // The value the table holds now, and the row's rowid now (it changes when
  // the column is the rowid itself).
  TStoredValue Value;
  std::int64_t RowId = 0;
  // After a write, what the row holds now (triggers' changes included) in
  // every column of the result that is a column of the table (nothing for a
  // computed column); empty when a trigger removed the row.
  std::vector<std::optional<TStoredValue>> Row;
};

class TRowEditor {
public:
  // Examines the SELECT `sql` on the open connection; nothing is run. A text
  // SQLite cannot compile raises its message.
  void Prepare(TUniConnection& connection, std::string_view sql);

  bool Editable() const { return editable_; }
  // Why the result is read-only, in a few words starting in lower case
  // ("the result joins several tables (a, b)"); empty when it is editable.
  const std::string& Reason() const { return reason_; }
  // The statement to open for an editable result: the rowid first, then
  // the columns of the original SELECT.
  const std::string& QueryText() const { return queryText_; }
  // The table the rows belong to.
  const std::string& Schema() const { return schema_; }
  const std::string& Table() const { return table_; }

  // Whether column `column` of the original result (0 = its first) can be
  // written, and why not.
  bool ColumnEditable(int column) const;
  std::string ColumnReason(int column) const;

  // Writes the text typed into column `column` of the row `rowId`.
  // The text is stored by the column's type: in a column of text type as
  // text; in a column of numeric type as what SQLite makes of it (a number
  // when it reads as one), an empty text as NULL; in a column without a type
  // as a number when it reads as one and the old value was a number, an
  // empty text as NULL unless the old value was a text. An empty text where
  // the value was NULL (`oldType`) changes nothing. Failures (a constraint, a
  // trigger, a locked file) raise SQLite's message.
  TRowUpdate Update(TUniConnection& connection, int column, std::int64_t rowId, std::string_view text,
                    TValueType oldType) const;

  // Makes the result read-only for `reason`.
  void ReadOnly(std::string reason);

private:
  struct TColumn {
    std::string Name;      // the column's name in the table; empty: an expression
    std::string DeclType;  // its declared type
    std::string Title;     // its title in the result
  };

  bool editable_ = false;
  std::string reason_;
  std::string queryText_;
  std::string schema_;
  std::string table_;
  // The rowid's name in this table: "rowid", "_rowid_" or "oid", the first
  // that no column of the table takes.
  std::string rowIdName_;
  std::vector<TColumn> columns_;
};

}  // namespace qb
