#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/DateTime.h"

namespace qb {

// A date format name made ready to write dates in: the name is read once into
// its pieces, and every date is then written by walking them.
//
// The vocabulary is that of the detector (DateFormatDetector.h), read without
// regard to letter case: "yyyy", "yy", "mm", "mon", "dd", "dy", "hh24", "hh",
// "mi", "ss", runs of "f", "AM", "TZR"; "nn" is taken for minutes and "am/pm"
// for the designator as well. Every other character stands for itself. An
// "hh" is a 12-hour clock only when the name has a designator; otherwise
// nothing would tell the afternoon from the morning, and it is the 24-hour
// clock. The special names "ISODate", "Excel Date", "Excel DateTime" and
// "Excel Time" write ISODate("...Z") and spreadsheet serial numbers.
class TDatePattern {
public:
  TDatePattern() = default;
  explicit TDatePattern(std::string_view format);

  // False for a name without a single token (nothing but literal text).
  bool HasFields() const;

  // Appends the date as the format writes it: numbers with leading zeros to
  // the width of their token, months and day names as English
  // abbreviations ("Jan", "Mon"), the designator as "AM" or "PM", a fraction
  // of n digits as the first n digits of the fraction (the digits given, as
  // a value held them, or else the milliseconds; zeros beyond), the zone as
  // +hh:mm ("+00:00" for a date read without one).
  void Append(std::string& out, const TDateTime& value, std::string_view fraction = {}) const;
  // The most digits a fraction of the format has.
  int FractionDigits() const;

  // The number format code of a spreadsheet cell that shows a date this way:
  // yyyy yy mm mmm dd ddd hh mm ss .000 AM/PM, separators as they are and
  // other literal characters escaped with a backslash. Spreadsheets keep no
  // zone: a zone token is left out. A fraction shows at most three digits
  // and always after ".", the only separator spreadsheets take before it.
  std::string SpreadsheetFormat() const;

private:
  enum class TToken : std::uint8_t {
    Literal,
    Year4,
    Year2,
    Month,
    MonthName,
    Day,
    DayName,
    Hour24,
    Hour12,
    Minute,
    Second,
    Fraction,
    AmPm,
    Zone,
  };
  enum class TSpecial : std::uint8_t { None, IsoDate, ExcelDate, ExcelDateTime, ExcelTime };
  struct TPiece {
    TToken Token;
    std::uint8_t Width = 0;  // digits of a fraction
    char Text = 0;           // the byte of a literal
  };

  std::vector<TPiece> pieces_;
  TSpecial special_ = TSpecial::None;
};

}  // namespace qb
