#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/Regex.h"

// The date format vocabulary and the detector.
//
// A format name is made of tokens and literal separators: "yyyy" "yy" year,
// "mm" month number, "mon" month name, "dd" day, "hh24" / "hh" hour (the
// latter with an "AM" designator elsewhere), "mi" minutes, "ss" seconds, runs
// of "f" a fraction of a second, "AM" an AM/PM designator, "TZR" a zone
// offset, "dy" a three-letter day name; "T", "Z", "GMT" and "UTC" stand for
// themselves. Each detectable format has a regular expression built from its
// name; the ordered table of them decides which format a value has.

namespace qb {

// Names callers use.
inline constexpr std::string_view kAutoDetect = "Auto Detect";
inline constexpr std::string_view kNotADate = "Not A Date";
inline constexpr std::string_view kDetectPerRecord = "detect per record";
inline constexpr std::string_view kCannotDetect = "Cannot Detect";
inline constexpr std::string_view kCannotDetectUpper = "CANNOT DETECT";
inline constexpr std::string_view kDefaultDateFormat = "yyyy-mm-dd hh24:mi:ss";
inline constexpr std::string_view kIsoDate = "ISODate";
inline constexpr std::string_view kExcelDateTime = "Excel DateTime";
inline constexpr std::string_view kExcelDate = "Excel Date";
inline constexpr std::string_view kExcelTime = "Excel Time";
// The format an ISODate(...) value is named by where a dialect needs one.
inline constexpr std::string_view kIsoDateFormat = "yyyy-mm-ddThh24:mi:ss.fffTZR";

// The building blocks: the patterns whose groups carry the parts of a date.
struct TDateBuildingBlock {
  std::string_view Name;
  std::string_view Pattern;
};
const std::array<TDateBuildingBlock, 14>& DateBuildingBlocks();

// What one capturing group of a format's expression holds.
enum class TDateGroup : unsigned char {
  Year4,       // "yyyy"
  Year2,       // "yy": two digits of a year in 2000..2099
  Century,     // "yyyymmdd": the first two digits of the year, (19|20)
  YearLow,     // "yyyymmdd": the last two digits of the year
  Month,       // "mm"
  MonthName,   // "mon"
  Day,         // "dd"
  Hour,        // "hh24", "hh"
  Minute,      // "mi"
  Second,      // "ss"
  Fraction,    // "f" ... "fffffffff"
  AmPm,        // "AM"
  Word,        // "GMT", "UTC"
  ZoneHour,    // hours of "TZR"
  ZoneMinute,  // minutes of "TZR"
  Serial,      // integer part of a spreadsheet serial number
  SerialFraction,
};

// One entry of the detection table.
struct TDateFormatEntry {
  int Index;  // position in the table, from 0
  std::string Name;
  TRegex Expression;
  std::vector<TDateGroup> Groups;  // the capturing groups, in order
  bool HasZone = false;            // "TZR", "GMT", "UTC" or "Z" in the name
};

// The 88 formats in detection order, compiled once per process.
const std::vector<TDateFormatEntry>& DateFormatTable();
// The entry of a format name (exact), or nullptr.
const TDateFormatEntry* FindDateFormat(std::string_view name);
// False for the formats of a time of day alone ("hh24:mi:ss", "Excel Time").
bool HasDatePart(const TDateFormatEntry& entry);
// Finds the format of one value by trying the table in order.
class TDateFormatDetector {
public:
  TDateFormatDetector();

  // The name of the first entry whose expression matches the value (trimmed,
  // in upper case, and taken out of enclosing double, then single quotes),
  // or "Cannot Detect". Never fails.
  std::string_view Detect(std::string_view value);
  // The same, as the table entry (nullptr when nothing matches).
  const TDateFormatEntry* DetectEntry(std::string_view value);
  // The value as detection sees it: trimmed, ASCII letters in upper case, out
  // of enclosing double, then single quotes. The view lives in the detector
  // until its next call.
  std::string_view Normalize(std::string_view value);
  // Detection of a text that Normalize has prepared.
  const TDateFormatEntry* DetectNormalized(std::string_view text);

private:
  std::string buffer_;
  std::string quoted_;
  TRegexMatch match_;
};

// Text between enclosing quotes with doubled quotes made single; the text
// itself when it does not start with the quote or the quote is not closed.
// Uses buffer only when a doubled quote must be collapsed.
std::string_view DequoteText(std::string_view text, char quote, std::string& buffer);

}  // namespace qb
