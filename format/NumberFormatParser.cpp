/*
 * Classifies numeric value texts and rewrites them as plain number text. Unwrap trims a value and
 * strips its quotes, Analyze splits it into sign, currency sign and digits, and DetectNumberFormat
 * tests comma and sign patterns first, then Boolean words, hex digits, a currency sign and the
 * NumberInt/NumberLong prefixes. ConvertNumber rewrites a value by its format into work_, unwraps
 * that once more and leaves the outcome in result_. Because quoted_ and result_ also serve as
 * Unwrap's buffers, each call overwrites the text the previous call returned.
 */
#include "format/NumberFormatParser.h"

#include <charconv>
#include <cstdint>

#include "format/DateFormatDetector.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Trimmed, out of enclosing single, then double quotes, trimmed again.
std::string_view Unwrap(std::string_view value, std::string& buffer, std::string& buffer2) {
  std::string_view t = Trim(value);
  t = DequoteText(t, '\'', buffer);
  // When the single-quote pass returned a view into buffer, that text is first copied to buffer2,
  // because the double-quote pass is handed buffer again and may rewrite it under the view.
  if (t.data() == buffer.data()) {
    buffer2.assign(t.data(), t.size());
    t = buffer2;
  }
  t = DequoteText(t, '"', buffer);
  return Trim(t);
}

// A number text taken apart: an accounting negative "(...)" or a trailing
// minus, a leading sign, a currency sign, and the digits with separators.
struct TNumberParts {
  bool Negative = false;  // "(...)" or a trailing "-"
  bool TrailingMinus = false;
  char LeadSign = 0;      // '-' or '+' written in front
  bool Currency = false;  // "$" or "US$"
  std::string_view Digits;
};

bool StartsLikeNumber(std::string_view t) {
  return !t.empty() && (IsDigit(t[0]) || t[0] == '.' || t[0] == ',' || t[0] == '$' || StartsWith(t, "US$"));
}

TNumberParts Analyze(std::string_view t) {
  TNumberParts p;
  std::string_view body = t;
  // An accounting negative needs at least "(x)" and a body that starts like a number: "(1,234.56)"
  // gives Negative and the body "1,234.56", while "(abc)" is left as it is.
  if (t.size() >= 3 && t.front() == '(' && t.back() == ')' && StartsLikeNumber(Trim(t.substr(1, t.size() - 2)))) {
    body = Trim(t.substr(1, t.size() - 2));
    p.Negative = true;
  } else if (t.size() >= 2 && t.back() == '-' && StartsLikeNumber(TrimRight(t.substr(0, t.size() - 1)))) {
    body = TrimRight(t.substr(0, t.size() - 1));
    p.Negative = true;
    p.TrailingMinus = true;
  }
  // A leading sign is taken only when no other negative form matched, so "-US$ 5" gives LeadSign
  // '-', Currency and the digits "5".
  if (!p.Negative && !body.empty() && (body[0] == '-' || body[0] == '+')) {
    p.LeadSign = body[0];
    body = TrimLeft(body.substr(1));
  }
  if (StartsWith(body, "US$")) {
    p.Currency = true;
    body = TrimLeft(body.substr(3));
  } else if (StartsWith(body, "$")) {
    p.Currency = true;
    body = TrimLeft(body.substr(1));
  }
  p.Digits = body;
  return p;
}

// "1,234.56": a point after the first comma is the decimal point of a
// number grouped with commas.
bool CommaGrouped(std::string_view digits) {
  // True only when a point follows the first comma: "1,234.56" is comma-grouped, while "1.234,56"
  // and "1,5" are not.
  std::size_t comma = digits.find(',');
  return comma != std::string_view::npos && digits.find('.', comma) != std::string_view::npos;
}

// Only digits and upper-case A to F, with at least one letter: "1A" is hex text, but "1a" and
// "123" are not.
bool IsHexText(std::string_view t) {
  if (t.empty()) return false;
  bool letter = false;
  for (char c : t) {
    if (c >= 'A' && c <= 'F') {
      letter = true;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return letter;
}

constexpr std::string_view kTrueWords[] = {"true", "y", "yes", "是"};
constexpr std::string_view kFalseWords[] = {"false", "n", "no", "否"};

}  // namespace

std::string_view NumberFormatName(TNumberFormat format) {
  switch (format) {
    case TNumberFormat::nfUndefined: return "nfUndefined";
    case TNumberFormat::nfNethedland: return "nfNethedland";
    case TNumberFormat::nfBoolean: return "nfBoolean";
    case TNumberFormat::nfHex: return "nfHex";
    case TNumberFormat::nfDollar: return "nfDollar";
    case TNumberFormat::nfNumberInt: return "nfNumberInt";
    case TNumberFormat::nfNumberLong: return "nfNumberLong";
    case TNumberFormat::nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

// The locale's separator is copied once here, so later locale changes do not reach this parser.
TNumberFormatParser::TNumberFormatParser() : decimalSeparator_(UserLocale().DecimalSeparator) {}

TNumberFormatParser::TNumberFormatParser(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

bool TNumberFormatParser::IsTrueText(std::string_view value) {
  value = Trim(value);
  for (std::string_view w : kTrueWords) {
    if (SameTextAscii(value, w)) return true;
  }
  return false;
}

bool TNumberFormatParser::IsBooleanText(std::string_view value) {
  if (IsTrueText(value)) return true;
  value = Trim(value);
  for (std::string_view w : kFalseWords) {
    if (SameTextAscii(value, w)) return true;
  }
  return false;
}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view value) const {
  std::string buffer;
  std::string buffer2;
  std::string_view t = Unwrap(value, buffer, buffer2);
  TNumberParts p = Analyze(t);

  // Decimal comma, "." grouping, or a trailing minus.
  if (!t.empty() && t.back() == '-' && !CommaGrouped(p.Digits)) return TNumberFormat::nfNethedland;
  // With exactly three characters after the comma, "1,234" could be a grouped thousand, so it
  // counts as a decimal comma only for "0,123" or when the locale writes a decimal comma. Any
  // other length with no second comma, as in "1,5", is a decimal comma, and "1,234,567" falls
  // through to the later tests.
  std::size_t comma = p.Digits.find(',');
  if (comma != std::string_view::npos && !CommaGrouped(p.Digits)) {
    std::string_view before = p.Digits.substr(0, comma);
    std::string_view after = p.Digits.substr(comma + 1);
    if (!after.empty()) {
      if (Utf8Length(after) == 3) {
        if (before == "0" || decimalSeparator_ == ',') return TNumberFormat::nfNethedland;
      } else if (after.find(',') == std::string_view::npos) {
        return TNumberFormat::nfNethedland;
      }
    }
  }
  // Boolean words are tested before hex text, and both are tested before the currency sign and the
  // prefixes; whatever is left is nfNormal.
  if (IsBooleanText(t)) return TNumberFormat::nfBoolean;
  if (IsHexText(t)) return TNumberFormat::nfHex;
  if (p.Currency) return TNumberFormat::nfDollar;
  if (StartsWith(t, "NumberInt")) return TNumberFormat::nfNumberInt;
  if (StartsWith(t, "NumberLong")) return TNumberFormat::nfNumberLong;
  return TNumberFormat::nfNormal;
}

const std::string& TNumberFormatParser::ConvertNumber(std::string_view value, TNumberFormat format,
                                                      std::string_view style) {
  // quoted_ and result_ are Unwrap's two buffers here; result_ receives the real result only at
  // the end.
  std::string_view t = Unwrap(value, quoted_, result_);
  std::string& out = work_;
  out.clear();
  // Gives the text after the marker with one closing parenthesis dropped, so "NumberInt(42)" gives
  // "42"; without the marker the whole text is kept.
  auto wrapped = [&](std::string_view marker) {
    std::size_t at = t.find(marker);
    std::string_view rest = at == std::string_view::npos ? t : t.substr(at + marker.size());
    if (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
    return rest;
  };
  bool decimal = false;
  switch (format) {
    case TNumberFormat::nfBoolean:
      out = IsTrueText(t) ? "1" : "0";
      break;
    case TNumberFormat::nfHex: {
      std::uint64_t number = 0;
      // Empty text, trailing characters or a value past 64 bits throw. "FF" is written as "255",
      // and 24 bytes hold the 20 digits of the largest value.
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), number, 16);
      if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
        throw Exception("'" + std::string(value) + "' is not a valid integer value");
      }
      char digits[24];
      auto written = std::to_chars(digits, digits + sizeof digits, number);
      out.assign(digits, written.ptr);
      break;
    }
    case TNumberFormat::nfNumberInt:
      out = wrapped("NumberInt(");
      break;
    case TNumberFormat::nfNumberLong:
      out = wrapped("NumberLong(");
      break;
    case TNumberFormat::nfNethedland:
    case TNumberFormat::nfDollar:
    case TNumberFormat::nfNormal:
    case TNumberFormat::nfUndefined: {
      decimal = true;
      // Currency signs are already outside Digits. For nfNethedland points are dropped and the
      // comma becomes the point, so "1.234,5" gives "1234.5"; every other format drops commas, so
      // "(1,234.56)" gives "-1234.56".
      TNumberParts p = Analyze(t);
      if (p.Negative) {
        out.push_back('-');
      } else if (p.LeadSign != 0) {
        out.push_back(p.LeadSign);
      }
      for (char c : p.Digits) {
        if (format == TNumberFormat::nfNethedland) {
          if (c == '.') continue;
          if (c == ',') c = '.';
        } else if (c == ',') {
          continue;
        }
        out.push_back(c);
      }
      break;
    }
  }
  // Only decimal output is localized, and only for style "DB": with a comma separator, "1234.5"
  // becomes "1234,5".
  if (decimal && decimalSeparator_ != '.' && SameTextAscii(style, "DB")) {
    for (char& c : out) {
      if (c == '.') c = decimalSeparator_;
    }
  }
  // If the unwrapped text views result_, it is cut in place, tail first so that the offset from
  // still holds; otherwise it is copied in.
  std::string_view r = Unwrap(out, quoted_, result_);
  const char* base = result_.data();
  if (r.data() >= base && r.data() <= base + result_.size()) {
    std::size_t from = static_cast<std::size_t>(r.data() - base);
    result_.erase(from + r.size());
    result_.erase(0, from);
  } else {
    result_.assign(r.data(), r.size());
  }
  return result_;
}

}  // namespace qb
