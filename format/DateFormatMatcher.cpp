/*
 * Detects a column's date format through the destination's current parser and renames it for the
 * parser's dialect.
 */
#include "format/DateFormatMatcher.h"

#include <utility>

#include "platform/Utf8.h"

namespace qb {

TFileDateFormatMatcher::TFileDateFormatMatcher(TParserSource parserSource)
    : parserSource_(std::move(parserSource)) {}

// The source is called on every use, so a parser replaced by the structure is picked up; an empty
// source yields nullptr.
TDateFormatParser* TFileDateFormatMatcher::Parser() { return parserSource_ ? parserSource_() : nullptr; }

std::string TFileDateFormatMatcher::DetectColumn(std::size_t column, const TSampleRows& rows) {
  TDateFormatParser* parser = Parser();
  if (parser == nullptr) return {};
  std::string format = parser->DetectColumnFormat(rows, column);
  std::string upper = AsciiUpper(format);
  // "Cannot Detect" and "Excel" are compared in upper case, but "yyyymm" is compared exactly as
  // detected.
  if (upper == kCannotDetectUpper || upper.find("EXCEL") != std::string::npos || format == "yyyymm") return {};
  return parser->FormatName(format);
}

}  // namespace qb
