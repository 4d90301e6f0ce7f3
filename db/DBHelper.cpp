/*
 * Implements the base dialect and the helpers subclasses build on. EscapeString and StringLiteral
 * both walk the text once through NextSpecial, which skips bytes the LiteralStyle table marks
 * Plain and stops at each byte needing treatment. That table is the only per-kind input, so a
 * subclass changes escaping by overriding LiteralStyle. The quoting, list and upsert helpers call
 * the virtual QuoteName, so they follow the subclass's quoting. Base operations a kind may lack
 * either return their input unchanged or raise naming ClassName().
 */
#include "db/DBHelper.h"

#include <charconv>

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

std::string TDBHelper::QuoteName(std::string_view name) const { return std::string(name); }

namespace {

// The position of the first byte from `from` on that the table does not write
// as it is; the text's size when there is none. Four bytes a step while all
// four are plain (Plain is 0).
std::size_t NextSpecial(const TStringLiteralStyle& style, std::string_view text, std::size_t from) {
  // Example with the base table: for "abcd'e" the four-byte step passes "abcd" at once, and the
  // single step then stops at 4, the quote.
  const auto kind = [&](std::size_t i) {
    return static_cast<unsigned>(style.Bytes[static_cast<unsigned char>(text[i])]);
  };
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i + 4 <= n && (kind(i) | kind(i + 1) | kind(i + 2) | kind(i + 3)) == 0) i += 4;
  while (i < n && kind(i) == 0) ++i;
  return i;
}

}  // namespace

const TStringLiteralStyle& TDBHelper::LiteralStyle() const {
  // Built at compile time and shared by every call and every instance.
  static constexpr TStringLiteralStyle kStyle = QuoteDoublingStyle("which the target database cannot hold");
  return kStyle;
}

void TDBHelper::EscapeString(std::string_view text, std::string& out) const {
  const TStringLiteralStyle& style = LiteralStyle();
  // run marks the start of text not yet copied; Function and Refused bytes do not move it, so they
  // go out unchanged with the next run.
  std::size_t run = 0;
  for (std::size_t i = NextSpecial(style, text, 0); i < text.size(); i = NextSpecial(style, text, i + 1)) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const TLiteralByte kind = style.Bytes[c];
    if (kind == TLiteralByte::Function || kind == TLiteralByte::Refused) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    if (kind == TLiteralByte::Doubled) {
      out += text[i];
      out += text[i];
    } else {
      out += '\\';
      out += style.Escapes[c];
    }
  }
  // Copies the tail after the last special byte, or the whole text when there was none.
  out.append(text.data() + run, text.size() - run);
}

std::string TDBHelper::EscapeString(std::string_view text) const {
  std::string out;
  // Reserves the text's size plus two, enough when at most two bytes are added.
  out.reserve(text.size() + 2);
  EscapeString(text, out);
  return out;
}

std::string TDBHelper::UpsertStatement(std::string_view, std::string_view, const std::vector<std::string>&,
                                       const std::vector<std::string>&, std::string_view) const {
  NoUpsert();
}

std::string TDBHelper::ParamExpr(std::string_view paramName, std::string_view) const {
  // The base ignores the column type.
  return ":" + std::string(paramName);
}

std::string TDBHelper::LobParamExpr(std::string_view paramName, std::string_view) const {
  return ":" + std::string(paramName);
}

std::string TDBHelper::StringToDateFunction(TFieldType) const {
  // A kind that turns on NeedDateConversion without overriding this raises, naming its class;
  // otherwise no function is needed and the result is empty.
  if (NeedDateConversion()) throw Exception("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return {};
}

std::string TDBHelper::LimitQuery(std::string_view query, std::int64_t rowCount) const {
  (void)rowCount;
  return std::string(query);
}

// One pass over the text: plain runs are copied as they are, each byte the
// table names is written its way where it stands.
bool TDBHelper::StringLiteral(std::string_view text, std::string& out) const {
  const TStringLiteralStyle& style = LiteralStyle();
  // start is taken before the opening quote, so a refusal can cut back to it and the long prefix
  // goes in front of the quote.
  const std::size_t start = out.size();
  bool split = false;
  out += '\'';
  std::size_t run = 0;
  for (std::size_t i = NextSpecial(style, text, 0); i < text.size(); i = NextSpecial(style, text, i + 1)) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const TLiteralByte kind = style.Bytes[c];
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (kind) {
      case TLiteralByte::Plain:
        break;
      case TLiteralByte::Doubled:
        out += text[i];
        out += text[i];
        break;
      case TLiteralByte::Escaped:
        out += '\\';
        out += style.Escapes[c];
        break;
      case TLiteralByte::Function: {
        // The prefix goes in once, at the first function byte, and only for a text longer than
        // LongText: with LongText 4000, a 5000-byte text holding a NUL gets LongPrefix before its
        // first quote.
        if (!split && text.size() > style.LongText && !style.LongPrefix.empty())
          out.insert(start, style.LongPrefix);
        split = true;
        // Four bytes hold the longest code, 255, as three digits.
        char code[4];
        const auto end = std::to_chars(code, code + sizeof code, static_cast<unsigned>(c)).ptr;
        // Closes the quoted part, writes Join, the function with its decimal code, then Join and a
        // new quote: with "||" and "char", a NUL in a\0b gives 'a'||char(0)||'b'.
        out += '\'';
        out += style.Join;
        out += style.CharFunction;
        out += '(';
        out.append(code, end);
        out += ')';
        out += style.Join;
        out += '\'';
        break;
      }
      case TLiteralByte::Refused:
        // Removes everything this call appended, leaving out as the caller passed it.
        out.resize(start);
        return false;
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '\'';
  return true;
}

std::string TDBHelper::NulRefusalMessage(std::string_view column) const {
  return "The text of column \"" + std::string(column) + "\" holds a NUL character, " +
         std::string(LiteralStyle().NulRefusal) + ".";
}

void TDBHelper::BinaryLiteral(std::string_view hexDigits, std::string& out) const {
  // The digits are copied as given between single quotes.
  out += '\'';
  out.append(hexDigits);
  out += '\'';
}

bool TDBHelper::CanCountByQuery(TUniConnection* connection, std::string_view sql) const {
  (void)connection;
  (void)sql;
  return true;
}

std::string TDBHelper::QualifiedTableName(std::string_view schema, std::string_view table) const {
  // Both names are trimmed before quoting; a schema that is empty after trimming gives the bare
  // quoted table, e.g. (" ", "t") gives QuoteName("t").
  const std::string_view trimmedSchema = Trim(schema);
  std::string name;
  if (!trimmedSchema.empty()) {
    name = QuoteName(trimmedSchema);
    name += '.';
  }
  name += QuoteName(Trim(table));
  return name;
}

bool TDBHelper::IsEnclosed(std::string_view name, char open, char close, bool closeDoubled) {
  // Fewer than two characters cannot hold both delimiters.
  if (name.size() < 2 || name.front() != open || name.back() != close) return false;
  const std::string_view inside = name.substr(1, name.size() - 2);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] != close) continue;
    // Without closeDoubled any closing character inside fails: "[a]b]" has inside "a]b", so false;
    // with it a doubled pair is skipped and a lone one fails.
    if (!closeDoubled) return false;
    if (i + 1 >= inside.size() || inside[i + 1] != close) return false;
    ++i;
  }
  return true;
}

std::string TDBHelper::Enclose(std::string_view name, char open, char close) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += open;
  for (char c : name) {
    quoted += c;
    // Doubling the closing character keeps it inside: a]b with '[' and ']' becomes [a]]b], which
    // IsEnclosed accepts only with closeDoubled.
    if (c == close) quoted += c;
  }
  quoted += close;
  return quoted;
}

std::size_t TDBHelper::KeyIndex(const std::vector<std::string>& columns, std::string_view key) const {
  // A linear, case-sensitive search; when a name repeats, the first match wins.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == key) return i;
  throw Exception(ClassName() + ".UpsertStatement: List index out of bounds, the update key \"" + std::string(key) +
                  "\" is none of the columns");
}

std::string TDBHelper::QuotedList(const std::vector<std::string>& columns) const {
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    out += QuoteName(columns[i]);
  }
  return out;
}

std::string TDBHelper::JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  return out;
}

std::string TDBHelper::NonKeyAssignments(const std::vector<std::string>& expressions,
                                         const std::vector<std::string>& columns, std::string_view key) const {
  std::string out;
  // Stops at the shorter of the two lists; e.g. columns {id,name}, expressions {:id,:name} and key
  // id give Q(name)=:name.
  for (std::size_t i = 0; i < columns.size() && i < expressions.size(); ++i) {
    if (columns[i] == key) continue;
    if (!out.empty()) out += ',';
    out += QuoteName(columns[i]);
    out += '=';
    out += expressions[i];
  }
  return out;
}

void TDBHelper::NoUpsert() const {
  throw Exception(ClassName() + ".UpsertStatement: the database kind has no upsert statement");
}

std::string TDBHelper::SelectTop(std::string_view query, std::int64_t rowCount) {
  // The search runs on a lower-cased copy so "SELECT" matches too; the found position is then
  // applied to the original query.
  const std::string lower = AsciiLower(query);
  const std::size_t at = lower.find("select");
  // Without any "select" the whole query follows the prefix; ("SELECT a FROM t", 10) gives "select
  // top 10 a FROM t".
  const std::string_view rest = at == std::string::npos ? query : query.substr(at + 6);
  return "select top " + std::to_string(rowCount) + std::string(rest);
}

}  // namespace qb
