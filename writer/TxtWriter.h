#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writer/ColumnForms.h"
#include "writer/FileWriter.h"

namespace qb {

// Delimited text (TXT, CSV, TSV, and the bad-record file): one line per
// record, each value wrapped in the quote text, values separated by the
// delimiter text, optionally a header line of column names; every line ends
// with CR LF. Quote and delimiter are texts of any length.
//
// Value rules: the quote text inside a value is doubled, whatever the quote
// (a double quote, a single quote, a longer text), so a reader given that
// quote takes every value back; with ReplaceCRLF, every line break becomes
// one space: CR LF, a lone CR and a lone LF alike. Header names are escaped
// the same way. With QuotedNumber off, values of numeric source columns are
// written exactly as they are. NULL is written as the empty value. A value
// written without a quote (no quote, or a bare number) that holds the
// delimiter, a double quote or a line break is counted in the remarks.
// The column map's forms (TColumnForms): a value of a date column is written
// in the column's date format.
class TTxtWriter : public TFlatFileWriter {
public:
  TTxtWriter();

  // "TAB" gives a tab, "WHITESPACE" one space (exact, case-sensitive); any
  // other text is taken as it is.
  void SetDelimiter(std::string_view text);
  void SetRawDelimiter(std::string_view text);
  void SetQuote(std::string_view text);
  void SetQuoteChar(char32_t quote);
  void SetHeader(bool value) { header_ = value; }
  void SetTrailing(bool value) { trailing_ = value; }
  void SetQuotedNumber(bool value) { quotedNumber_ = value; }
  void SetReplaceCRLF(bool value);
  // Replaces the source column names (when there is no source structure).
  void SetSourceFieldNames(const std::vector<std::string>& names) { ReplaceSourceFieldNames(names); }

  const std::string& Delimiter() const { return delimiter_; }
  const std::string& Quote() const { return quote_; }
  bool Header() const { return header_; }
  bool Trailing() const { return trailing_; }
  bool QuotedNumber() const { return quotedNumber_; }
  bool ReplaceCRLF() const { return replaceCRLF_; }

  // Opens the file and writes the header line when Header is set.
  void BeforeWork() override;
  void NewRecord() override {
    DropRecordPart();
    line_.clear();
  }
  void SetValue(int index, std::string_view value) override;
  void SetBlobValue(int index, std::string_view bytes) override;
  // Writes the line followed by CR LF.
  void Write() override;

  // The line being built (for tests and the bad-record file's messages).
  const std::string& Line() const { return line_; }

private:
  enum TColumnKind : std::uint8_t { ckText, ckNumeric, ckNoType };

  void SettleEscapes();
  void SettleColumns();
  void AppendEscaped(std::string_view value);
  void AppendValue(std::string_view value);
  void AppendBare(int index, std::string_view value);
  bool Readable(std::string_view value) const;
  TColumnKind ColumnKind(int index);

  std::string delimiter_;
  std::string quote_;
  bool header_ = false;
  bool trailing_ = false;
  bool quotedNumber_ = true;
  bool replaceCRLF_ = true;

  // Settled from the options: the bytes a value must be scanned for.
  std::array<bool, 256> special_{};
  bool anySpecial_ = false;
  // The bytes that may make a value written without a quote unreadable.
  std::array<bool, 256> bare_{};
  // Settled from the source columns when QuotedNumber is off.
  std::vector<TColumnKind> columnKinds_;
  std::uint64_t columnsRevision_ = UINT64_MAX;
  TColumnForms forms_;
};

}  // namespace qb
