#include "db/SqlSecrets.h"

#include <algorithm>
#include <vector>

#include "platform/Utf8.h"

namespace qb {

namespace {

// tkName is a double-quoted, backquoted or bracketed identifier; tkOther is a single byte such as
// '(', '=' or '.'; tkWord covers keywords, identifiers and numbers alike.
enum class TTokenKind { tkSpace, tkComment, tkString, tkName, tkWord, tkSemicolon, tkOther };

// A token is the half-open byte range [Begin, End) of the scanned text; consecutive tokens cover
// the text without gaps.
struct TToken {
  TTokenKind Kind;
  std::size_t Begin;
  std::size_t End;
};

// A half-open byte range of the SQL text whose content is a key to hide; ranges may overlap and
// come unsorted.
struct TReplacement {
  std::size_t Begin;
  std::size_t End;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Bytes 0x80 and above count as word bytes, so an identifier written in UTF-8 stays one word.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

// The end of a run quoted with `close` that starts at `open` (the opening
// character); a doubled closing character stands for itself, except in
// [brackets]. An unterminated run ends with the text.
std::size_t QuotedEnd(std::string_view sql, std::size_t open, char close, bool doubles) {
  std::size_t i = open + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      // A doubled close is an escaped quote: for 'it''s' the loop skips both quotes with i += 2
      // and returns one past the last quote.
      if (doubles && i + 1 < sql.size() && sql[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

// Each loop iteration emits one token and every branch moves i forward by at least one byte, so
// the loop always ends.
std::vector<TToken> Tokenize(std::string_view sql) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    const std::size_t start = i;
    TTokenKind kind = TTokenKind::tkOther;
    if (IsSpace(c)) {
      while (i < n && IsSpace(sql[i])) ++i;
      kind = TTokenKind::tkSpace;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // A line comment takes its newline with it; one without a newline runs to the end of the
      // text.
      const std::size_t eol = sql.find('\n', i + 2);
      i = eol == std::string_view::npos ? n : eol + 1;
      kind = TTokenKind::tkComment;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // An unterminated block comment swallows the rest of the text.
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      kind = TTokenKind::tkComment;
    } else if (c == '\'') {
      i = QuotedEnd(sql, i, '\'', true);
      kind = TTokenKind::tkString;
    } else if (c == '"' || c == '`') {
      i = QuotedEnd(sql, i, c, true);
      kind = TTokenKind::tkName;
    } else if (c == '[') {
      i = QuotedEnd(sql, i, ']', false);
      kind = TTokenKind::tkName;
    } else if (IsWordChar(c)) {
      while (i < n && IsWordChar(sql[i])) ++i;
      kind = TTokenKind::tkWord;
    } else {
      ++i;
      kind = c == ';' ? TTokenKind::tkSemicolon : TTokenKind::tkOther;
    }
    tokens.push_back({kind, start, i});
  }
  return tokens;
}

bool IsTrivia(const TToken& token) {
  return token.Kind == TTokenKind::tkSpace || token.Kind == TTokenKind::tkComment;
}

// A word or a quoted name, without its quotes, lower-cased.
std::string NameOf(std::string_view sql, const TToken& token) {
  std::string_view text = sql.substr(token.Begin, token.End - token.Begin);
  // Strips the first and last byte of a quoted name, so "Key" and [Key] both give key.
  if (token.Kind == TTokenKind::tkName && text.size() >= 2) text = text.substr(1, text.size() - 2);
  return AsciiLower(text);
}

bool IsWord(std::string_view sql, const TToken& token, std::string_view word) {
  return token.Kind == TTokenKind::tkWord && SameTextAscii(sql.substr(token.Begin, token.End - token.Begin), word);
}

bool IsPunct(std::string_view sql, const TToken& token, char c) {
  // tkOther tokens are always one byte long, so checking the first byte is enough.
  return token.Kind == TTokenKind::tkOther && sql[token.Begin] == c;
}

bool IsKeyPragma(const std::string& name) {
  static constexpr std::string_view kNames[] = {"key", "rekey", "hexkey", "hexrekey", "textkey", "textrekey"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// One statement's tokens without blanks and comments: [first, last).
void MaskStatement(std::string_view sql, const std::vector<const TToken*>& t, std::vector<TReplacement>& out) {
  // t holds one statement's non-blank tokens; any key range found is appended to out.
  std::size_t at = 0;
  // EXPLAIN and EXPLAIN QUERY PLAN run the statement that follows them.
  if (at < t.size() && IsWord(sql, *t[at], "explain")) {
    ++at;
    if (at + 1 < t.size() && IsWord(sql, *t[at], "query") && IsWord(sql, *t[at + 1], "plan")) at += 2;
  }
  if (at >= t.size()) return;
  if (IsWord(sql, *t[at], "pragma")) {
    ++at;
    // [schema "."] name
    if (at + 2 < t.size() && IsPunct(sql, *t[at + 1], '.')) at += 2;
    if (at + 1 >= t.size() || !IsKeyPragma(NameOf(sql, *t[at]))) return;
    const bool call = IsPunct(sql, *t[at + 1], '(');
    if (!call && !IsPunct(sql, *t[at + 1], '=')) return;
    const std::size_t first = at + 2;
    std::size_t last = t.size();
    if (call && last > first && IsPunct(sql, *t[last - 1], ')')) --last;
    if (first < last) out.push_back({t[first]->Begin, t[last - 1]->End});
    return;
  }
  // Only a KEY word at parenthesis depth zero and after an AS counts, so KEY inside an expression
  // is skipped; for ATTACH 'b.db' AS b KEY 'pw' everything from 'pw' to the statement's end is
  // masked.
  if (IsWord(sql, *t[at], "attach")) {
    int depth = 0;
    bool afterAs = false;
    for (std::size_t i = at + 1; i < t.size(); ++i) {
      if (IsPunct(sql, *t[i], '(')) ++depth;
      if (IsPunct(sql, *t[i], ')')) --depth;
      if (depth != 0) continue;
      if (IsWord(sql, *t[i], "as")) afterAs = true;
      if (afterAs && IsWord(sql, *t[i], "key")) {
        if (i + 1 < t.size()) out.push_back({t[i + 1]->Begin, t.back()->End});
        return;
      }
    }
  }
}

// The values of key parameters in a 'file:' URI literal.
void MaskUriLiteral(std::string_view sql, const TToken& token, std::vector<TReplacement>& out) {
  const std::string_view text = sql.substr(token.Begin, token.End - token.Begin);
  // text[0] is the opening quote, so "file:" is compared at offsets 1 to 5; six bytes is the least
  // that can hold both.
  if (text.size() < 6 || !SameTextAscii(text.substr(1, 5), "file:")) return;
  const std::size_t query = text.find('?');
  if (query == std::string_view::npos) return;
  static constexpr std::string_view kParams[] = {"key", "hexkey", "textkey", "rekey", "hexrekey", "password"};
  // The literal's closing quote is no part of the last value.
  const std::size_t limit = text.size() > 1 && text.back() == '\'' ? text.size() - 1 : text.size();
  std::size_t pos = query + 1;
  while (pos < limit) {
    // Parameters are separated by '&', and a '#' fragment ends the query.
    std::size_t end = text.find_first_of("&#", pos);
    if (end == std::string_view::npos || end > limit) end = limit;
    const std::string_view param = text.substr(pos, end - pos);
    const std::size_t eq = param.find('=');
    if (eq != std::string_view::npos) {
      const std::string name = AsciiLower(param.substr(0, eq));
      // Only non-empty values are masked, with offsets made absolute by token.Begin: in
      // 'file:a.db?key=abc&mode=ro' the query starts at 11, eq is 3, so bytes 15 to 17 (abc) are
      // masked.
      if (std::find(std::begin(kParams), std::end(kParams), name) != std::end(kParams) && eq + 1 < param.size())
        out.push_back({token.Begin + pos + eq + 1, token.Begin + end});
    }
    // Stops at the end of the literal or at a fragment.
    if (end >= limit || text[end] == '#') break;
    pos = end + 1;
  }
}

// The text a value token stands for: a string or quoted name without its
// quotes and with doubled quotes made single; a word as it is.
std::optional<std::string> ValueText(std::string_view sql, const TToken& token) {
  const std::string_view text = sql.substr(token.Begin, token.End - token.Begin);
  // A word such as a number is returned as written.
  if (token.Kind == TTokenKind::tkWord) return std::string(text);
  if (token.Kind != TTokenKind::tkString && token.Kind != TTokenKind::tkName) return std::nullopt;
  const char open = text.front();
  const char close = open == '[' ? ']' : open;
  // An unterminated string or name gives no value.
  if (text.size() < 2 || text.back() != close) return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    value += text[i];
    // Skips the second byte of a doubled quote, so 'a''b' gives a'b; bracketed names have no
    // escape.
    if (open != '[' && text[i] == close) ++i;
  }
  return value;
}

// Two hex digits per byte in either case, so "0a" gives the byte 10; an odd length or any other
// character gives no value.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::optional<std::string> RekeyOf(std::string_view statement) {
  // Only the first statement counts: leading empty statements are skipped and tokens after its
  // semicolon are ignored.
  const std::vector<TToken> tokens = Tokenize(statement);
  std::vector<const TToken*> t;
  for (const TToken& token : tokens) {
    if (token.Kind == TTokenKind::tkSemicolon) {
      if (!t.empty()) break;
      continue;
    }
    if (!IsTrivia(token)) t.push_back(&token);
  }
  std::size_t at = 0;
  if (at >= t.size() || !IsWord(statement, *t[at], "pragma")) return std::nullopt;
  ++at;
  if (at + 2 < t.size() && IsPunct(statement, *t[at + 1], '.')) {
    // A schema other than main gives no result.
    if (NameOf(statement, *t[at]) != "main") return std::nullopt;
    at += 2;
  }
  // Needs at least the name, '(' or '=', and a value.
  if (at + 2 >= t.size()) return std::nullopt;
  const std::string name = NameOf(statement, *t[at]);
  if (name != "rekey" && name != "hexrekey") return std::nullopt;
  const bool call = IsPunct(statement, *t[at + 1], '(');
  if (!call && !IsPunct(statement, *t[at + 1], '=')) return std::nullopt;
  const std::size_t valueAt = at + 2;
  const std::size_t end = valueAt + 1 + (call ? 1 : 0);
  if (end != t.size() || (call && !IsPunct(statement, *t[valueAt + 1], ')'))) return std::nullopt;
  std::optional<std::string> value = ValueText(statement, *t[valueAt]);
  // A hexrekey value is decoded, and invalid hex gives no result.
  if (value && name == "hexrekey") value = FromHex(*value);
  return value;
}

// The ranges of the text that hold keys.
std::vector<TReplacement> SecretRanges(std::string_view sql) {
  const std::vector<TToken> tokens = Tokenize(sql);
  std::vector<TReplacement> masks;
  std::vector<const TToken*> statement;
  auto endStatement = [&] {
    MaskStatement(sql, statement, masks);
    statement.clear();
  };
  for (const TToken& token : tokens) {
    // Every string token is checked for a URI literal, wherever it stands.
    if (token.Kind == TTokenKind::tkString) MaskUriLiteral(sql, token, masks);
    if (token.Kind == TTokenKind::tkSemicolon) {
      endStatement();
      continue;
    }
    if (!IsTrivia(token)) statement.push_back(&token);
  }
  // Handles the last statement, which may have no semicolon.
  endStatement();
  return masks;
}

}  // namespace

// The key the statement would set on the main database, with a hexrekey value decoded; no value
// when the statement does not set one this way.
std::optional<std::string> MainRekeyOf(std::string_view statement) { return RekeyOf(statement); }

std::optional<std::string_view> PragmaThatMayChange(std::string_view sql) {
  // Pragmas that only read; the first group also with an argument naming
  // what they read.
  static constexpr std::string_view kReadWithArgument[] = {
      "table_info", "table_xinfo", "table_list", "index_list", "index_info", "index_xinfo", "foreign_key_list",
      "foreign_key_check", "integrity_check", "quick_check"};
  static constexpr std::string_view kReadOnly[] = {
      "database_list", "collation_list", "function_list", "module_list", "pragma_list", "compile_options",
      "user_version", "application_id", "schema_version", "data_version", "page_count", "page_size",
      "freelist_count", "encoding", "journal_mode", "foreign_keys", "auto_vacuum", "cache_size"};
  const std::vector<TToken> tokens = Tokenize(sql);
  std::vector<const TToken*> t;
  std::size_t end = sql.size();
  for (const TToken& token : tokens) {
    if (token.Kind == TTokenKind::tkSemicolon) {
      if (!t.empty()) {
        end = token.Begin;
        break;
      }
      continue;
    }
    if (!IsTrivia(token)) t.push_back(&token);
  }
  std::size_t at = 0;
  if (at < t.size() && IsWord(sql, *t[at], "explain")) {
    ++at;
    if (at + 1 < t.size() && IsWord(sql, *t[at], "query") && IsWord(sql, *t[at + 1], "plan")) at += 2;
  }
  if (at >= t.size() || !IsWord(sql, *t[at], "pragma")) return std::nullopt;
  // The returned text starts at the first token, so a leading EXPLAIN stays in it.
  const std::string_view statement = sql.substr(t.front()->Begin, end - t.front()->Begin);
  ++at;
  if (at + 2 < t.size() && IsPunct(sql, *t[at + 1], '.')) at += 2;
  if (at >= t.size()) return statement;
  const std::string name = NameOf(sql, *t[at]);
  auto in = [&name](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
  if (at + 1 == t.size()) return in(kReadWithArgument) || in(kReadOnly) ? std::nullopt : std::optional(statement);
  if (IsPunct(sql, *t[at + 1], '(') && in(kReadWithArgument)) return std::nullopt;
  return statement;
}

// Works on plain text such as a message, without tokens: the search runs on a lower-cased copy,
// and positions found in it index text and out directly.
std::string MaskUriSecrets(std::string_view text) {
  static constexpr std::string_view kParams[] = {"key", "hexkey", "textkey", "rekey", "hexrekey", "password"};
  std::string out(text);
  const std::string lower = AsciiLower(text);
  std::size_t from = 0;
  while ((from = lower.find("file:", from)) != std::string::npos) {
    // The file name ends with its line or a quote; its query starts at "?".
    const std::size_t end = lower.find_first_of("\r\n'\"", from);
    const std::size_t limit = end == std::string::npos ? lower.size() : end;
    std::size_t pos = lower.find('?', from);
    // Moving past "file:" before the continue keeps the search from finding the same place again.
    from += 5;
    if (pos == std::string::npos || pos >= limit) continue;
    ++pos;
    while (pos < limit) {
      std::size_t stop = lower.find_first_of("&#", pos);
      if (stop == std::string::npos || stop > limit) stop = limit;
      const std::string_view param = std::string_view(lower).substr(pos, stop - pos);
      const std::size_t eq = param.find('=');
      if (eq != std::string_view::npos && eq + 1 < param.size() &&
          std::find(std::begin(kParams), std::end(kParams), param.substr(0, eq)) != std::end(kParams))
        for (std::size_t i = pos + eq + 1; i < stop; ++i) out[i] = '\0';
      if (stop >= limit || lower[stop] == '#') break;
      pos = stop + 1;
    }
    // The search resumes after this URI's end.
    from = limit;
  }
  // Each run of hidden bytes becomes one mask.
  std::string masked;
  masked.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A '\0' that was already in the input is copied; only bytes changed above are masked.
    if (out[i] != '\0' || text[i] == '\0') {
      masked += out[i];
      continue;
    }
    masked += kMaskedSqlSecret;
    while (i + 1 < out.size() && out[i + 1] == '\0' && text[i + 1] != '\0') ++i;
  }
  return masked;
}

std::string MaskSqlSecretsInMessage(std::string_view sql, std::string_view message) {
  const std::vector<TReplacement> masks = SecretRanges(sql);
  // With no key in the SQL, only URI key parameters in the message are hidden.
  if (masks.empty()) return MaskUriSecrets(message);
  std::string out;
  std::size_t pos = 0;
  while (pos < message.size()) {
    // Quote pairs are taken left to right; an unpaired quote ends the scan and the rest is copied
    // unchanged.
    const std::size_t open = message.find('"', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = message.find('"', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view quoted = message.substr(open + 1, close - open - 1);
    bool secret = false;
    // A quoted part is hidden when it occurs inside any key range of the SQL; an empty one never
    // is.
    for (const TReplacement& mask : masks)
      if (!quoted.empty() && sql.substr(mask.Begin, mask.End - mask.Begin).find(quoted) != std::string_view::npos)
        secret = true;
    out.append(message.substr(pos, open + 1 - pos));
    out += secret ? std::string_view(kMaskedSqlSecret) : quoted;
    out += '"';
    pos = close + 1;
  }
  out.append(message.substr(pos));
  // A message may also quote a value whole and without quotes ("unable to
  // open database: file:b.db?key=..."): every copy of a hidden value is
  // hidden, then what is left of URI key parameters.
  for (const TReplacement& mask : masks) {
    std::string_view value = sql.substr(mask.Begin, mask.End - mask.Begin);
    // A string value is looked for without its quotes, since a message usually quotes the bare
    // value.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    if (value.empty()) continue;
    out = ReplaceAll(out, value, kMaskedSqlSecret);
  }
  return MaskUriSecrets(out);
}

std::string MaskSqlSecrets(std::string_view sql) {
  std::vector<TReplacement> masks = SecretRanges(sql);
  if (masks.empty()) return std::string(sql);

  // SecretRanges returns ranges in discovery order, so they are sorted by start before the text is
  // copied around them.
  std::sort(masks.begin(), masks.end(), [](const TReplacement& a, const TReplacement& b) { return a.Begin < b.Begin; });
  std::string out;
  out.reserve(sql.size());
  std::size_t pos = 0;
  for (const TReplacement& mask : masks) {
    if (mask.Begin < pos) continue;  // inside a value hidden already
    out.append(sql.substr(pos, mask.Begin - pos));
    out += kMaskedSqlSecret;
    pos = mask.End;
  }
  out.append(sql.substr(pos));
  return out;
}

}  // namespace qb
