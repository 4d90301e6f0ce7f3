/*
 * SQLite dialect of the date parser. Every table format except the Excel ones and yyyymm is
 * convertible. A matched value is rebuilt from its parts into year-month-day
 * hour:minute:second.fraction, with month names written as numbers and 12-hour times as 24-hour
 * ones.
 */
#include "format/SqliteDateFormatParser.h"

#include "format/DateDialectText.h"
#include "platform/Utf8.h"

namespace qb {

void TSqliteDateFormatParser::InitConvertibleFormats() {
  for (const TDateFormatEntry& e : DateFormatTable()) {
    if (AsciiLower(e.Name).find("excel") != std::string::npos || e.Name == "yyyymm") continue;
    ConvertibleFormats().push_back(e.Name);
  }
}

void TSqliteDateFormatParser::ConvertValue() {
  if (Format() == kIsoDate) return;
  LocalAmPmToEnglish();
  LocalMonthsToEnglish();
  TDateParts parts;
  // A value that does not match its format is left unchanged.
  if (!MatchParts(Value(), Format(), parts)) return;
  std::string& out = Scratch();
  out.clear();
  if (!parts.Year.empty()) {
    if (!parts.Century.empty()) {
      out.append(parts.Century);
    } else if (parts.YearIsTwoDigit) {
      out += "20";
    }
    out.append(parts.Year);
    if (!parts.Month.empty()) {
      out += '-';
      if (parts.MonthIsName) {
        const int month = Translator().MonthNumber(parts.Month);
        // A month name that the translator cannot number (0) is written as month 1.
        out += std::to_string(month == 0 ? 1 : month);
      } else {
        out.append(parts.Month);
      }
      if (!parts.Day.empty()) {
        out += '-';
        out.append(parts.Day);
      }
    }
  }
  if (!parts.Hour.empty()) {
    std::string hour(parts.Hour);
    const std::string upper = datetext::Upper(Value());
    int h = 0;
    for (char c : hour) h = h * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    // Non-digits count as zero. With PM, an hour below 12 gets 12 added, so "3 PM" gives 15; with
    // AM, 12 becomes 0.
    if (datetext::Contains(upper, "PM") && h < 12) {
      hour = std::to_string(h + 12);
    } else if (datetext::Contains(upper, "AM") && h == 12) {
      hour = std::to_string(0);
    }
    out += ' ';
    out += hour;
    if (!parts.Minute.empty()) {
      out += ':';
      out.append(parts.Minute);
      if (!parts.Second.empty()) {
        out += ':';
        out.append(parts.Second);
        if (!parts.Fraction.empty()) {
          out += '.';
          out.append(parts.Fraction);
        }
      }
    }
  }
  // The swap hands the rebuilt text to Value and leaves the old text in the scratch buffer, which
  // is cleared on the next call.
  Value().swap(out);
}

void TSqliteDateFormatParser::FinishValue() { TrimValue(); }

std::string TSqliteDateFormatParser::FormatName(std::string_view genericName) { return std::string(genericName); }

void RegisterSqliteDateFormatParser() { TRttiUtil::RegisterClass<TSqliteDateFormatParser>(); }

}  // namespace qb
