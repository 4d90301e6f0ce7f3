#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/DatePattern.h"
#include "platform/Utf8.h"
#include "source/TableStruct.h"

namespace qb {

class TDateFormatParser;
struct TDateFormatEntry;

// What the column map asks of the values of each destination column, settled
// once before the first record: its date format and its NullIf text, looked
// up by destination column name (the names the column map keeps them under).
//
//   - NullIf: in a format with a NULL of its own (JSON null, a workbook's
//     missing cell), a value equal to the column's NullIf text, ignoring
//     letter case, stands for NULL; the writer writes it as it writes NULL.
//     Formats whose NULL is the empty text (TXT, CSV, TSV, HTML, XML) keep
//     such a value as it is: nothing would tell it from an empty text, and
//     every column of the windows starts with the NullIf "NULL". An empty
//     NullIf text is none (the session file's form for "no null text").
//   - Date format (one other than empty and "Not A Date"): a value is read
//     as a date in that format when it fits it, otherwise in its own
//     detected format (TDateFormatParser::ReadDate; the form the value
//     before was read in is tried first). Text formats write a
//     value that has the column's format already as it is stored (so
//     nothing of it is lost: digits beyond the milliseconds, its spelling),
//     and a date of another form in the column's format; workbooks make
//     every date a date cell shown in the column's format. A value that
//     reads as no date is written as it is stored. "Auto Detect" and
//     "detect per record" name no format to write in: text formats write
//     such values as they are, workbooks as dates shown in the format each
//     value was read in.
//
// Columns with neither cost one look-up per value and nothing else.
class TColumnForms {
public:
  TColumnForms();
  ~TColumnForms();
  TColumnForms(const TColumnForms&) = delete;
  TColumnForms& operator=(const TColumnForms&) = delete;

  // Settles the columns of names (destination names, in output order) from
  // the structure's date formats and, for a format with a NULL of its own
  // (withNull), its NullIf texts; without a structure every column is plain.
  void Settle(const TTableStruct* dest, const std::vector<std::string>& names, bool withNull);

  // True when the column has neither a NullIf text nor a date format.
  bool Plain(int index) const { return Find(index) == nullptr; }

  // True when the value stands for NULL in the column.
  bool IsNull(int index, std::string_view value) const {
    const TColumn* column = Find(index);
    return column != nullptr && column->HasNullIf && SameText(value, column->NullIf);
  }

  // Text formats: false when the value stands for NULL. Otherwise true, and
  // the value of a date column that reads as a date is replaced by its text
  // in the column's format (a view of a buffer of this object, valid until
  // the next call).
  bool Render(int index, std::string_view& value) {
    const TColumn* column = Find(index);
    if (column == nullptr) return true;
    if (column->HasNullIf && SameText(value, column->NullIf)) return false;
    if (column->Date >= 0 && !value.empty()) value = DateText(*column, value);
    return true;
  }

  // Workbooks: true when the value of a date column reads as a date that a
  // spreadsheet can hold (a time of day alone, or a day from 1 March 1900 on:
  // spreadsheets count a 29 February 1900 that never was, and no days before
  // 1900). serial then holds the days since 30 December 1899 with the time as
  // the fraction, and numberFormat the cell's number format code (valid while
  // this object lives).
  bool ReadSerial(int index, std::string_view value, double& serial, std::string_view& numberFormat);

private:
  struct TColumn {
    bool HasNullIf = false;
    std::string NullIf;
    int Date = -1;  // index into dates_
  };
  struct TDateColumn {
    std::string Format;  // as the parser names it
    bool Detected = false;  // "Auto Detect", "detect per record"
    const TDateFormatEntry* Entry = nullptr;  // of Format, when it has one
    const TDateFormatEntry* Last = nullptr;   // the form the value before was read in
    TDatePattern Pattern;
    std::string NumberFormat;
  };

  const TColumn* Find(int index) const {
    if (plain_ || index < 0 || static_cast<std::size_t>(index) >= columns_.size()) return nullptr;
    const TColumn& column = columns_[static_cast<std::size_t>(index)];
    return column.HasNullIf || column.Date >= 0 ? &column : nullptr;
  }
  std::string_view DateText(const TColumn& column, std::string_view value);
  // Reads a value of the date column; remembers the form it was read in.
  const TDateFormatEntry* ReadDate(TDateColumn& date, std::string_view value, TDateTime& read);
  const std::string& DetectedNumberFormat(const TDateFormatEntry& entry);

  bool plain_ = true;
  std::vector<TColumn> columns_;
  std::vector<TDateColumn> dates_;
  std::unique_ptr<TDateFormatParser> parser_;
  // Number formats of the formats values were detected in, by table index.
  std::vector<std::string> detectedFormats_;
  std::string text_;
};

}  // namespace qb
