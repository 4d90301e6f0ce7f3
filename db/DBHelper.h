#pragma once
// The SQL dialect of a database kind: how identifiers are quoted, how string
// literals are escaped, how an upsert is written, which function turns text
// into a date, how a row limit is added to a query, which query reads the
// server time and the names of the large-object column types. A dialect object
// has no state; its operations are functions of their arguments. One subclass
// per kind, found through the class registry under the role "DBHelper".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "format/FieldType.h"

namespace qb {

class TUniConnection;

// How a kind writes a text between single quotes, one entry per byte value.
// Every kind has one table, which both the escaping and the string literal
// read in their single pass over the text.
enum class TLiteralByte : std::uint8_t {
  Plain,     // written as it is
  Doubled,   // written twice ('')
  Escaped,   // a backslash and the byte's escape letter (\0, \n, \')
  Function,  // outside the quotes, the kind's character function of its code
             // joined to the quoted parts ('a'||char(0)||'b')
  Refused,   // the kind cannot hold it: the literal is refused
};

struct TStringLiteralStyle {
  std::array<TLiteralByte, 256> Bytes{};
  // The escape letter of every Escaped byte.
  std::array<char, 256> Escapes{};
  // Joins quoted parts and character functions ("||", "+").
  std::string_view Join;
  // The character function: its name, then "(" code ")".
  std::string_view CharFunction;
  // A text longer than LongText bytes that is split into parts starts with
  // LongPrefix, so the joined text is not cut to the length of its parts.
  std::size_t LongText = 0;
  std::string_view LongPrefix;
  // Why a NUL character is refused ("which PostgreSQL text cannot hold").
  std::string_view NulRefusal;
};

class TDBHelper : public TObject {
public:
  // The name as a quoted identifier of the dialect. The base returns it
  // unchanged. The dialects always give one complete identifier: a name that
  // already is one stays, any other is enclosed with the closing quote
  // escaped, so no name can end the identifier early.
  virtual std::string QuoteName(std::string_view name) const;
  // Appends the text for use between single quotes, escaped by the kind's
  // literal table (the base: every "'" doubled). A byte the kind writes
  // outside the quotes or refuses stays as it is here.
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
  // quotes, with each byte the kind writes as a character function joined to
  // the quoted parts ('a'||char(0)||'b'). Returns false, with `out` as it
  // was, when the text holds a byte the kind refuses (NulRefusalMessage).
  [[nodiscard]] virtual bool StringLiteral(std::string_view text, std::string& out) const;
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

  // The message for a text of `column` holding a NUL character the kind
  // refuses.
  std::string NulRefusalMessage(std::string_view column) const;
  // EscapeString into a new text.
  std::string EscapeString(std::string_view text) const;
  // QuoteName of the trimmed table, preceded by QuoteName of the trimmed
  // schema and "." when the trimmed schema is not empty.
  std::string QualifiedTableName(std::string_view schema, std::string_view table) const;

protected:
  // The kind's literal table. The base doubles every "'" and refuses NUL.
  virtual const TStringLiteralStyle& LiteralStyle() const;
  // A table with every "'" doubled and NUL refused for `nulRefusal`.
  static constexpr TStringLiteralStyle QuoteDoublingStyle(std::string_view nulRefusal) {
    TStringLiteralStyle style;
    style.Bytes['\''] = TLiteralByte::Doubled;
    style.Bytes[0] = TLiteralByte::Refused;
    style.NulRefusal = nulRefusal;
    return style;
  }
  // A table with every "'" doubled and each byte of `functionBytes` written
  // as `charFunction`(code), joined by `join`.
  static constexpr TStringLiteralStyle CharFunctionStyle(std::string_view join, std::string_view charFunction,
                                                         std::string_view functionBytes) {
    TStringLiteralStyle style;
    style.Bytes['\''] = TLiteralByte::Doubled;
    for (char c : functionBytes) style.Bytes[static_cast<unsigned char>(c)] = TLiteralByte::Function;
    style.Join = join;
    style.CharFunction = charFunction;
    return style;
  }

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
