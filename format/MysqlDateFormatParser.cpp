/*
 * The MySQL dialect of the date format parser. It rewrites every table format whose name holds
 * "TZR", plus four more. ConvertValue and FinishValue share the zoneCut_ flag: when ConvertValue
 * has already cut the zone, FinishValue skips CutZone and clears the flag for the next value.
 * FormatName and FunctionFormat turn generic names into MySQL % specifiers.
 */
#include "format/MysqlDateFormatParser.h"

#include "format/DateDialectText.h"

namespace qb {

using namespace datetext;

void TMysqlDateFormatParser::InitConvertibleFormats() {
  for (const TDateFormatEntry& e : DateFormatTable())
    if (Contains(Upper(e.Name), "TZR")) ConvertibleFormats().push_back(e.Name);
  for (const char* name :
       {"yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy/mm/dd AM hh:mi:ss", "yyyy-mm-dd AM hh:mi:ss", "dy, dd mon yyyy"})
    ConvertibleFormats().push_back(name);
}

void TMysqlDateFormatParser::ConvertValue() {
  std::string& v = Value();
  const std::string& f = Format();
  if (f == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    // Drops the last character, turning seven fraction digits into six.
    if (!v.empty()) v.pop_back();
  } else if (f == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    CutZone();
    TrimValue();
    if (!v.empty()) v.pop_back();
    // Set after this cut so that FinishValue does not cut the zone a second time.
    zoneCut_ = true;
  } else if (f == "yyyy/mm/dd AM hh:mi:ss" || f == "yyyy-mm-dd AM hh:mi:ss") {
    // "2024-01-31 PM 01:45:00" has "PM" before the time; it is removed and appended, giving
    // "2024-01-31 01:45:00 PM".
    const std::string designator(Before(RestPart(v), " "));
    std::string out = ReplaceFirst(v, " " + designator, "");
    out += " " + designator;
    v = out;
  } else if (f == "dy mon dd hh24:mi:ss TZR yyyy") {
    // "Wed Jan 31 13:45:00 +0100 2024": year "2024", zone "+0100", before "Wed Jan 31 13:45:00 ",
    // giving "Wed Jan 31 13:45:00 2024 +0100".
    const std::string_view year = v.size() >= 4 ? std::string_view(v).substr(v.size() - 4) : std::string_view(v);
    const std::string_view head = v.size() >= 5 ? std::string_view(v).substr(0, v.size() - 5) : std::string_view();
    const std::string_view zone = head.size() >= 5 ? head.substr(head.size() - 5) : head;
    const std::string_view before = head.substr(0, head.size() - zone.size());
    v = std::string(before) + std::string(year) + " " + std::string(zone);
  }
}

void TMysqlDateFormatParser::FinishValue() {
  LocalMonthsToEnglish();
  LocalAmPmToEnglish();
  UnwrapIsoDate();
  if (!zoneCut_) CutZone();
  zoneCut_ = false;
  CutDayName();
}

std::string TMysqlDateFormatParser::FormatName(std::string_view genericName) {
  std::string r(genericName);
  // The replacements run in list order, so "yyyy" is taken before "yy" and "hh24" before "hh".
  for (const auto& [from, to] : {std::pair{"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"}, {"mon", "%M"}, {"dy", "%w"},
                                 {"dd", "%d"}, {"hh24", "%H"}, {"hh", "%h"}, {"mi", "%i"}, {"ss", "%s"},
                                 {"AM", "%p"}})
    r = ReplaceAll(r, from, to);
  r = ReplaceFractionRuns(r, [](std::size_t) { return std::string("%f"); });
  return ReplaceAll(r, "%%f", "%f");
}

std::string TMysqlDateFormatParser::FunctionFormat(std::string_view format, TFieldType) {
  std::string r = IsoFormat(format);
  r = ReplaceAll(r, "Excel DateTime", "%Y-%m-%d %H:%i:%s");
  r = ReplaceAll(r, "Excel Date", "%Y-%m-%d");
  r = ReplaceAll(r, "Excel Time", "%H:%i:%s");
  // Moves a designator that comes before the time to after it, as in "%p %h:%i:%s" to "%h:%i:%s
  // %p".
  r = ReplaceAll(r, "%p %h:%i:%s", "%h:%i:%s %p");
  // Removes zone and day-name pieces: "%w, %d %M %Y" becomes "%d %M %Y".
  for (const char* cut : {" TZR", "TZR", "GMT,", "%w,", "%w "}) r = ReplaceAll(r, cut, "");
  return std::string(Trim(r));
}

void RegisterMysqlDateFormatParser() { TRttiUtil::RegisterClass<TMysqlDateFormatParser>(); }

}  // namespace qb
