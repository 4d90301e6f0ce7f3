/*
 * Settle builds one entry per output column before the first record, and Render, IsNull and
 * ReadSerial index into those entries for each value. Date columns point into a separate list that
 * also records the last form each column was read in, so that list changes as values are read. One
 * date parser is made for the destination's database type at the first date column and is shared
 * by all of them. DateText and DetectedNumberFormat return views or references into buffers this
 * object owns.
 */
#include "writer/ColumnForms.h"

#include "format/DateFormatDialects.h"
#include "format/DateFormatParser.h"

namespace qb {

TColumnForms::TColumnForms() = default;
TColumnForms::~TColumnForms() = default;

void TColumnForms::Settle(const TTableStruct* dest, const std::vector<std::string>& names, bool withNull) {
  // Everything is reset before the early return, so a Settle without a structure leaves no columns
  // from an earlier Settle.
  plain_ = true;
  columns_.assign(names.size(), TColumn{});
  dates_.clear();
  detectedFormats_.clear();
  if (dest == nullptr) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TColumn& column = columns_[i];
    if (const std::string* nullIf = dest->NullIfs().Find(names[i]); withNull && nullIf != nullptr && !nullIf->empty()) {
      column.HasNullIf = true;
      column.NullIf = *nullIf;
    }
    const std::string* stored = dest->DateFormats().Find(names[i]);
    // Whitespace around the stored format is trimmed before it is compared.
    const std::string_view format = stored == nullptr ? std::string_view() : Trim(*stored);
    if (format.empty() || SameTextAscii(format, kNotADate)) continue;
    if (!parser_) parser_ = NewDateFormatParser(dest->DBType());
    TDateColumn date;
    date.Format = format;
    // Detected columns keep no entry or pattern; DetectedNumberFormat chooses their number format
    // for each value.
    date.Detected = SameTextAscii(format, kAutoDetect) || SameTextAscii(format, kDetectPerRecord);
    if (!date.Detected) {
      date.Entry = FindDateFormat(parser_->GenericFormatName(format));
      date.Pattern = TDatePattern(parser_->GenericFormatName(format));
      // A name with nothing of a date in it would write every date as the
      // same text: such a column is no date column.
      if (!date.Pattern.HasFields()) continue;
      date.NumberFormat = date.Pattern.SpreadsheetFormat();
    }
    // The column refers to its date entry by index, because dates_ may reallocate as it grows.
    column.Date = static_cast<int>(dates_.size());
    dates_.push_back(std::move(date));
  }
  // plain_ lets Find answer at once when no column needs anything.
  for (const TColumn& column : columns_) plain_ = plain_ && !column.HasNullIf && column.Date < 0;
}

const TDateFormatEntry* TColumnForms::ReadDate(TDateColumn& date, std::string_view value, TDateTime& read) {
  // Passing date.Last makes the parser try the previous value's form first. Last is replaced only
  // on success, so a value that reads as no date leaves it unchanged.
  const TDateFormatEntry* entry = parser_->ReadDate(value, date.Format, read, date.Last);
  if (entry != nullptr) date.Last = entry;
  return entry;
}

std::string_view TColumnForms::DateText(const TColumn& column, std::string_view value) {
  TDateColumn& date = dates_[static_cast<std::size_t>(column.Date)];
  // These columns name no format to write in, so their values pass through as stored.
  if (date.Detected) return value;
  // In the column's format already: as stored (whether or not the date it
  // names exists, it is no date of another form).
  if (date.Entry != nullptr && parser_->Fits(value, *date.Entry)) return value;
  TDateTime read;
  const TDateFormatEntry* entry = ReadDate(date, value, read);
  // A value read in the column's own format that Fits rejected is also kept as stored.
  if (entry == nullptr || entry == date.Entry) return value;
  // More digits of a fraction than the milliseconds: those the value has.
  TDateParts parts;
  if (date.Pattern.FractionDigits() > 3)
    parser_->MatchParts(parser_->Detector().Normalize(value), entry->Name, parts);
  text_.clear();
  // parts.Fraction stays default unless the pattern has more than three fraction digits. text_ is
  // reused, so the view lasts until the next call.
  date.Pattern.Append(text_, read, parts.Fraction);
  return text_;
}

bool TColumnForms::ReadSerial(int index, std::string_view value, double& serial, std::string_view& numberFormat) {
  const TColumn* column = Find(index);
  // Empty values and non-date columns give false, and the caller writes them as it otherwise
  // would.
  if (column == nullptr || column->Date < 0 || value.empty()) return false;
  TDateColumn& date = dates_[static_cast<std::size_t>(column->Date)];
  TDateTime read;
  const TDateFormatEntry* entry = ReadDate(date, value, read);
  if (entry == nullptr) return false;
  if (!HasDatePart(*entry)) {
    // A time of day is the fraction of day 0.
    read.Year = 1899;
    read.Month = 12;
    read.Day = 30;
  }
  serial = DateTimeToSerial(read);
  // Serials 1 to 60 are 1 January to 29 February 1900, and 61 is 1 March 1900. Negative serials
  // fall before 30 December 1899. Serial 0 plus a fraction, a time alone, passes.
  if (serial < 0 || (serial >= 1 && serial < 61)) return false;
  // A detected column shows each value in the form it was read in; other columns use the code made
  // in Settle.
  numberFormat = date.Detected ? DetectedNumberFormat(*entry) : date.NumberFormat;
  return true;
}

const std::string& TColumnForms::DetectedNumberFormat(const TDateFormatEntry& entry) {
  const auto at = static_cast<std::size_t>(entry.Index);
  // The cache is sized to the whole format table at once, so any entry's Index fits. Each code is
  // built on first use and then reused.
  if (detectedFormats_.size() <= at) detectedFormats_.resize(DateFormatTable().size());
  std::string& code = detectedFormats_[at];
  if (code.empty()) code = TDatePattern(entry.Name).SpreadsheetFormat();
  return code;
}

}  // namespace qb
