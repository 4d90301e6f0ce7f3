#pragma once
#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/RttiUtil.h"
#include "format/DateFormatDetector.h"
#include "format/DateLocaleTranslator.h"
#include "format/DateTime.h"
#include "format/Regex.h"
#include "format/FieldType.h"

namespace qb {

// Sample rows: each row a list of value texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

// The parts of a value matched against a format's expression, as views of the
// value (trimmed). An empty view is a part the format does not have.
struct TDateParts {
  std::string_view Year;       // four digits, or the two of "yy"
  std::string_view Century;    // "19" or "20" of "yyyymmdd" (then Year holds the last two)
  std::string_view Month;      // digits, or the name when MonthIsName
  std::string_view Day;
  std::string_view Hour;
  std::string_view Minute;
  std::string_view Second;
  std::string_view Fraction;   // the digits after the seconds
  std::string_view AmPm;       // the designator
  std::string_view ZoneHour;
  std::string_view ZoneMinute;
  char ZoneSign = 0;           // '+', '-' or 0 when the offset has no sign
  bool YearIsTwoDigit = false;  // "yy"
  bool MonthIsName = false;     // "mon"
  bool HasZoneWord = false;     // "GMT", "UTC" or a final "Z"
};

// The date format vocabulary of one database kind: detection, parsing, and the
// conversion of a value text into the kind's notation. This class is the
// generic frame; a kind's dialect overrides the virtual operations.
//
// Conversion state (the format as given, the resolved generic format, the
// value being converted) lives in the object between the start of
// ConvertDateText and its return: the object serves one caller at a time.
// A TObject, so that the class registry can create a kind's dialect by name.
class TDateFormatParser : public TObject {
public:
  TDateFormatParser();
  ~TDateFormatParser() override;
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  // --- virtual operations, in slot order ------------------------------------
  // Fills the list of formats the dialect converts (ConvertibleFormats()).
  // Called once, on first use.
  virtual void InitConvertibleFormats();
  // Converts Value() in place; Format() is the resolved generic format.
  virtual void ConvertValue();
  // Last step of every conversion, on Value().
  virtual void FinishValue();
  // The dialect's spelling of a generic format name.
  virtual std::string FormatName(std::string_view genericName);
  // The detected format of a value through FormatName, or DefaultFormat().
  virtual std::string DetectFormat(std::string_view value);
  // The format text for the kind's text-to-date function.
  virtual std::string FunctionFormat(std::string_view format, TFieldType fieldType);

  // --- operations -------------------------------------------------------------
  // FormatName("yyyy-mm-dd hh24:mi:ss").
  std::string DefaultFormat();
  // The detection of the last non-empty value of column `column`, or
  // "CANNOT DETECT" when there is none (or the first row is too short).
  std::string DetectColumnFormat(const TSampleRows& rows, std::size_t column);
  // Reads a value of a known format (dialect or generic name; "detect per
  // record" detects the value's own). The value is read as detection sees it:
  // trimmed, in any letter case, out of enclosing quotes. A value that does
  // not fit the format gives 1 January 1900 00:00:00.000. Month names may be
  // abbreviations or full names, English or the locale's; spreadsheet serials
  // and ISODate(...) values are read as what they stand for. Throws
  // qb::Exception for a format without expression ("Auto Detect"), an
  // impossible date or time, or a month name that names no month.
  TDateTime ParseDate(std::string_view value, std::string_view format);
  // Reads a value of a date column as a date: in the format given when the
  // value fits it, otherwise in the value's own detected format (a
  // spreadsheet serial, "yyyymm" or "yymmdd" only when it is the format
  // given: a number alone is no date). Returns the table entry of the format
  // the value was read in, nullptr when it reads as no date (no format fits,
  // or the date or time it names is impossible). Never throws. A time of day
  // alone reads as a time on 1 January 1900, as ParseDate reads it. A caller
  // that reads a column may pass the entry the value before was read in as
  // likely: it is tried after the format given, before the detection (the
  // values of a column mostly share one form, and detection tries up to 88).
  const TDateFormatEntry* ReadDate(std::string_view value, std::string_view format, TDateTime& result,
                                   const TDateFormatEntry* likely = nullptr);
  // Whether the value, as detection sees it, has the form of the format.
  bool Fits(std::string_view value, const TDateFormatEntry& entry);
  // The value in the dialect's notation: empty stays empty; the format is
  // resolved to its generic name ("detect per record": the value's own);
  // ConvertValue converts a value of a convertible format, a spreadsheet
  // serial becomes "yyyy-mm-dd", "hh:nn:ss" or "yyyy-mm-dd hh:nn:ss", others
  // stay; FinishValue ends every conversion. Throws qb::Exception "'%g' is not
  // a valid date and time" for a serial out of range. The returned text stays
  // valid until the next call.
  const std::string& ConvertDateText(std::string_view value, std::string_view format);
  // "Auto Detect" followed by the dialect names of all detection formats.
  const std::vector<std::string>& FormatNames();
  // The generic name of a dialect name; the name itself when not known.
  std::string_view GenericFormatName(std::string_view format);
  // Empties the two caches of formats seen with local names (the SQL writer
  // calls this when it prepares its statement template).
  void ClearLocalNameCaches();

  TDateFormatDetector& Detector() { return detector_; }
  const TDateLocaleTranslator& Translator() const { return translator_; }

  // Matches a value against the expression of a generic format and collects
  // its parts (views of value). False when the format has no expression or
  // the value does not match.
  bool MatchParts(std::string_view value, std::string_view genericFormat, TDateParts& parts);

protected:
  // Conversion state.
  std::string& Value() { return value_; }
  const std::string& GivenFormat() const { return givenFormat_; }
  const std::string& Format() const { return format_; }
  // The table entry of Format(), or nullptr.
  const TDateFormatEntry* FormatEntry() const { return formatEntry_; }
  // A second buffer a dialect may build a converted value in (then swap it
  // with Value()), so that no conversion needs a new string.
  std::string& Scratch() { return scratch_; }
  // The list InitConvertibleFormats fills (generic names).
  std::vector<std::string>& ConvertibleFormats() { return convertible_; }

  // Value preparation steps, each acting on Value() with Format().
  void CutFraction();           // fraction after the seconds
  void CutZone();               // trailing zone offset, "GMT", "UTC"
  void UnwrapIsoDate();         // ISODate("...") -> ...
  void TToSpace();              // first "T" -> " "
  void CutZ();                  // trailing "Z"
  void CutDayName();            // leading day name of "dy" formats
  void LocalAmPmToEnglish();    // when Format() has "AM" and the value local designators
  void LocalMonthsToEnglish();  // when Format() has "MON" and the value local month names
  void MonthNamesToNumbers();   // when Format() has "MON"
  void TrimValue();
  // FormatName of a format, ISODate formats named as kIsoDateFormat.
  std::string IsoFormat(std::string_view format);

private:
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  void Prepare();
  bool ReadIn(std::string_view value, const TDateFormatEntry& entry, TDateTime& result);
  void Resolve(std::string_view format);
  void SetFormat(const TDateFormatEntry* entry, std::string_view name);
  bool IsConvertible() const;
  void ConvertSerial();

  TDateFormatDetector detector_;
  TDateLocaleTranslator translator_;
  TRegexMatch match_;
  bool prepared_ = false;
  std::vector<std::string> convertible_;
  std::bitset<128> convertibleEntries_;  // by table index
  std::vector<std::string> formatNames_;
  std::unordered_map<std::string, std::string, TNameHash, std::equal_to<>> dialectToGeneric_;
  std::vector<std::string> localAmPmFormats_;
  std::vector<std::string> localMonthFormats_;
  char decimalSeparator_ = '.';
  // Conversion state.
  bool resolved_ = false;
  std::string givenFormat_;
  bool perRecord_ = false;
  std::string format_;
  const TDateFormatEntry* formatEntry_ = nullptr;
  bool hasAm_ = false;         // "AM"
  bool hasMon_ = false;        // "MON" in upper case
  bool hasFraction_ = false;   // "f"
  bool hasTzr_ = false;        // "TZR"
  bool hasDy_ = false;         // "dy"
  bool hasDyComma_ = false;    // "dy,"
  bool isIsoDate_ = false;     // "ISODate"
  std::string value_;
  std::string scratch_;
};

// A plain parser, for structures without a database kind.
std::unique_ptr<TDateFormatParser> CreateDateFormatParser();

}  // namespace qb
