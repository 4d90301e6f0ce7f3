#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "writer/ColumnForms.h"
#include "writer/FileWriter.h"

namespace qb {

class TDateFormatParser;

// JSON: one object per record with one member per column, in one of four
// layouts (JsonFormat, compared exactly): "Array With Name" (the array in a
// member named ArrayName of an outer object), "Array Without Name" (a bare
// array), "One By One" (objects separated by commas) and, for every other
// value, the line layout (one compact object per line).
//
// Values:
//   - NULL is null, whatever the column's type; so is a value equal to the
//     column map's NullIf text of its destination column (TColumnForms);
//   - a date column (a date format in the destination structure) is written
//     as the ISO 8601 text yyyy-mm-ddThh:nn:ss.zzzZ of the value read as a
//     date (in the column's format, or else in its own detected format, see
//     TDateFormatParser::ReadDate); a value that reads as no date is kept as
//     quoted text;
//   - in ftFloat columns the locale's decimal separator becomes ".";
//   - numeric and Boolean columns (by source type, or by the numeric columns
//     of the destination structure when there are no source types) are bare
//     when the value is a JSON number (or true/false for Booleans), null when
//     empty, and quoted otherwise;
//   - a text that starts and ends with braces or brackets is embedded bare
//     when it is valid JSON, and quoted otherwise;
//   - strings escape the double quote, the backslash and every control
//     character; with the "ANSI" encoding every non-ASCII character is
//     written as \u escape, so nothing is lost to the code page;
//   - a BLOB, and every value of a binary column, is a string of its bytes
//     in upper-case hexadecimal, as the reader delivers it (never a number,
//     a date or embedded JSON);
//   - a text that is no UTF-8 is written as {"$base64":"..."}.
// Member names are escaped the same way; a name that repeats an earlier one
// gets "_2", "_3"... so no member hides another.
class TJsonWriter : public TFlatFileWriter {
public:
  TJsonWriter();
  ~TJsonWriter() override;

  void SetJsonFormat(std::string_view value) { jsonFormat_ = value; }
  void SetArrayName(std::string_view value) { arrayName_ = value; }
  const std::string& JsonFormat() const { return jsonFormat_; }
  const std::string& ArrayName() const { return arrayName_; }
  int FieldCount() const { return fieldCount_; }
  char DecimalSeparator() const { return decimalSeparator_; }

  void BeforeWork() override;
  void NewRecord() override;
  void SetValue(int index, std::string_view value) override;
  void SetStoredValue(int index, std::string_view value, TStorageClass storage) override;
  void SetNullValue(int index) override;
  void SetBlobValue(int index, std::string_view bytes) override;
  void Write() override;
  // Closes the last record without its separator, writes the closing of the
  // layout (no line end after it) and closes the file.
  void AfterWork() override;
  bool NeedReadSourceSample() override { return true; }
  // Text that is no UTF-8 keeps its bytes in a base64 form, and "ANSI" files
  // escape what the code page lacks: values arrive as they are stored.
  TTextNeeds TextNeeds() const override { return {}; }
  // Detects date formats and numeric columns of the destination structure.
  void ReadSourceSample(const TSampleRows& rows) override;

  // The record being built (for tests).
  const std::string& Line() const { return line_; }

private:
  enum class TLayout : std::uint8_t { WithName, WithoutName, OneByOne, Lines };
  enum TColumnKind : std::uint8_t { ckText, ckNumeric, ckBoolean, ckNoType };
  struct TColumn {
    std::string DateFormat;
    TColumnKind Kind = ckText;
    bool Float = false;
    bool Binary = false;
  };

  void SettleColumns();
  TColumn& Column(int index);
  bool AppendDate(std::string_view value, const std::string& format);
  void AppendKey(int index);
  void AppendString(std::string_view value);
  void AppendLargeString(std::string_view value);
  void AppendEmbedded(std::string_view value);
  TDateFormatParser& DateParser();

  std::string jsonFormat_;
  std::string arrayName_;
  int fieldCount_ = 0;
  char decimalSeparator_ = '.';

  TLayout layout_ = TLayout::Lines;
  bool ansi_ = false;
  bool separatorDue_ = false;
  bool memberWritten_ = false;  // in the current record
  // Per destination column: indentation, quoted name and colon.
  std::vector<std::string> keys_;
  std::vector<TColumn> columns_;
  std::uint64_t columnsRevision_ = UINT64_MAX;
  bool columnsDirty_ = true;
  std::string scratch_;
  std::string nesting_;
  std::unique_ptr<TDateFormatParser> dateParser_;
  TColumnForms forms_;
};

// True when text is exactly one JSON number (RFC 8259 grammar).
bool IsJsonNumber(std::string_view text);
// True when text is exactly one JSON value (blanks around it allowed), with
// strings of well-formed UTF-8 and nesting no deeper than 512 levels. nesting
// is a reusable buffer.
bool IsJsonText(std::string_view text, std::string& nesting);

}  // namespace qb
