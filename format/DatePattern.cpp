/*
 * Reads a date format name once into a list of pieces (or one special kind), and later writes
 * dates or a spreadsheet number format code by walking that list. The constructor is the only
 * writer of pieces_ and special_, so a pattern is fixed once built. Append and SpreadsheetFormat
 * both check special_ first; a special name returns a fixed form and leaves pieces_ empty.
 * Matching is case-insensitive, and at each position the first token in kWords that fits wins.
 * Whatever matches no token becomes a literal piece of one byte.
 */
#include "format/DatePattern.h"

#include <charconv>
#include <cmath>

namespace qb {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text at position at starts with word (lower case), in any letter case.
bool At(std::string_view text, std::size_t at, std::string_view word) {
  // Checks the bounds before comparing, so a word running past the end of text is simply no match.
  // Only the text is lowered, so word must already be lower case.
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(text[at + i]) != word[i]) return false;
  return true;
}

// Equal length plus a prefix match makes a whole-text comparison; "ISODate" and "EXCEL TIME" both
// match their lower-case names.
bool SameWord(std::string_view a, std::string_view b) { return a.size() == b.size() && At(a, 0, b); }

// Zeros go after the sign and up to width, and nothing is cut: -5 with width 2 gives "-05", and
// 12345 with width 4 stays "12345".
void AppendNumber(std::string& out, int value, int width) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
  const int n = static_cast<int>(result.ptr - digits);
  if (value < 0) out += '-';
  for (int i = n; i < width; ++i) out += '0';
  out.append(digits, result.ptr);
}

void AppendSerial(std::string& out, double serial) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, serial);
  out.append(digits, result.ptr);
}

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Characters a spreadsheet number format shows as they are.
bool IsPlainSeparator(char c) { return c == '-' || c == '/' || c == ':' || c == '.' || c == ' ' || c == ','; }

}  // namespace

TDatePattern::TDatePattern(std::string_view format) {
  if (SameWord(format, "isodate")) {
    special_ = TSpecial::IsoDate;
    return;
  }
  if (SameWord(format, "excel date")) {
    special_ = TSpecial::ExcelDate;
    return;
  }
  if (SameWord(format, "excel datetime")) {
    special_ = TSpecial::ExcelDateTime;
    return;
  }
  if (SameWord(format, "excel time")) {
    special_ = TSpecial::ExcelTime;
    return;
  }
  // Records whether any AM/PM token appears; the Hour12 conversion after the loop depends on it.
  bool designator = false;
  std::size_t i = 0;
  while (i < format.size()) {
    // Longest tokens first: "yyyy" before "yy", "hh24" before "hh", "mon"
    // before "mm", "am/pm" before "am".
    struct TWord {
      std::string_view Text;
      TToken Token;
    };
    static constexpr TWord kWords[] = {
        {"yyyy", TToken::Year4}, {"hh24", TToken::Hour24}, {"am/pm", TToken::AmPm}, {"tzr", TToken::Zone},
        {"mon", TToken::MonthName}, {"yy", TToken::Year2}, {"mm", TToken::Month}, {"dd", TToken::Day},
        {"dy", TToken::DayName}, {"hh", TToken::Hour12}, {"mi", TToken::Minute}, {"nn", TToken::Minute},
        {"ss", TToken::Second}, {"am", TToken::AmPm},
    };
    bool found = false;
    for (const TWord& word : kWords) {
      if (!At(format, i, word.Text)) continue;
      pieces_.push_back({word.Token});
      designator |= word.Token == TToken::AmPm;
      i += word.Text.size();
      found = true;
      break;
    }
    if (found) continue;
    // A run of f's of any length becomes one Fraction piece, its width capped at 9: "ffffff" gives
    // width 6, and twelve f's give 9.
    if (Lower(format[i]) == 'f') {
      std::size_t n = 0;
      while (i + n < format.size() && Lower(format[i + n]) == 'f') ++n;
      pieces_.push_back({TToken::Fraction, static_cast<std::uint8_t>(n > 9 ? 9 : n)});
      i += n;
      continue;
    }
    // Each unmatched byte is its own literal, so a multi-byte UTF-8 character becomes several
    // pieces.
    pieces_.push_back({TToken::Literal, 0, format[i]});
    ++i;
  }
  // This can only run after the whole name is read, because the designator may follow the hour, as
  // in "hh:mi AM"; without one, "hh" writes 0..23.
  if (!designator)
    for (TPiece& piece : pieces_)
      if (piece.Token == TToken::Hour12) piece.Token = TToken::Hour24;
}

bool TDatePattern::HasFields() const {
  // A special name always counts as having fields, although its pieces_ is empty.
  if (special_ != TSpecial::None) return true;
  for (const TPiece& piece : pieces_)
    if (piece.Token != TToken::Literal) return true;
  return false;
}

int TDatePattern::FractionDigits() const {
  int digits = 0;
  for (const TPiece& piece : pieces_)
    if (piece.Token == TToken::Fraction && piece.Width > digits) digits = piece.Width;
  return digits;
}

void TDatePattern::Append(std::string& out, const TDateTime& value, std::string_view fraction) const {
  switch (special_) {
    case TSpecial::None:
      break;
    case TSpecial::IsoDate:
      out += "ISODate(\"";
      AppendNumber(out, value.Year, 4);
      out += '-';
      AppendNumber(out, value.Month, 2);
      out += '-';
      AppendNumber(out, value.Day, 2);
      out += 'T';
      AppendNumber(out, value.Hour, 2);
      out += ':';
      AppendNumber(out, value.Minute, 2);
      out += ':';
      AppendNumber(out, value.Second, 2);
      out += '.';
      AppendNumber(out, value.Millisecond, 3);
      out += "Z\")";
      return;
    case TSpecial::ExcelDate:
      // Only the date is passed, so the time fields keep their default of zero and the serial is a
      // whole number of days, e.g. 2024-01-31 gives 45322.
      AppendSerial(out, std::floor(DateTimeToSerial(TDateTime{value.Year, value.Month, value.Day})));
      return;
    case TSpecial::ExcelDateTime:
      AppendSerial(out, DateTimeToSerial(value));
      return;
    case TSpecial::ExcelTime: {
      // Moving the date to the serial epoch makes the day count 0, so the serial is just the
      // fraction of the day: 18:00 gives 0.75.
      TDateTime time = value;
      time.Year = 1899;
      time.Month = 12;
      time.Day = 30;
      AppendSerial(out, DateTimeToSerial(time));
      return;
    }
  }
  for (const TPiece& piece : pieces_) {
    switch (piece.Token) {
      case TToken::Literal:
        out += piece.Text;
        break;
      case TToken::Year4:
        AppendNumber(out, value.Year, 4);
        break;
      case TToken::Year2:
        // 2024 gives "24"; years below 10 are padded, e.g. 2005 gives "05".
        AppendNumber(out, value.Year % 100, 2);
        break;
      case TToken::Month:
        AppendNumber(out, value.Month, 2);
        break;
      case TToken::MonthName:
        out += value.Month >= 1 && value.Month <= 12 ? kMonths[value.Month - 1] : std::string_view("???");
        break;
      case TToken::Day:
        AppendNumber(out, value.Day, 2);
        break;
      case TToken::DayName:
        out += kDays[DayOfWeek(value)];
        break;
      case TToken::Hour24:
        AppendNumber(out, value.Hour, 2);
        break;
      case TToken::Hour12:
        // Hours 0 and 12 show as 12, and 13 shows as 01.
        AppendNumber(out, value.Hour % 12 == 0 ? 12 : value.Hour % 12, 2);
        break;
      case TToken::Minute:
        AppendNumber(out, value.Minute, 2);
        break;
      case TToken::Second:
        AppendNumber(out, value.Second, 2);
        break;
      case TToken::Fraction: {
        // The milliseconds as three digits (45 gives "045"). A non-empty fraction argument is used
        // instead. A width beyond the digits is filled with zeros: "ff" on 45 ms writes "04", and
        // "ffff" writes "0450".
        const char milliseconds[3] = {static_cast<char>('0' + value.Millisecond / 100),
                                      static_cast<char>('0' + value.Millisecond / 10 % 10),
                                      static_cast<char>('0' + value.Millisecond % 10)};
        const std::string_view digits = fraction.empty() ? std::string_view(milliseconds, 3) : fraction;
        for (std::size_t k = 0; k < piece.Width; ++k) out += k < digits.size() ? digits[k] : '0';
        break;
      }
      case TToken::AmPm:
        // Hours 0..11 are AM and 12..23 are PM, matching the Hour12 mapping above.
        out += value.Hour < 12 ? "AM" : "PM";
        break;
      case TToken::Zone: {
        // A value without a zone writes "+00:00". An offset of -330 minutes gives "-05:30": the
        // sign is written once and the hours and minutes come from the absolute value.
        const int zone = value.HasZone ? value.ZoneMinutes : 0;
        out += zone < 0 ? '-' : '+';
        AppendNumber(out, (zone < 0 ? -zone : zone) / 60, 2);
        out += ':';
        AppendNumber(out, (zone < 0 ? -zone : zone) % 60, 2);
        break;
      }
    }
  }
}

std::string TDatePattern::SpreadsheetFormat() const {
  switch (special_) {
    case TSpecial::None:
      break;
    case TSpecial::IsoDate:
      return "yyyy-mm-dd\\Thh:mm:ss.000";
    case TSpecial::ExcelDate:
      return "yyyy-mm-dd";
    case TSpecial::ExcelDateTime:
      return "yyyy-mm-dd hh:mm:ss";
    case TSpecial::ExcelTime:
      return "hh:mm:ss";
  }
  std::string code;
  bool quoted = false;  // inside "..." around the bytes of a non-ASCII literal
  for (const TPiece& piece : pieces_) {
    // Bytes of 0x80 and above are wrapped in double quotes. A quote opens when such a byte follows
    // anything else and closes before the next piece that is not one, so a run of UTF-8 bytes sits
    // inside one quoted run.
    const bool high = piece.Token == TToken::Literal && static_cast<unsigned char>(piece.Text) >= 0x80;
    if (quoted != high) {
      code += '"';
      quoted = high;
    }
    switch (piece.Token) {
      case TToken::Literal:
        // Any other ASCII literal is escaped, e.g. the 'T' of "yyyy-mm-ddThh24" becomes "\T".
        if (!high && !IsPlainSeparator(piece.Text)) code += '\\';
        code += piece.Text;
        break;
      case TToken::Year4:
        code += "yyyy";
        break;
      case TToken::Year2:
        code += "yy";
        break;
      case TToken::Month:
        code += "mm";
        break;
      case TToken::MonthName:
        code += "mmm";
        break;
      case TToken::Day:
        code += "dd";
        break;
      case TToken::DayName:
        code += "ddd";
        break;
      case TToken::Hour24:
      case TToken::Hour12:
        code += "hh";
        break;
      case TToken::Minute:
        code += "mm";
        break;
      case TToken::Second:
        code += "ss";
        break;
      case TToken::Fraction:
        // Only "." takes a fraction of a second: another separator before
        // it (":fff") gives way.
        if (!code.empty() && code.back() != '.' && IsPlainSeparator(code.back()) && code.back() != ' ')
          code.back() = '.';
        else if (code.empty() || code.back() != '.')
          code += '.';
        // Traced: "ss:fff" gives "ss" then ':' turned into '.', then "000", so "ss.000"; "ss fff"
        // keeps the space and adds '.', giving "ss .000"; "ss.ffffff" adds no second dot and gives
        // "ss.000".
        code.append(piece.Width < 3 ? piece.Width : 3, '0');
        break;
      case TToken::AmPm:
        code += "AM/PM";
        break;
      // Writes nothing, so a zone after a space leaves a trailing space, which the loop below
      // removes.
      case TToken::Zone:
        break;
    }
  }
  // A quoted run still open at the end is closed here. Trailing spaces inside a closed quote are
  // then protected by the final '"'.
  if (quoted) code += '"';
  while (!code.empty() && code.back() == ' ') code.pop_back();
  // A pattern that produced no code, such as one holding only a zone, falls back to a full date
  // and time.
  return code.empty() ? "yyyy-mm-dd hh:mm:ss" : code;
}

}  // namespace qb
