#pragma once
// The SQL dialect of a database kind: how identifiers are quoted, how string
// literals are escaped, how an upsert is written, which function turns text
// into a date, how a row limit is added to a query, which query reads the
// server time and the names of the large-object column types. A dialect object
// has no state; its operations are functions of their arguments. One subclass
// per kind, found through the class registry under the role "DBHelper".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "format/FieldType.h"

namespace qb {

class TUniConnection;

class TDBHelper : public TObject {
public:
  // The name as a quoted identifier of the dialect. The base returns it
  // unchanged. The dialects always give one complete identifier: a name that
  // already is one stays, any other is enclosed with the closing quote
  // escaped, so no name can end the identifier early.
  virtual std::string QuoteName(std::string_view name) const;
  // Appends the text for use between single quotes: every "'" doubled.
  virtual void EscapeString(std::string_view text, std::string& out) const;
  // The statement that inserts a row or updates the row of the same key.
  // `expressions` and `columns` run in the same order. The base raises: the
  // kind has no such statement.
  virtual std::string UpsertStatement(std::string_view schema, std::string_view table,
                                      const std::vector<std::string>& expressions,
                                      const std::vector<std::string>& columns, std::string_view keyColumn) const;
  // The expression that stands for a parameter; ":" + name.
  virtual std::string ParamExpr(std::string_view paramName, std::string_view columnType) const;
  virtual std::string LobParamExpr(std::string_view paramName, std::string_view columnType) const;
  // A keyword a date value may be that means the current date (empty: none).
  virtual std::string CurrentDateKeyword() const { return {}; }
  // Whether date texts go through the kind's text-to-date function.
  virtual bool NeedDateConversion() const { return false; }
  // The text-to-date function for a field type.
  virtual std::string StringToDateFunction(TFieldType fieldType) const;
  // The query that reads the server time (empty: none).
  virtual std::string CurrentTimeQuery() const { return {}; }
  // The query reduced to its first `rowCount` rows. The base returns it
  // unchanged.
  virtual std::string LimitQuery(std::string_view query, std::int64_t rowCount) const;
  virtual std::string BlobTypeName() const { return "BLOB"; }
  virtual std::string ClobTypeName() const { return "CLOB"; }
  // Appends the string literal of a text: the escaped text between single
  // quotes.
  virtual void StringLiteral(std::string_view text, std::string& out) const;
  // The literal of an infinite floating-point value; empty where the kind
  // has none (the value is then written as the text it is).
  virtual std::string InfinityLiteral(bool negative) const {
    (void)negative;
    return {};
  }
  // Appends the literal of binary data given as hexadecimal digits (two per
  // byte). The base writes the digits as a string literal, which keeps every
  // byte readable where the kind has no binary literal.
  virtual void BinaryLiteral(std::string_view hexDigits, std::string& out) const;

  // Whether the rows of `sql` may be counted by the query itself (the
  // connection layer's own count statement). The base says yes.
  virtual bool CanCountByQuery(TUniConnection* connection, std::string_view sql) const;

  // A cheap statement that fails when the connection is no longer usable;
  // empty when the kind has none (the connection's own state tells then).
  virtual std::string ConnectionTestSql() const { return {}; }

  // EscapeString into a new text.
  std::string EscapeString(std::string_view text) const;
  // QuoteName of the trimmed table, preceded by QuoteName of the trimmed
  // schema and "." when the trimmed schema is not empty.
  std::string QualifiedTableName(std::string_view schema, std::string_view table) const;

protected:
  // True when `name` is exactly one identifier enclosed in `open` ... `close`.
  // With closeDoubled, a `close` inside stands for itself when it is doubled
  // ("a""b" between double quotes); otherwise no `close` may occur inside.
  static bool IsEnclosed(std::string_view name, char open, char close, bool closeDoubled);
  // `name` between `open` and `close`, every `close` inside doubled.
  static std::string Enclose(std::string_view name, char open, char close);
  // The position of the column named `key` (exact) in `columns`; raises an
  // index error when there is none.
  std::size_t KeyIndex(const std::vector<std::string>& columns, std::string_view key) const;
  // Q(c1),...,Q(cn).
  std::string QuotedList(const std::vector<std::string>& columns) const;
  // e1,...,en.
  static std::string JoinList(const std::vector<std::string>& items);
  // Q(ci)=ei for every column other than `key` (exact comparison), joined by
  // ",".
  std::string NonKeyAssignments(const std::vector<std::string>& expressions,
                                const std::vector<std::string>& columns, std::string_view key) const;
  // Raises "<class>.UpsertStatement: the database kind has no upsert statement".
  [[noreturn]] void NoUpsert() const;
  // The query with "select top n" in place of its first "select".
  static std::string SelectTop(std::string_view query, std::int64_t rowCount);
};

}  // namespace qb
