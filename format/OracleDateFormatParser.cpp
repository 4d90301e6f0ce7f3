/*
 * Oracle dialect of the date parser. It cuts values with seven fraction digits to six and
 * normalizes value text after conversion. It spells generic format names in Oracle notation, and
 * it wraps masks in TO_DATE, TO_TIMESTAMP or TO_TIMESTAMP_TZ expressions chosen by field type.
 */
#include "format/OracleDateFormatParser.h"

#include "format/DateDialectText.h"

namespace qb {

using namespace datetext;

namespace {
constexpr std::string_view kDateTimeFormat = "YYYY-MM-DD HH24:MI:SS";
constexpr std::string_view kTimeStampFormat = "YYYY-MM-DD HH24:MI:SS.FF6";
}  // namespace

void TOracleDateFormatParser::InitConvertibleFormats() {
  ConvertibleFormats() = {"yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"};
}

void TOracleDateFormatParser::ConvertValue() {
  std::string& v = Value();
  if (Format() == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    // Dropping the last character turns the seven fraction digits of this format into six.
    if (!v.empty()) v.pop_back();
  } else if (Format() == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    // Keeps the text before the point, the first six characters of the fraction and the zone text
    // after the space that follows it.
    const std::string_view fraction = After(v, ".");
    v = std::string(Before(v, ".")) + "." + std::string(fraction.substr(0, 6)) + " " +
        std::string(After(fraction, " "));
  }
}

void TOracleDateFormatParser::FinishValue() {
  LocalAmPmToEnglish();
  LocalMonthsToEnglish();
  UnwrapIsoDate();
}

std::string TOracleDateFormatParser::FormatName(std::string_view genericName) {
  std::string r = ReplaceAll(genericName, "TZR", "TZH:TZM");
  r = ReplaceFractionRuns(r, [](std::size_t n) { return "FF" + std::to_string(n); });
  // TZ and Time are lowered so that the quoting of T below leaves their letters alone, and Upper
  // restores them: "yyyy-mm-ddThh24:mi:ss" ends as YYYY-MM-DD"T"HH24:MI:SS.
  r = ReplaceAll(r, "TZ", "tz");
  r = ReplaceAll(r, "Time", "time");
  if (genericName != kCannotDetectUpper) r = ReplaceAll(r, "T", "\"T\"");
  // A name that was already quoted gets doubled quotes from the line above; this collapses them to
  // one pair.
  r = ReplaceAll(r, "\"\"T\"\"", "\"T\"");
  if (!r.empty() && r.back() == 'Z') r = ReplaceAll(r, "Z", "\"Z\"");
  return Upper(r);
}

std::string TOracleDateFormatParser::FunctionFormat(std::string_view format, TFieldType fieldType) {
  const bool excel = Contains(Upper(format), "EXCEL");
  std::string r = excel ? std::string(format) : IsoFormat(format);
  r = ReplaceAll(r, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  r = ReplaceAll(r, "EXCEL DATE", "YYYY-MM-DD");
  r = ReplaceAll(r, "EXCEL TIME", "HH24:MI:SS");
  const auto toDate = [](const std::string& inner) {
    return "TO_DATE(to_char(" + inner + ",'" + std::string(kDateTimeFormat) + "'),'" + std::string(kDateTimeFormat) +
           "')";
  };
  if (!Contains(r, "TZH:TZM")) {
    // A fraction for a non-timestamp field is read with TO_TIMESTAMP, then passed through to_char
    // and TO_DATE with a seconds mask, which keeps whole seconds only.
    if (Contains(r, "FF") && fieldType != ftTimeStamp) r = toDate("TO_TIMESTAMP(ParamName,'" + r + "')");
  } else if (fieldType != ftTimeStampOffset) {
    r = "TO_TIMESTAMP_TZ(ParamName,'" + r + "')";
    if (fieldType == ftTimeStamp) {
      r = "TO_TIMESTAMP(to_char(" + r + ",'" + std::string(kTimeStampFormat) + "'),'" +
          std::string(kTimeStampFormat) + "')";
    } else {
      r = toDate(r);
    }
  }
  return r;
}

void RegisterOracleDateFormatParser() { TRttiUtil::RegisterClass<TOracleDateFormatParser>(); }

}  // namespace qb
