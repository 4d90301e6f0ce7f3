#pragma once
#include <string>
#include <string_view>

namespace qb {

// How a numeric value text is spelled.
enum class TNumberFormat {
  nfUndefined,   // no format yet
  nfNethedland,  // decimal comma with "." grouping, or a trailing minus
  nfBoolean,     // true/false, y/n, yes/no, 是/否
  nfHex,         // hexadecimal digits in upper case, at least one letter
  nfDollar,      // "$" or "US$" in front
  nfNumberInt,   // NumberInt(...)
  nfNumberLong,  // NumberLong(...)
  nfNormal,      // anything else: decimal point, "," grouping
};

// "nfUndefined" ... "nfNormal", as written to logs.
std::string_view NumberFormatName(TNumberFormat format);

// Classifies numeric value texts and rewrites them as plain SQL numbers.
// The SQL writer detects the format of a column from its first numeric value
// and converts every value of the column with it.
class TNumberFormatParser {
public:
  // The decimal separator of the user's locale, read now.
  TNumberFormatParser();
  explicit TNumberFormatParser(char decimalSeparator);

  char DecimalSeparator() const { return decimalSeparator_; }

  // The format of one value; never nfUndefined.
  TNumberFormat DetectNumberFormat(std::string_view value) const;

  // The value of the given format as a number text. Style "SQL" writes a
  // decimal point; style "DB" (database parameters) the locale's decimal
  // separator. The returned text stays valid until the next call. Throws
  // qb::Exception when an nfHex value is no 64-bit hexadecimal number.
  const std::string& ConvertNumber(std::string_view value, TNumberFormat format,
                                   std::string_view style = "SQL");

  // The eight Boolean words, trimmed, in any letter case.
  static bool IsBooleanText(std::string_view value);
  // "true", "y", "yes", "是" (trimmed, any letter case).
  static bool IsTrueText(std::string_view value);

private:
  char decimalSeparator_;
  std::string result_;
  std::string quoted_;
  std::string work_;
};

}  // namespace qb
