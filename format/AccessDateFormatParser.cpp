/*
 * Rewrites date text in a known source format into forms the later steps can read.
 * InitConvertibleFormats lists the accepted formats, ConvertValue rewrites Value() according to
 * Format(), and FinishValue then normalizes the value. fractionCut_ links the two calls: a case
 * that already cut the fraction makes FinishValue skip CutFraction.
 */
#include "format/AccessDateFormatParser.h"

#include "format/DateDialectText.h"

namespace qb {

using namespace datetext;

namespace {

// Formats both Access and dBase convert, then those of Access alone.
constexpr const char* kCommonFormats[] = {
    "yyyy.mm.dd", "dd.mm.yyyy", "yyyymmdd", "yyyymm", "yymmdd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy", "yy.mm.dd",
    "yy/mm/dd", "dd mon yy", "mon dd, yy", "yyyy-mm-ddThh24:mi:ss.fff", "mm.dd.yyyy hh24.mi.ss",
    "dd.mm.yyyy hh24:mi:ss", "dd.mm.yyyy. hh24:mi:ss", "yyyymmdd hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss",
    "yyyy-mm-dd-hh24.mi.ss.ffffff", "yyyy-mm-dd hh24.mi.ss.ff", "yyyy.mm.dd hh24:mi:ss.fff", "yyyymmddhh24miss",
    "dd.mm.yyyy.", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR",
    "dy mon dd hh24:mi:ss TZR yyyy"};
// Added only when AccessOnlyFormats() holds.
constexpr const char* kAccessOnlyFormats[] = {"yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss",
                                              "dd/mon/yyyy:hh24:mi:ss TZR", "yyyy-mm-dd hh24:mi:ss UTC"};

std::string Join3(std::string_view a, std::string_view b, std::string_view c, std::string_view sep) {
  std::string out(a);
  out += sep;
  out += b;
  out += sep;
  out += c;
  return out;
}

}  // namespace

void TAccessDateFormatParser::InitConvertibleFormats() {
  // The common formats come first, then the Access-only ones.
  for (const char* f : kCommonFormats) ConvertibleFormats().push_back(f);
  if (AccessOnlyFormats())
    for (const char* f : kAccessOnlyFormats) ConvertibleFormats().push_back(f);
}

void TAccessDateFormatParser::ConvertValue() {
  const std::string& f = Format();
  const std::string_view v = Value();
  const std::size_t n = v.size();
  std::string r;
  bool changed = true;
  // A case whose length guard fails falls through to the else branch and leaves the value
  // unchanged.
  if (f == "yyyy.mm.dd" || f == "dd.mm.yyyy") {
    r = ReplaceAll(v, ".", "-");
  } else if (f == "yyyymmdd" && n == 8) {
    // For example, "20240131" becomes "2024-01-31".
    r = Join3(Sub(v, 1, 4), Sub(v, 5, 6), Sub(v, 7, 8), "-");
  } else if (f == "yyyymm") {
    r = std::string(Sub(v, 1, 4)) + "-" + std::string(Sub(v, 5, 6)) + "-01";
  } else if (f == "yymmdd" && n == 6) {
    r = Join3(Sub(v, 1, 2), Sub(v, 3, 4), Sub(v, 5, 6), "-");
  } else if ((f == "dd/mm/yy" || f == "dd.mm.yy" || f == "dd-mm-yy") && n == 8) {
    // Year, month and day are picked by position: "31/01/24" becomes "24-01-31".
    r = Join3(Sub(v, 7, 8), Sub(v, 4, 5), Sub(v, 1, 2), "-");
  } else if (f == "yy.mm.dd" && n == 8) {
    r = ReplaceAll(v, ".", "-");
  } else if (f == "yy/mm/dd" && n == 8) {
    r = ReplaceAll(v, "/", "-");
  } else if (f == "dd mon yy" && n >= 9) {
    // For example, "31 Jan 24" becomes "24 Jan 31": the last two characters, then the middle word,
    // then the first.
    r = std::string(SubFrom(v, n - 1)) + " " + std::string(Trim(Before(After(v, " "), " "))) + " " +
        std::string(Trim(Before(v, " ")));
  } else if (f == "mon dd, yy" && n >= 9) {
    r = std::string(Trim(After(v, ","))) + " " + std::string(Trim(Before(v, " "))) + " " +
        std::string(Trim(Before(After(v, " "), ",")));
  } else if (f == "yyyy-mm-ddThh24:mi:ss.fff") {
    r = ReplaceAll(v, "T", " ");
  } else if (f == "mm.dd.yyyy hh24.mi.ss") {
    r = ReplaceAll(DatePart(v), ".", "/") + " " + ReplaceAll(RestPart(v), ".", ":");
  } else if (f == "dd.mm.yyyy hh24:mi:ss" || f == "dd.mm.yyyy. hh24:mi:ss") {
    r = DmyToYmd(DatePart(v), '.') + " " + std::string(RestPart(v));
  } else if (f == "yyyymmdd hh24:mi:ss") {
    const std::string_view d = DatePart(v);
    r = Join3(Sub(d, 1, 4), Sub(d, 5, 6), Sub(d, 7, 8), "-") + " " + std::string(RestPart(v));
  } else if (f == "yyyy_mm_dd_hh24:mi:ss") {
    // The three underscores take '-', '-' and ' ' in turn, which puts a space between the date and
    // the time.
    r = ReplaceInTurn(v, '_', "-- ");
  } else if (f == "yyyy_mm_dd hh24:mi:ss") {
    r = ReplaceInTurn(v, '_', "--");
  } else if (f == "yyyy_mm_dd hh24_mi_ss") {
    r = ReplaceInTurn(v, '_', "--::");
  } else if (f == "yyyy-mm-dd-hh24.mi.ss.ffffff" && n >= 19) {
    r = std::string(Sub(v, 1, 10)) + " " + std::string(SubFrom(v, 12));
  } else if (f == "yyyy-mm-dd hh24.mi.ss.ff" && n >= 22) {
    // Keeps only the first 19 characters, which drops the fraction here, so FinishValue must not
    // cut it again.
    r = std::string(Sub(v, 1, 19));
    fractionCut_ = true;
  } else if (f == "yyyy.mm.dd hh24:mi:ss.fff" && n >= 22) {
    r = ReplaceAll(Sub(v, 1, 19), ".", "-");
    fractionCut_ = true;
  } else if (f == "yyyymmddhh24miss") {
    r = Join3(Sub(v, 1, 4), Sub(v, 5, 6), Sub(v, 7, 8), "-") + " " +
        Join3(Sub(v, 9, 10), Sub(v, 11, 12), Sub(v, 13, 14), ":");
  } else if (f == "dd.mm.yyyy.") {
    r = DmyToYmd(v, '.');
  } else if (f == "yyyy:mm:dd") {
    r = ReplaceAll(v, ":", "-");
  } else if (f == "yyyy:mm:dd hh24:mi:ss" || f == "yyyy:mm:dd hh24:mi:ssTZR") {
    r = ReplaceAll(DatePart(v), ":", "-") + " " + std::string(RestPart(v));
  } else if (f == "dy mon dd hh24:mi:ss TZR yyyy") {
    // "Wed Jan 31 13:45:00 +0100 2024" -> "Wed Jan 31 2024 13:45:00 +0100"
    const std::string_view year = n >= 4 ? v.substr(n - 4) : v;
    const std::string_view head = n >= 5 ? v.substr(0, n - 5) : std::string_view();
    const std::string_view zone = head.size() >= 5 ? head.substr(head.size() - 5) : head;
    std::string_view text = head.substr(0, head.size() - zone.size());
    if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::string_view time = text.size() >= 8 ? text.substr(text.size() - 8) : text;
    r = std::string(text.substr(0, text.size() - time.size())) + " ";
    r = std::string(TrimRight(r)) + " " + std::string(year) + " " + std::string(time) + " " + std::string(zone);
  } else if (f == "dd/mon/yyyy:hh24:mi:ss TZR") {
    r = std::string(Before(v, ":")) + " " + std::string(After(v, ":"));
  } else if (f == "yyyy-mm-dd hh24:mi:ss UTC") {
    r = std::string(Before(v, " UTC"));
  } else {
    changed = false;
  }
  if (changed) Value() = std::move(r);
}

void TAccessDateFormatParser::FinishValue() {
  LocalMonthsToEnglish();
  LocalAmPmToEnglish();
  UnwrapIsoDate();
  CutZone();
  CutZ();
  if (!fractionCut_) CutFraction();
  // Reset for the next value, which starts without a fraction already cut.
  fractionCut_ = false;
  TToSpace();
  CutDayName();
}

std::string TAccessDateFormatParser::FormatName(std::string_view genericName) {
  // For example, "yyyy-mm-ddThh24:mi:ss.fff" becomes "yyyy-mm-ddThh:mi:ss.nnn".
  return ReplaceAll(ReplaceAll(genericName, "hh24", "hh"), "f", "n");
}

void RegisterAccessDateFormatParser() { TRttiUtil::RegisterClass<TAccessDateFormatParser>(); }

}  // namespace qb
