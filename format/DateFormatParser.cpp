/*
 * Reads and converts date and time value texts by named formats. ParseDate maps the format to a
 * table entry, matches the normalized value against its expression through MatchParts, and turns
 * the collected parts into numbers, with separate paths for ISODate(...) wrappers and spreadsheet
 * serials. ReadDate tries several formats in turn, using ReadIn to turn ParseDate's exceptions
 * into failure. ConvertDateText runs Prepare once and Resolve per format, and SetFormat derives
 * flags from the format name. It then hands the value to the dialect's ConvertValue or to
 * ConvertSerial and always ends with FinishValue. The protected preparation steps rewrite value_
 * by those flags, and match_ is shared by every match, so group positions hold only until the next
 * one.
 */
#include "format/DateFormatParser.h"

#include <charconv>
#include <cstdio>

#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

bool Has(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Only the text's ASCII letters are upper-cased, so upperWhat must already be upper case;
// "dd-Mon-yyyy" holds "MON".
bool HasUpper(std::string_view text, std::string_view upperWhat) {
  if (upperWhat.size() > text.size()) return false;
  for (std::size_t i = 0; i + upperWhat.size() <= text.size(); ++i) {
    std::size_t k = 0;
    for (; k < upperWhat.size(); ++k) {
      char c = text[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != upperWhat[k]) break;
    }
    if (k == upperWhat.size()) return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole trimmed text must be an int: "12 " gives 12, while "12a", "+12" and out-of-range
// digits give false.
bool ReadInt(std::string_view text, int& result) {
  text = Trim(text);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  return ec == std::errc() && end == text.data() + text.size();
}

// A number written with "." or the locale's decimal separator.
bool ReadNumber(std::string_view text, char decimalSeparator, double& result) {
  text = Trim(text);
  // The length cap keeps the copy within buf.
  if (text.empty() || text.size() > 64) return false;
  char buf[65];
  std::size_t n = 0;
  std::size_t i = 0;
  if (text[0] == '+') i = 1;  // from_chars takes "-" only
  // from_chars always reads "." as the decimal point, so the locale's separator is rewritten
  // first: with ',' the text "45292,5" becomes "45292.5".
  for (; i < text.size(); ++i) buf[n++] = text[i] == decimalSeparator ? '.' : text[i];
  // A lone "+" leaves nothing to read.
  if (n == 0) return false;
  auto [end, ec] = std::from_chars(buf, buf + n, result);
  return ec == std::errc() && end == buf + n;
}

// Compiled once; the steps run per value.
const TRegex& FractionRegex() {
  // Each expression is compiled on the first call and kept for the life of the process.
  static const TRegex re(R"(([\:|\.]\d{1,9})\s?[A|a|P|p]?[M|m]?$)");
  return re;
}
const TRegex& IsoFractionRegex() {
  static const TRegex re(R"((\.\d{1,9})$)");
  return re;
}
const TRegex& ZoneRegex() {
  static const TRegex re(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  return re;
}
// An ISO text's zone is optional: only an offset that follows the time is one.
const TRegex& IsoZoneRegex() {
  // Group 1 ends after the time, so CutZone erases from its end: "2024-01-05 10:20:30+02:00" keeps
  // "2024-01-05 10:20:30", and the "-01" of the date can never be taken for an offset.
  static const TRegex re(R"(^(.*\d:\d\d(?:\.\d+)?)\s?[+-](?:2[0-4]|1[0-9]|0?[0-9])(?::?[0-5][0-9])?$)");
  return re;
}

// Case-sensitive, and removes at most one copy.
void RemoveSuffix(std::string& value, std::string_view suffix) {
  if (value.size() >= suffix.size() && std::string_view(value).substr(value.size() - suffix.size()) == suffix) {
    value.erase(value.size() - suffix.size());
  }
}

// Trims the slice [from, to) and keeps only it. The tail is erased first so that start, an offset
// measured before any change, still points at the kept text.
void AssignTrimmed(std::string& value, std::size_t from, std::size_t to) {
  std::string_view kept = Trim(std::string_view(value).substr(from, to - from));
  std::size_t start = static_cast<std::size_t>(kept.data() - value.data());
  std::size_t size = kept.size();
  value.erase(start + size);
  value.erase(0, start);
}

// The three spreadsheet-serial formats, whose values are numbers rather than written dates.
bool IsExcelFormat(std::string_view f) { return f == kExcelDateTime || f == kExcelDate || f == kExcelTime; }

std::string ParseError(std::string_view value, std::string_view format, std::string_view what) {
  return "TDateFormatParser.ParseDate Error: " + std::string(what) + " '" + std::string(value) +
         "' for the date format '" + std::string(format) + "'";
}

}  // namespace

// The separator is read once here, so ConvertSerial uses the locale in force at construction.
TDateFormatParser::TDateFormatParser() : match_(20) { decimalSeparator_ = UserLocale().DecimalSeparator; }

TDateFormatParser::~TDateFormatParser() = default;

// --- virtual operations ---------------------------------------------------------

void TDateFormatParser::InitConvertibleFormats() {}

// A no-op in the generic frame: the value stays as it is unless a dialect overrides this.
void TDateFormatParser::ConvertValue() {}

void TDateFormatParser::FinishValue() {}

// Generic names are the base spelling, so the mapping is the identity.
std::string TDateFormatParser::FormatName(std::string_view genericName) { return std::string(genericName); }

// Nothing detected gives DefaultFormat rather than an empty name.
std::string TDateFormatParser::DetectFormat(std::string_view value) {
  ClearLocalNameCaches();
  const TDateFormatEntry* entry = detector_.DetectEntry(value);
  return entry == nullptr ? DefaultFormat() : FormatName(entry->Name);
}

std::string TDateFormatParser::FunctionFormat(std::string_view format, TFieldType) { return std::string(format); }

// --- operations -----------------------------------------------------------------

std::string TDateFormatParser::DefaultFormat() { return FormatName(kDefaultDateFormat); }

// Each non-empty cell is detected and overwrites result, so the last one decides: "2024-01-05",
// "", "05/01/2024" gives the detection of "05/01/2024". Rows too short for the column are skipped;
// only the first row's length can end the call early.
std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, std::size_t column) {
  ClearLocalNameCaches();
  std::string result(kCannotDetectUpper);
  if (rows.empty() || rows.front().size() <= column) return result;
  for (const std::vector<std::string>& row : rows) {
    if (row.size() <= column || row[column].empty()) continue;
    result = detector_.Detect(row[column]);
  }
  return result;
}

const std::vector<std::string>& TDateFormatParser::FormatNames() {
  Prepare();
  return formatNames_;
}

// Prepare fills the map on first use. An unknown name comes back as the caller's own view.
std::string_view TDateFormatParser::GenericFormatName(std::string_view format) {
  Prepare();
  auto it = dialectToGeneric_.find(format);
  return it == dialectToGeneric_.end() ? format : std::string_view(it->second);
}

void TDateFormatParser::ClearLocalNameCaches() {
  localAmPmFormats_.clear();
  localMonthFormats_.clear();
}

// The flag is set before the virtual calls, so a call back into Prepare from them returns at once
// instead of recursing.
void TDateFormatParser::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  InitConvertibleFormats();
  for (const std::string& name : convertible_) {
    // Entry indexes must be below 128, the bitset's size. Names missing from the table are found
    // only by IsConvertible's string fallback.
    if (const TDateFormatEntry* e = FindDateFormat(name)) convertibleEntries_.set(static_cast<std::size_t>(e->Index));
  }
  formatNames_.clear();
  formatNames_.emplace_back(kAutoDetect);
  // formatNames_ lists Auto Detect first, then the table in its own order.
  for (const TDateFormatEntry& e : DateFormatTable()) {
    std::string name = FormatName(e.Name);
    dialectToGeneric_.emplace(name, e.Name);  // the first format of a spelling wins
    formatNames_.push_back(std::move(name));
  }
}

bool TDateFormatParser::MatchParts(std::string_view value, std::string_view genericFormat, TDateParts& parts) {
  // Reset so that no view from an earlier call survives.
  parts = TDateParts{};
  const TDateFormatEntry* entry = FindDateFormat(genericFormat);
  if (entry == nullptr || !entry->Expression.Match(value, match_)) return false;
  bool hourSeen = false;
  bool minuteSeen = false;
  int group = 1;
  // Capture groups are numbered from 1 in the order of entry->Groups. For Hour and Minute only the
  // first occurrence is kept, but a repeat still takes up its group number.
  for (TDateGroup kind : entry->Groups) {
    // Each view points into value, so parts last only as long as value does.
    std::string_view text = Trim(match_.Group(group));
    switch (kind) {
      case TDateGroup::Year4: parts.Year = text; break;
      case TDateGroup::Year2:
        parts.Year = text;
        parts.YearIsTwoDigit = true;
        break;
      case TDateGroup::Century: parts.Century = text; break;
      case TDateGroup::YearLow: parts.Year = text; break;
      case TDateGroup::Month: parts.Month = text; break;
      case TDateGroup::MonthName:
        parts.Month = text;
        parts.MonthIsName = true;
        break;
      case TDateGroup::Day: parts.Day = text; break;
      case TDateGroup::Hour:
        if (!hourSeen) parts.Hour = text;
        hourSeen = true;
        break;
      case TDateGroup::Minute:
        if (!minuteSeen) parts.Minute = text;
        minuteSeen = true;
        break;
      case TDateGroup::Second: parts.Second = text; break;
      case TDateGroup::Fraction: parts.Fraction = text; break;
      case TDateGroup::AmPm: parts.AmPm = text; break;
      case TDateGroup::Word: parts.HasZoneWord = true; break;
      case TDateGroup::ZoneHour:
        parts.ZoneHour = text;
        if (match_.Has(group)) {
          std::size_t at = match_.Start(group);
          // The group holds only digits, so the sign is read from the character before it: in
          // "+05:30" the group starts at '0' and '+' precedes it.
          if (at > 0 && (value[at - 1] == '+' || value[at - 1] == '-')) parts.ZoneSign = value[at - 1];
        }
        break;
      case TDateGroup::ZoneMinute: parts.ZoneMinute = text; break;
      case TDateGroup::Serial:
      case TDateGroup::SerialFraction: break;
    }
    ++group;
  }
  // A format whose name ends in 'Z' carries a zone even without a Word group.
  if (!entry->Name.empty() && entry->Name.back() == 'Z') parts.HasZoneWord = true;
  return true;
}

TDateTime TDateFormatParser::ParseDate(std::string_view value, std::string_view format) {
  const TDateFormatEntry* entry = FindDateFormat(GenericFormatName(format));
  // The value is read as detection sees it: trimmed, in upper case, out of quotes.
  std::string_view text = detector_.Normalize(value);
  // In per-record mode a value that nothing detects gives the default TDateTime instead of
  // throwing.
  if (entry == nullptr && SameTextAscii(format, kDetectPerRecord)) {
    entry = detector_.DetectNormalized(text);
    if (entry == nullptr) return TDateTime{};
  }
  if (entry == nullptr) throw Exception(ParseError(value, format, "a regular expression is required to read"));

  TDateTime result;
  // The inner text is taken between the first '(' and the last ')' and stripped of matching
  // quotes: ISODATE("2024-01-05T10:20:30Z") yields 2024-01-05T10:20:30Z. It is then detected and
  // parsed again. A nested ISODate or a bare serial is refused, so the recursion goes one level
  // deep.
  if (entry->Name == kIsoDate) {
    // ISODate("...") holds an ISO 8601 text: read it in its own format.
    if (!entry->Expression.Match(text, match_)) return result;
    std::size_t open = text.find('(');
    std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return result;
    std::string inner(Trim(text.substr(open + 1, close - open - 1)));
    if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front()) {
      inner = inner.substr(1, inner.size() - 2);
    }
    const TDateFormatEntry* innerEntry = detector_.DetectEntry(inner);
    if (innerEntry == nullptr || innerEntry->Name == kIsoDate || IsExcelFormat(innerEntry->Name)) return result;
    return ParseDate(inner, innerEntry->Name);
  }
  if (IsExcelFormat(entry->Name)) {
    // Spreadsheet serial numbers: days since 30 December 1899.
    if (!entry->Expression.Match(text, match_)) return result;
    // Serials are read with "." only, not the locale separator.
    double serial = 0;
    if (!ReadNumber(text, '.', serial) || !SerialToDateTime(serial, result)) {
      throw Exception(ParseError(value, format, "not a valid date and time"));
    }
    return result;
  }

  TDateParts parts;
  // A value the expression does not match returns the default TDateTime, not an error.
  if (!MatchParts(text, entry->Name, parts)) return result;
  bool ok = true;
  // An empty part leaves its field untouched. Bad digits only clear ok, so the single validity
  // check at the end does the throwing.
  auto number = [&](std::string_view digits, int& field) {
    if (!digits.empty() && !ReadInt(digits, field)) ok = false;
  };
  if (!parts.Year.empty()) {
    number(parts.Year, result.Year);
    // Century "19" with Year "99" gives 99 + 1900 = 1999. A two-digit year without a century
    // always lands in 2000 to 2099: "24" gives 2024, "99" gives 2099.
    if (!parts.Century.empty()) {
      int century = 0;
      number(parts.Century, century);
      result.Year += century * 100;
    } else if (parts.YearIsTwoDigit) {
      result.Year += 2000;
    }
  }
  if (parts.MonthIsName) {
    result.Month = translator_.MonthNumber(parts.Month);
    if (result.Month == 0) throw Exception(ParseError(value, format, "unknown month name in"));
  } else {
    number(parts.Month, result.Month);
  }
  number(parts.Day, result.Day);
  number(parts.Hour, result.Hour);
  number(parts.Minute, result.Minute);
  number(parts.Second, result.Second);
  if (!parts.Fraction.empty()) {
    // Milliseconds come from the first three fraction digits, padded with '0': "5" gives 500,
    // "1234" gives 123.
    int ms = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      char c = i < parts.Fraction.size() ? parts.Fraction[i] : '0';
      if (!IsDigit(c)) ok = false;
      ms = ms * 10 + (c - '0');
    }
    result.Millisecond = ms;
  }
  if (!parts.AmPm.empty()) {
    // A positive half means PM and adds 12 below noon ("01 PM" gives 13). A negative half means AM
    // and turns 12 into 0 ("12:30 AM" gives 0:30). An unknown designator leaves the hour alone.
    int half = translator_.AmPmOf(parts.AmPm);
    if (half > 0 && result.Hour < 12) result.Hour += 12;
    if (half < 0 && result.Hour == 12) result.Hour = 0;
  }
  if (!parts.ZoneHour.empty()) {
    int h = 0;
    int m = 0;
    number(parts.ZoneHour, h);
    number(parts.ZoneMinute, m);
    result.HasZone = true;
    // An offset without a sign counts as positive: "-05:30" gives -(5 × 60 + 30) = -330.
    result.ZoneMinutes = (parts.ZoneSign == '-' ? -1 : 1) * (h * 60 + m);
  } else if (parts.HasZoneWord) {
    result.HasZone = true;
  }
  // Date and time are checked together once every field is set.
  if (!ok || !IsValidDate(result.Year, result.Month, result.Day) ||
      !IsValidTime(result.Hour, result.Minute, result.Second, result.Millisecond)) {
    throw Exception(ParseError(value, format, "invalid date or time"));
  }
  return result;
}

const TDateFormatEntry* TDateFormatParser::ReadDate(std::string_view value, std::string_view format,
                                                    TDateTime& result, const TDateFormatEntry* likely) {
  const TDateFormatEntry* given = FindDateFormat(GenericFormatName(format));
  // The Match guard is needed because ParseDate returns the default date for a non-matching value,
  // and ReadIn would count that as a success.
  if (given != nullptr && given->Expression.Match(detector_.Normalize(value), match_) && ReadIn(value, *given, result))
    return given;
  if (likely != nullptr && likely != given && likely->Expression.Match(detector_.Normalize(value), match_) &&
      ReadIn(value, *likely, result))
    return likely;
  const TDateFormatEntry* own = detector_.DetectEntry(value);
  // A detected format equal to the given one has already failed. Serial, "yyyymm" and "yymmdd"
  // detections are refused because a bare number is not read as a date.
  if (own == nullptr || own == given || IsExcelFormat(own->Name) || own->Name == "yyyymm" || own->Name == "yymmdd")
    return nullptr;
  return ReadIn(value, *own, result) ? own : nullptr;
}

bool TDateFormatParser::Fits(std::string_view value, const TDateFormatEntry& entry) {
  return entry.Expression.Match(detector_.Normalize(value), match_);
}

bool TDateFormatParser::ReadIn(std::string_view value, const TDateFormatEntry& entry, TDateTime& result) {
  try {
    result = ParseDate(value, entry.Name);
  } catch (const Exception&) {
    // The exception is swallowed here, which is what keeps ReadDate from throwing.
    return false;  // an impossible date or time, an unknown month name
  }
  // An ISODate(...) whose inner text is no date reads as the default date.
  return !(entry.Name == kIsoDate && result == TDateTime{});
}

// The generic frame of a conversion: resolve the format, let the dialect
// convert a value of a format it knows, turn spreadsheet serial numbers into
// date texts, and finish.
const std::string& TDateFormatParser::ConvertDateText(std::string_view value, std::string_view format) {
  // An empty value returns before Prepare, Resolve or FinishValue run.
  value_.assign(value);
  if (value_.empty()) return value_;
  Prepare();
  Resolve(format);
  // In per-record mode format_ and its flags are set again for each value; an undetected value is
  // named kCannotDetect with no entry.
  if (perRecord_) {
    const TDateFormatEntry* entry = detector_.DetectEntry(value_);
    SetFormat(entry, entry == nullptr ? kCannotDetect : std::string_view(entry->Name));
  }
  // A convertible format goes to the dialect even when it is a serial format.
  if (IsConvertible()) {
    ConvertValue();
  } else if (IsExcelFormat(format_)) {
    ConvertSerial();
  }
  FinishValue();
  return value_;
}

void TDateFormatParser::Resolve(std::string_view format) {
  // The cache is keyed on the exact given text, so a dialect name and its generic name are
  // resolved separately.
  if (resolved_ && format == givenFormat_) return;
  givenFormat_.assign(format);
  perRecord_ = SameTextAscii(format, kDetectPerRecord);
  std::string_view generic = GenericFormatName(format);
  SetFormat(FindDateFormat(generic), generic);
  resolved_ = true;
}

// Flags come from substrings of the name, all case-sensitive except MON. For example "dd-MON-yyyy
// hh:mi:ss AM" sets both hasMon_ and hasAm_; any "dy," also sets hasDy_.
void TDateFormatParser::SetFormat(const TDateFormatEntry* entry, std::string_view name) {
  formatEntry_ = entry;
  format_.assign(name);
  hasAm_ = Has(format_, "AM");
  hasMon_ = HasUpper(format_, "MON");
  hasFraction_ = Has(format_, "f");
  hasTzr_ = Has(format_, "TZR");
  hasDy_ = Has(format_, "dy");
  hasDyComma_ = Has(format_, "dy,");
  isIsoDate_ = format_ == kIsoDate;
}

bool TDateFormatParser::IsConvertible() const {
  // A format in the table is looked up by index; a name not in the table is compared as text
  // against convertible_.
  if (formatEntry_ != nullptr) return convertibleEntries_.test(static_cast<std::size_t>(formatEntry_->Index));
  for (const std::string& name : convertible_) {
    if (name == format_) return true;
  }
  return false;
}

void TDateFormatParser::ConvertSerial() {
  double x = 0;
  // The locale separator is tried before "."; an unreadable value becomes serial 0.
  if (!ReadNumber(value_, decimalSeparator_, x) && !ReadNumber(value_, '.', x)) x = 0;
  TDateTime dt;
  if (!SerialToDateTime(x, dt)) {
    char text[64];
    std::snprintf(text, sizeof text, "'%.15g' is not a valid date and time", x);
    throw Exception(text);
  }
  // A separator anywhere marks a time part. 45292 gives a date only, 45292.5 a date and time, and
  // 0.25, being below 1, a time only.
  bool withTime = Has(value_, ".") || Has(value_, std::string_view(&decimalSeparator_, 1));
  value_.clear();
  if (x < 1) {
    AppendTimeText(value_, dt);
  } else {
    AppendDateText(value_, dt);
    if (withTime) {
      value_.push_back(' ');
      AppendTimeText(value_, dt);
    }
  }
}

// --- value preparation steps ------------------------------------------------------

void TDateFormatParser::CutFraction() {
  if (!hasFraction_ && !isIsoDate_) return;
  // An ISO text may lack a fraction: only a "." part is one there, never the seconds.
  const TRegex& re = hasFraction_ ? FractionRegex() : IsoFractionRegex();
  // Only group 1 is erased, so a trailing AM/PM designator stays.
  if (re.Match(value_, match_)) value_.erase(match_.Start(1), match_.End(1) - match_.Start(1));
}

void TDateFormatParser::CutZone() {
  if (!hasTzr_ && !isIsoDate_) return;
  if (hasTzr_) {
    // The TZR match is erased through to the end; the ISO case keeps everything up to group 1's
    // end.
    if (ZoneRegex().Match(value_, match_)) value_.erase(match_.Start(0));
  } else if (IsoZoneRegex().Match(value_, match_)) {
    value_.erase(match_.End(1));
  }
  // Each word is removed once and only in upper case.
  RemoveSuffix(value_, "GMT");
  RemoveSuffix(value_, "UTC");
}

void TDateFormatParser::UnwrapIsoDate() {
  if (!isIsoDate_) return;
  std::string_view v = Trim(value_);
  if (v.size() < 8 || !SameTextAscii(v.substr(0, 8), "ISODATE(")) return;
  // '(' sits at offset 7 of the trimmed "ISODATE(", measured here from the start of value_; close
  // is the last ')'.
  std::size_t open = static_cast<std::size_t>(v.data() - value_.data()) + 7;
  std::size_t close = value_.rfind(')');
  if (close == std::string::npos || close <= open) return;
  std::string_view inner = Trim(std::string_view(value_).substr(open + 1, close - open - 1));
  if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front()) {
    inner = inner.substr(1, inner.size() - 2);
  }
  // inner is a view into value_, so its offset gives the range AssignTrimmed keeps.
  std::size_t from = static_cast<std::size_t>(inner.data() - value_.data());
  AssignTrimmed(value_, from, from + inner.size());
}

void TDateFormatParser::TToSpace() {
  // The "T" between an ISO date and its time; never a letter of a name.
  for (std::size_t i = 1; i + 1 < value_.size(); ++i) {
    if (value_[i] == 'T' && IsDigit(value_[i - 1]) && IsDigit(value_[i + 1])) {
      value_[i] = ' ';
      return;
    }
  }
}

void TDateFormatParser::CutZ() {
  if (value_.size() >= 2 && value_.back() == 'Z' && IsDigit(value_[value_.size() - 2])) value_.pop_back();
}

void TDateFormatParser::CutDayName() {
  if (!hasDy_) return;
  // Everything up to the first ',' (or space) goes: "Fri, 05 Jan 2024" becomes "05 Jan 2024".
  // Without a separator the whole value stays, trimmed.
  std::size_t at = value_.find(hasDyComma_ ? ',' : ' ');
  std::size_t from = at == std::string::npos ? 0 : at + 1;
  AssignTrimmed(value_, from, value_.size());
}

void TDateFormatParser::LocalAmPmToEnglish() {
  if (!hasAm_) return;
  bool known = false;
  // Once a format has shown local designators, later values of it are translated without the
  // presence check, until ClearLocalNameCaches empties the list. A format that never showed them
  // is checked on every value.
  for (const std::string& f : localAmPmFormats_) known |= f == format_;
  if (!known) {
    if (!translator_.HasLocalAmPm(value_)) return;
    localAmPmFormats_.push_back(format_);
  }
  translator_.LocalAmPmToEnglish(value_);
}

void TDateFormatParser::LocalMonthsToEnglish() {
  if (!hasMon_) return;
  bool known = false;
  for (const std::string& f : localMonthFormats_) known |= f == format_;
  if (!known) {
    if (!translator_.HasLocalMonth(value_)) return;
    localMonthFormats_.push_back(format_);
  }
  translator_.LocalMonthsToEnglish(value_);
}

void TDateFormatParser::MonthNamesToNumbers() {
  if (hasMon_) translator_.MonthNameToNumber(value_);
}

void TDateFormatParser::TrimValue() { AssignTrimmed(value_, 0, value_.size()); }

std::string TDateFormatParser::IsoFormat(std::string_view format) {
  return HasUpper(format, "ISODATE") ? FormatName(kIsoDateFormat) : FormatName(format);
}

std::unique_ptr<TDateFormatParser> CreateDateFormatParser() { return std::make_unique<TDateFormatParser>(); }

}  // namespace qb
