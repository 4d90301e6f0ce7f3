/*
 * The SQL Server dialect of the date format parser. InitConvertibleFormats lists the format names
 * this dialect rewrites. ConvertValue picks a branch by an exact compare of Format() and rebuilds
 * Value() into a year-first or month-first order, sometimes only when the value has the expected
 * length. FinishValue then runs the shared clean-up steps in a fixed order. FormatName rewrites
 * generic format names for this dialect.
 */
#include "format/MsSqlDateFormatParser.h"

#include "format/DateDialectText.h"

namespace qb {

using namespace datetext;

namespace {

// Each name here is compared exactly against Format() in ConvertValue, so a spelling change in
// either place makes the branch unreachable.
constexpr const char* kFormats[] = {
    "dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yyyy", "dd.mm.yyyy.", "yy.mm.dd", "yy/mm/dd", "dd/mm/yy", "dd.mm.yy",
    "dd-mm-yy", "mm/dd/yy", "mm-dd-yy", "mm.dd.yyyy hh24.mi.ss", "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss",
    "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss", "yyyy mm dd hh24:mi:ss", "dd.mm.yyyy. hh24:mi:ss",
    "dd/mm/yyyy hh24.mi", "dd-mm-yy hh24:mi", "yyyymmddhh24miss", "yyyymm", "yyyy-mm", "yyyy:mm:dd",
    "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR", "yyyy-mm-dd-hh24.mi.ss.ffffff", "yyyy/mm/dd AM hh:mi:ss",
    "dd/mm/yyyy hh:mi:ss AM", "mm/dd/yy hh:mi AM", "mm/dd/yy hh:mi:ss AM", "mm/dd/yy hh24:mi:ss", "dd mon yy",
    "dd-mon-yy", "dd mon yyyy", "dd mon yyyy hh24:mi:ss:fff", "dy, dd mon yyyy", "dy, dd mon yyyy hh24:mi:ss TZR",
    "dy mon dd yyyy hh24:mi:ss GMTTZR", "dy mon dd hh24:mi:ss TZR yyyy", "dd/mon/yyyy:hh24:mi:ss TZR",
    "yyyy-mm-dd hh24:mi:ss UTC"};

std::string Join3(std::string_view a, std::string_view b, std::string_view c, std::string_view sep) {
  std::string out(a);
  out += sep;
  out += b;
  out += sep;
  out += c;
  return out;
}

// The text after the n-th space (1-based), empty when there are fewer.
std::string_view AfterSpace(std::string_view v, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = v.find(' ', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  return v.substr(at);
}

}  // namespace

void TMsSqlDateFormatParser::InitConvertibleFormats() {
  for (const char* f : kFormats) ConvertibleFormats().push_back(f);
}

void TMsSqlDateFormatParser::ConvertValue() {
  const std::string& f = Format();
  const std::string_view v = Value();
  const std::size_t n = v.size();
  // Split once, for the branches that take the value apart at spaces.
  const std::vector<std::string_view> spaces = Split(v, ' ');
  std::string r;
  // Stays true only if a branch matched; for any other format the value is left as it is.
  bool changed = true;
  if (f == "dd/mm/yyyy" || f == "dd.mm.yyyy" || (f == "dd-mm-yyyy" && n == 10)) {
    // Sub takes 1-based inclusive positions: "31/01/2024" gives "2024-01-31". For dashes, only a
    // 10-character value is taken.
    r = Join3(Sub(v, 7, 10), Sub(v, 4, 5), Sub(v, 1, 2), "-");
  } else if (f == "dd.mm.yyyy.") {
    r = DmyToYmd(v, '.');
  } else if (f == "yy.mm.dd" || (f == "yy/mm/dd" && n == 8)) {
    // "24.01.31" gives "01-31-2024": month, day, then "20" plus the two-digit year.
    r = std::string(Sub(v, 4, 5)) + "-" + std::string(Sub(v, 7, 8)) + "-20" + std::string(Sub(v, 1, 2));
  } else if (f == "dd/mm/yy" || f == "dd.mm.yy" || (f == "dd-mm-yy" && n == 8)) {
    // "31/01/24" gives "01-31-2024".
    r = std::string(Sub(v, 4, 5)) + "-" + std::string(Sub(v, 1, 2)) + "-20" + std::string(Sub(v, 7, 8));
  } else if (f == "mm/dd/yy" || (f == "mm-dd-yy" && n == 8)) {
    // "01/31/24" gives "01-31-2024".
    r = std::string(Sub(v, 1, 2)) + "-" + std::string(Sub(v, 4, 5)) + "-20" + std::string(Sub(v, 7, 8));
  } else if (f == "mm.dd.yyyy hh24.mi.ss") {
    // "01.31.2024 13.45.00" gives "01/31/2024 13:45:00".
    r = ReplaceAll(DatePart(v), ".", "/") + " " + ReplaceAll(RestPart(v), ".", ":");
  } else if (f == "dd.mm.yyyy hh24:mi:ss" || f == "dd.mm.yyyy. hh24:mi:ss") {
    r = DmyToYmd(DatePart(v), '.') + " " + std::string(RestPart(v));
  } else if (f == "dd/mm/yyyy hh24.mi") {
    r = DmyToYmd(DatePart(v), '/') + " " + ReplaceFirst(RestPart(v), ".", ":");
  } else if (f == "dd-mm-yy hh24:mi") {
    r = "20" + DmyToYmd(DatePart(v), '-') + " " + std::string(RestPart(v));
  } else if (f == "yyyy_mm_dd_hh24:mi:ss") {
    r = ReplaceInTurn(v, '_', "-- ");
  } else if (f == "yyyy_mm_dd hh24:mi:ss") {
    r = ReplaceInTurn(v, '_', "--");
  } else if (f == "yyyy mm dd hh24:mi:ss") {
    r = ReplaceInTurn(v, ' ', "--");
  } else if (f == "yyyy_mm_dd hh24_mi_ss") {
    r = ReplaceInTurn(v, '_', "--::");
  } else if (f == "yyyymmddhh24miss") {
    // "20240131134500" gives "2024-01-31 13:45:00".
    r = Join3(Sub(v, 1, 4), Sub(v, 5, 6), Sub(v, 7, 8), "-") + " " +
        Join3(Sub(v, 9, 10), Sub(v, 11, 12), Sub(v, 13, 14), ":");
  } else if (f == "yyyymm") {
    // "202401" gives "2024-01-01", the first day of the month.
    r = std::string(Sub(v, 1, 4)) + "-" + std::string(Sub(v, 5, 6)) + "-01";
  } else if (f == "yyyy-mm") {
    r = std::string(v) + "-01";
  } else if (f == "yyyy:mm:dd") {
    r = ReplaceAll(v, ":", "-");
  } else if (f == "yyyy:mm:dd hh24:mi:ss" || f == "yyyy:mm:dd hh24:mi:ssTZR") {
    r = ReplaceAll(DatePart(v), ":", "-") + " " + std::string(RestPart(v));
  } else if (f == "yyyy-mm-dd-hh24.mi.ss.ffffff" && n > 20) {
    // "2024-01-31-13.45.00.123456" gives "2024-01-31 13:45:00.123456". The length guard keeps the
    // fixed positions inside the value.
    r = std::string(Sub(v, 1, 10)) + " " + ReplaceAll(Sub(v, 12, 19), ".", ":") + std::string(SubFrom(v, 20));
  } else if (f == "yyyy/mm/dd AM hh:mi:ss" && n >= 21) {
    // The designator is the second word: "2024/01/31 PM 01:45:00" has "PM", which is replaced by a
    // space and then appended after one.
    const std::string designator(Piece(spaces, 1));
    r = designator.empty() ? std::string(v) : ReplaceAll(v, designator, " ");
    r += " " + designator;
  } else if (f == "dd/mm/yyyy hh:mi:ss AM") {
    r = DmyToYmd(DatePart(v), '/') + " " + std::string(RestPart(v));
  } else if (f == "mm/dd/yy hh:mi AM" || f == "mm/dd/yy hh:mi:ss AM" || f == "mm/dd/yy hh24:mi:ss") {
    // mm/dd/yy read as year, month, day: "20" yy-mm-dd.
    const auto p = Split(DatePart(v), '/');
    // "01/31/24 01:45 PM" gives "2024-01-31 01:45 PM".
    r = "20" + std::string(Piece(p, 2)) + "-" + std::string(Piece(p, 0)) + "-" + std::string(Piece(p, 1)) + " " +
        std::string(RestPart(v));
  } else if (f == "dd mon yy") {
    // "31 Jan 24" gives "2024-Jan-31"; FinishValue later turns the month name into a number.
    r = "20" + std::string(Piece(spaces, 2)) + "-" + std::string(Piece(spaces, 1)) + "-" + std::string(Piece(spaces, 0));
  } else if (f == "dd-mon-yy") {
    const auto p = Split(v, '-');
    r = "20" + std::string(Piece(p, 2)) + "-" + std::string(Piece(p, 1)) + "-" + std::string(Piece(p, 0));
  } else if (f == "dd mon yyyy") {
    // "31 Jan 2024" gives "2024-Jan-31".
    r = Join3(Piece(spaces, 2), Piece(spaces, 1), Piece(spaces, 0), "-");
  } else if (f == "dd mon yyyy hh24:mi:ss:fff") {
    // "31 Jan 2024 13:45:00:123" gives "2024-Jan-31 13:45:00:123".
    r = Join3(Piece(spaces, 2), Piece(spaces, 1), Piece(spaces, 0), "-") + " " + std::string(AfterSpace(v, 3));
  } else if (f == "dy, dd mon yyyy" || f == "dy, dd mon yyyy hh24:mi:ss TZR") {
    // "Wed, 31 Jan 2024 13:45:00 +0100" -> "Wed, 2024-Jan-31 13:45:00 +0100"; the
    // day-name cut of FinishValue then keeps what follows the ",".
    const std::string_view dy = Before(v, ",");
    const auto p = Split(Trim(After(v, ",")), ' ');
    r = std::string(dy) + ", " + Join3(Piece(p, 2), Piece(p, 1), Piece(p, 0), "-");
    const std::string_view rest = AfterSpace(Trim(After(v, ",")), 3);
    if (!rest.empty()) r += " " + std::string(rest);
  } else if (f == "dy mon dd yyyy hh24:mi:ss GMTTZR") {
    // "Wed Jan 31 2024 13:45:00 GMT+0100" gives "Wed 2024-Jan-31 13:45:00 +0100".
    r = std::string(Piece(spaces, 0)) + " " + Join3(Piece(spaces, 3), Piece(spaces, 1), Piece(spaces, 2), "-") + " " +
        ReplaceFirst(AfterSpace(v, 4), "GMT", "");
  } else if (f == "dy mon dd hh24:mi:ss TZR yyyy") {
    // "Wed Jan 31 13:45:00 +0100 2024" -> "Wed 2024-Jan-31 13:45:00 +0100"
    r = std::string(Piece(spaces, 0)) + " " + Join3(Piece(spaces, 5), Piece(spaces, 1), Piece(spaces, 2), "-") + " " +
        std::string(Piece(spaces, 3)) + " " + std::string(Piece(spaces, 4));
  } else if (f == "dd/mon/yyyy:hh24:mi:ss TZR") {
    // Only the first colon, the one between year and hour, becomes a space: "31/Jan/2024:13:45:00
    // +0100" gives "31/Jan/2024 13:45:00 +0100".
    r = ReplaceFirst(v, ":", " ");
  } else if (f == "yyyy-mm-dd hh24:mi:ss UTC") {
    // Removes the suffix but keeps the space before it.
    r = ReplaceFirst(v, "UTC", "");
  } else {
    changed = false;
  }
  if (changed) Value() = std::move(r);
}

void TMsSqlDateFormatParser::FinishValue() {
  // These steps run on Value() in this order; local month names are made English before month
  // names are turned into numbers.
  LocalMonthsToEnglish();
  MonthNamesToNumbers();
  LocalAmPmToEnglish();
  UnwrapIsoDate();
  CutZone();
  CutDayName();
}

std::string TMsSqlDateFormatParser::FormatName(std::string_view genericName) {
  // "hh24" is shortened first, then every 'f' becomes 'n': "hh24:mi:ss.fff" gives "hh:mi:ss.nnn".
  return ReplaceAll(ReplaceAll(genericName, "hh24", "hh"), "f", "n");
}

void RegisterMsSqlDateFormatParser() { TRttiUtil::RegisterClass<TMsSqlDateFormatParser>(); }

}  // namespace qb
