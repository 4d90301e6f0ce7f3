/*
 * Compiles the fixed list of 88 date format names into anchored regular expressions and finds a
 * value's format by trying them in order. BuildExpression reads a name token by token, emitting a
 * pattern per token and recording in Groups what each capturing group holds. MakeEntry supplies
 * the four hand-written expressions and flags zoned formats. The table and its name index are
 * built once, on first use, and never change, so entry pointers and name views stay valid. A
 * detector normalizes a value into its own buffers and then returns the first matching entry.
 */
#include "format/DateFormatDetector.h"

#include <string_view>
#include <unordered_map>

#include "platform/Utf8.h"

namespace qb {

namespace {

constexpr std::string_view kYear4 = R"((\d{4}))";
constexpr std::string_view kYear2 = R"((\d{2}))";
constexpr std::string_view kMonthD = R"((1[0-2]|0?[0-9]))";
constexpr std::string_view kMonthD2 = R"((1[0-2]|0[0-9]))";
// Any run, possibly empty, of characters other than digits, whitespace, hyphen and backslash, so
// month names of any language and length fit.
constexpr std::string_view kMonthW = R"(([^\d\s\-\\]*))";
constexpr std::string_view kDay = R"(([1|2][0-9]|3[0-1]|0?[0-9]))";
constexpr std::string_view kDay2 = R"(([1|2][0-9]|3[0-1]|0[0-9]))";
constexpr std::string_view kHour = R"((2[0-4]|1[0-9]|0?[0-9]))";
constexpr std::string_view kMinute = R"(([0-5]?[0-9]))";
constexpr std::string_view kSecond = R"((0?[0-9]|[1-5][0-9]))";
constexpr std::string_view kAmPm = R"(([^\d\s]*))";
// The optional sign and colon are not captured; only hours and minutes are, which gives the two
// groups that "TZR" records.
constexpr std::string_view kZone = R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)";
// This has no capturing group, which is why "dy" records no group kind below.
constexpr std::string_view kDayName = R"(\w{3})";

// The detection table, in order.
constexpr std::array<std::string_view, 88> kFormatNames = {
    "dd/mon/yyyy:hh24:mi:ss TZR",        // 1
    "mon dd yyyy hh:miAM",               // 2
    "mm/dd/yyyy",                        // 3
    "yyyy.mm.dd",                        // 4
    "dd/mm/yyyy",                        // 5
    "dd.mm.yyyy",                        // 6
    "dd-mm-yyyy",                        // 7
    "dd mon yyyy",                       // 8
    "mon dd, yyyy",                      // 9
    "hh24:mi:ss",                        // 10
    "mon dd yyyy hh:mi:ss:fffAM",        // 11
    "mm-dd-yyyy",                        // 12
    "yyyy/mm/dd",                        // 13
    "yyyymmdd",                          // 14
    "yyyymmddhh24miss",                  // 15
    "dd mon yyyy hh24:mi:ss:fff",        // 16
    "hh24:mi:ss:fff",                    // 17
    "hh24:mi:ss AM",                     // 18
    "yyyy-mm-dd hh24:mi:ss",             // 19
    "yyyy-mm-dd hh24:mi",                // 20
    "yyyymmdd hh24:mi:ss",               // 21
    "yyyy-mm-dd hh24:mi:ss.f",           // 22
    "yyyy-mm-dd hh24:mi:ss.ff",          // 23
    "yyyy-mm-dd hh24:mi:ss.fff",         // 24
    "yyyy-mm-ddThh24:mi:ss.fff",         // 25
    "yyyy.mm.dd hh24:mi:ss.fff",         // 26
    "yyyy mm dd hh24:mi:ss",             // 27
    "mm/dd/yy",                          // 28
    "yy.mm.dd",                          // 29
    "dd/mm/yy",                          // 30
    "dd.mm.yy",                          // 31
    "dd-mm-yy",                          // 32
    "dd mon yy",                         // 33
    "mon dd, yy",                        // 34
    "mm-dd-yy",                          // 35
    "yy/mm/dd",                          // 36
    "yymmdd",                            // 37
    "yyyymm",                            // 38
    "yyyy-mm",                           // 39
    "mm/dd/yy hh:mi:ss AM",              // 40
    "yyyy-mm-dd",                        // 41
    "dd/mm/yyyy hh24:mi:ss",             // 42
    "mm.dd.yyyy hh24.mi.ss",             // 43
    "yyyy/mm/dd hh24:mi",                // 44
    "dd/mm/yyyy hh24:mi",                // 45
    "dd-mon-yy",                         // 46
    "yyyy/mm/dd AM hh:mi:ss",            // 47
    "yyyy-mm-dd AM hh:mi:ss",            // 48
    "yyyy-mm-dd-hh24.mi.ss.ffffff",      // 49
    "yyyy-mm-dd hh24:mi:ss.ffffff",      // 50
    "yyyy-mm-dd hh24:mi:ss.fffffff",     // 51
    "yyyy-mm-dd hh24:mi:ss.fffffffff",   // 52
    "yyyy-mm-dd hh24:mi:ss.fffffff TZR", // 53
    "yyyy-mm-dd hh24:mi:ss.ffffffTZR",   // 54
    "dy, dd mon yyyy",                   // 55
    "dy, dd mon yyyy hh24:mi:ss TZR",    // 56
    "dy mon dd yyyy hh24:mi:ss GMTTZR",  // 57
    "dy mon dd hh24:mi:ss TZR yyyy",     // 58
    "ISODate",                           // 59
    "yyyy-mm-dd hh24:mi:ssTZR",          // 60
    "yyyy-mm-dd hh24:mi:ssZ",            // 61
    "yyyy-mm-ddThh24:mi:ssZ",            // 62
    "yyyy-mm-ddThh24:mi:ss.fffZ",        // 63
    "yyyy-mm-ddThh24:mi:ss.ffffffZ",     // 64
    "yyyy-mm-ddThh24:mi:ss.ffffff",      // 65
    "yyyy-mm-ddThh24:mi:ss",             // 66
    "yyyy-mm-ddThh24:mi:ssTZR",          // 67
    "yyyy-mm-ddThh24:mi:ss.fffTZR",      // 68
    "dd.mm.yyyy.",                       // 69
    "dd.mm.yyyy. hh24:mi:ss",            // 70
    "dd.mm.yyyy hh24:mi:ss",             // 71
    "yyyy/mm/dd hh24:mi:ss",             // 72
    "mm/dd/yy hh24:mi:ss",               // 73
    "dd-mm-yy hh24:mi",                  // 74
    "mm/dd/yyyy hh:mi:ss AM",            // 75
    "dd/mm/yyyy hh:mi:ss AM",            // 76
    "mm/dd/yy hh:mi AM",                 // 77
    "dd/mm/yyyy hh24.mi",                // 78
    "yyyy_mm_dd_hh24:mi:ss",             // 79
    "yyyy_mm_dd hh24:mi:ss",             // 80
    "yyyy_mm_dd hh24_mi_ss",             // 81
    "yyyy:mm:dd",                        // 82
    "yyyy:mm:dd hh24:mi:ss",             // 83
    "yyyy:mm:dd hh24:mi:ssTZR",          // 84
    "yyyy-mm-dd hh24:mi:ss UTC",         // 85
    "Excel Time",                        // 86
    "Excel Date",                        // 87
    "Excel DateTime",                    // 88
};

// When the prefix is longer than the text, substr just returns the whole text, so the comparison
// fails instead of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// How an expression departs from the general rule.
struct TBuildOptions {
  // Months and days must then take exactly two digits, so "20240105" can only split as 2024, 01,
  // 05.
  bool TwoDigitMonthDay = false;  // formats without separators, and "yyyy-mm"
  bool CenturyYear = false;       // "yyyymmdd"
  // Dots before the first space become ".", which matches any character, so "2024/01/05
  // 10:20:30.123" also matches. The fraction's dot stays literal.
  bool LooseDateDots = false;     // "yyyy.mm.dd hh24:mi:ss.fff"
};

// Names are compared exactly, and any other name gets all three options false.
TBuildOptions OptionsOf(std::string_view name) {
  TBuildOptions o;
  o.TwoDigitMonthDay = name == "yyyymmdd" || name == "yyyymmddhh24miss" ||
                       name == "yyyymmdd hh24:mi:ss" || name == "yymmdd" || name == "yyyymm" ||
                       name == "yyyy-mm";
  o.CenturyYear = name == "yyyymmdd";
  o.LooseDateDots = name == "yyyy.mm.dd hh24:mi:ss.fff";
  return o;
}

// Builds "^ ... $" from the tokens of a name; groups receives the kind of
// every capturing group.
std::string BuildExpression(std::string_view name, const TBuildOptions& o,
                            std::vector<TDateGroup>& groups) {
  std::string re = "^";
  // Appending the pattern and its group kinds together keeps Groups in the same order as the
  // capturing groups.
  auto add = [&](std::string_view pattern, std::initializer_list<TDateGroup> kinds) {
    re += pattern;
    groups.insert(groups.end(), kinds);
  };
  bool inDatePart = true;  // before the first space
  std::size_t i = 0;
  while (i < name.size()) {
    std::string_view rest = name.substr(i);
    // Longer tokens are tried before their prefixes ("yyyy" before "yy", "hh24" before "hh"), or
    // "yyyy" would read as two "yy".
    if (StartsWith(rest, "yyyy")) {
      if (o.CenturyYear) {
        // "20240105" yields Century "20" and YearLow "24" before Month "01" and Day "05"; only
        // 19xx and 20xx years match.
        add(R"((19|20)(\d{2}))", {TDateGroup::Century, TDateGroup::YearLow});
      } else {
        add(kYear4, {TDateGroup::Year4});
      }
      i += 4;
    } else if (StartsWith(rest, "yy")) {
      add(kYear2, {TDateGroup::Year2});
      i += 2;
    } else if (StartsWith(rest, "mon")) {
      add(kMonthW, {TDateGroup::MonthName});
      i += 3;
    } else if (StartsWith(rest, "mm")) {
      add(o.TwoDigitMonthDay ? kMonthD2 : kMonthD, {TDateGroup::Month});
      i += 2;
    } else if (StartsWith(rest, "mi")) {
      add(kMinute, {TDateGroup::Minute});
      i += 2;
    } else if (StartsWith(rest, "dd")) {
      add(o.TwoDigitMonthDay ? kDay2 : kDay, {TDateGroup::Day});
      i += 2;
    } else if (StartsWith(rest, "dy")) {
      add(kDayName, {});
      i += 2;
    } else if (StartsWith(rest, "hh24")) {
      add(kHour, {TDateGroup::Hour});
      i += 4;
    } else if (StartsWith(rest, "hh")) {
      add(kHour, {TDateGroup::Hour});
      i += 2;
    } else if (StartsWith(rest, "ss")) {
      add(kSecond, {TDateGroup::Second});
      i += 2;
    } else if (rest[0] == 'f') {
      std::size_t n = 0;
      while (n < rest.size() && rest[n] == 'f') ++n;
      add(n == 1 ? std::string(R"((\d))") : R"((\d{)" + std::to_string(n) + "})", {TDateGroup::Fraction});
      i += n;
    } else if (StartsWith(rest, "AM")) {
      add(kAmPm, {TDateGroup::AmPm});
      i += 2;
    } else if (StartsWith(rest, "TZR")) {
      add(kZone, {TDateGroup::ZoneHour, TDateGroup::ZoneMinute});
      i += 3;
    } else if (StartsWith(rest, "GMT") || StartsWith(rest, "UTC")) {
      add("(" + std::string(rest.substr(0, 3)) + ")", {TDateGroup::Word});
      i += 3;
    } else if (rest[0] == ' ') {
      re += R"(\s+)";
      inDatePart = false;
      ++i;
    } else if (rest[0] == '.') {
      re += o.LooseDateDots && inDatePart ? "." : R"(\.)";
      ++i;
    } else {
      // Regex metacharacters are escaped. Separators such as "/", ":", "-" and the literals "T"
      // and "Z" pass through unchanged, and they match because values are upper-cased before
      // detection.
      if (std::string_view(R"(\^$.|?*+()[]{})").find(rest[0]) != std::string_view::npos) re += '\\';
      re += rest[0];
      ++i;
    }
  }
  // Anchored at both ends, so a value must match the whole format, not just a prefix.
  re += "$";
  return re;
}

TDateFormatEntry MakeEntry(int index, std::string_view name) {
  std::vector<TDateGroup> groups;
  std::string expression;
  if (name == kIsoDate) {
    // There is no "$" and no group, so any normalized value starting with "ISODATE", such as
    // "ISODATE(...)", matches.
    expression = "^ISODATE";
  } else if (name == kExcelTime) {
    // "0.5" matches with "5" as the fraction, and "0." with an empty one. The Excel entries sit
    // last, so every other format is tried first.
    expression = R"(^0\.(\d*)$)";
    groups = {TDateGroup::SerialFraction};
  } else if (name == kExcelDate) {
    expression = R"(^(\d{1,5})$)";
    groups = {TDateGroup::Serial};
  } else if (name == kExcelDateTime) {
    expression = R"(^(\d{1,5})\.(\d*)$)";
    groups = {TDateGroup::Serial, TDateGroup::SerialFraction};
  } else {
    expression = BuildExpression(name, OptionsOf(name), groups);
  }
  // A trailing "Z" also counts, so "yyyy-mm-ddThh24:mi:ssZ" is zoned, while "ISODate" is not.
  bool zone = name.find("TZR") != std::string_view::npos || name.find("GMT") != std::string_view::npos ||
              name.find("UTC") != std::string_view::npos ||
              (!name.empty() && name.back() == 'Z');
  return TDateFormatEntry{index, std::string(name), TRegex(expression), std::move(groups), zone};
}

std::vector<TDateFormatEntry> BuildTable() {
  std::vector<TDateFormatEntry> table;
  table.reserve(kFormatNames.size());
  // Index is the position in kFormatNames, from 0.
  for (std::size_t i = 0; i < kFormatNames.size(); ++i) table.push_back(MakeEntry(static_cast<int>(i), kFormatNames[i]));
  return table;
}

// Only ASCII letters change; other bytes, including those of multibyte UTF-8, are left as they
// are.
char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const std::array<TDateBuildingBlock, 14>& DateBuildingBlocks() {
  // These are the same patterns the table is built from, plus fixed-length fraction patterns,
  // created once.
  static const std::array<TDateBuildingBlock, 14> blocks = {{
      {"YEAR_4_REG", kYear4},
      {"YEAR_2_REG", kYear2},
      {"MONTH_D_REG", kMonthD},
      {"MONTH_D_2_REG", kMonthD2},
      {"MONTH_W_REG", kMonthW},
      {"DAY_REG", kDay},
      {"DAY_2_REG", kDay2},
      {"HOUR_REG", kHour},
      {"MINUTE_REG", kMinute},
      {"SECOND_REG", kSecond},
      {"F3_REG", R"((\d{3}))"},
      {"F6_REG", R"((\d{6}))"},
      {"F7_REG", R"((\d{7}))"},
      {"F9_REG", R"((\d{9}))"},
  }};
  return blocks;
}

const std::vector<TDateFormatEntry>& DateFormatTable() {
  // A function-local static is built on the first call and never modified, so references to its
  // entries stay valid.
  static const std::vector<TDateFormatEntry> table = BuildTable();
  return table;
}

const TDateFormatEntry* FindDateFormat(std::string_view name) {
  // Keys are views into the entries' Name strings, which live as long as the static table; with a
  // duplicate name, emplace would keep the first.
  static const std::unordered_map<std::string_view, const TDateFormatEntry*> index = [] {
    std::unordered_map<std::string_view, const TDateFormatEntry*> m;
    for (const TDateFormatEntry& e : DateFormatTable()) m.emplace(e.Name, &e);
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// ISODate has no groups, so it is answered by name. Otherwise the first date-carrying group
// returns true, and formats made only of time, zone or SerialFraction groups end with false.
bool HasDatePart(const TDateFormatEntry& entry) {
  if (entry.Name == kIsoDate) return true;
  for (TDateGroup group : entry.Groups) {
    switch (group) {
      case TDateGroup::Year4:
      case TDateGroup::Year2:
      case TDateGroup::Century:
      case TDateGroup::YearLow:
      case TDateGroup::Month:
      case TDateGroup::MonthName:
      case TDateGroup::Day:
      case TDateGroup::Serial:
        return true;
      case TDateGroup::Hour:
      case TDateGroup::Minute:
      case TDateGroup::Second:
      case TDateGroup::Fraction:
      case TDateGroup::AmPm:
      case TDateGroup::Word:
      case TDateGroup::ZoneHour:
      case TDateGroup::ZoneMinute:
      case TDateGroup::SerialFraction:
        break;
    }
  }
  return false;
}

// The scan starts after the opening quote; a doubled quote is skipped as an escaped quote, and the
// first lone quote closes. Anything after it is not returned.
std::string_view DequoteText(std::string_view text, char quote, std::string& buffer) {
  if (text.empty() || text[0] != quote) return text;
  std::size_t i = 1;
  bool doubled = false;
  while (i < text.size()) {
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        doubled = true;
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  if (i >= text.size()) return text;  // not closed
  std::string_view inner = text.substr(1, i - 1);
  // With no doubled quote, the result is a view into text and nothing is copied.
  if (!doubled) return inner;
  buffer.clear();
  for (std::size_t k = 0; k < inner.size(); ++k) {
    buffer.push_back(inner[k]);
    // The extra ++k skips the second quote of a pair. For example, A""B collapses to A"B.
    if (inner[k] == quote) ++k;  // skip the second of a pair
  }
  return buffer;
}

// Building the table here means construction, rather than the first Detect, bears the compile
// cost.
TDateFormatDetector::TDateFormatDetector() { DateFormatTable(); }

// For example, ' "'2024-01-05'" ' is trimmed and upper-cased, loses its double quotes and then its
// single quotes, giving 2024-01-05. The result views buffer_ or quoted_.
std::string_view TDateFormatDetector::Normalize(std::string_view value) {
  std::string_view trimmed = Trim(value);
  buffer_.assign(trimmed.data(), trimmed.size());
  for (char& c : buffer_) c = AsciiUpperChar(c);
  std::string_view text = DequoteText(buffer_, '"', quoted_);
  // Pointer equality tells whether DequoteText collapsed into quoted_ or returned a slice of
  // buffer_.
  if (text.data() == quoted_.data()) {
    // The dequoted text lives in quoted_: move it to buffer_ so that the
    // single-quote step may use quoted_ again.
    buffer_.swap(quoted_);
    text = buffer_;
  }
  return DequoteText(text, '\'', quoted_);
}

const TDateFormatEntry* TDateFormatDetector::DetectNormalized(std::string_view text) {
  // The first match in table order wins. "01/02/2024" is read as "mm/dd/yyyy", while "13/02/2024"
  // fails the month pattern and falls through to "dd/mm/yyyy". match_ is overwritten by every
  // attempt.
  for (const TDateFormatEntry& entry : DateFormatTable()) {
    if (entry.Expression.Match(text, match_)) return &entry;
  }
  return nullptr;
}

const TDateFormatEntry* TDateFormatDetector::DetectEntry(std::string_view value) {
  return DetectNormalized(Normalize(value));
}

std::string_view TDateFormatDetector::Detect(std::string_view value) {
  const TDateFormatEntry* entry = DetectEntry(value);
  // The name views the static table entry, so it outlives the detector.
  return entry == nullptr ? kCannotDetect : std::string_view(entry->Name);
}

}  // namespace qb
