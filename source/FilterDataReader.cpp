/*
 * Implements the filtering readers: a column reader that maps each output column to a source
 * column from a list of decimal texts, and a row reader that renumbers the inner reader's rows as
 * a window. Calls they do not override go straight to the inner reader. A bad list entry is stored
 * as a marker and parsed again when its column is used, so the error arises there rather than when
 * the reader is made or opened.
 */
#include "source/FilterDataReader.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/Error.h"

namespace qb {

namespace {
constexpr int kBadEntry = INT_MIN;
}  // namespace

int StrToInt(std::string_view text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  bool plus = false;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    plus = true;
  }
  int value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  // "  7", " +7" and "-7" are accepted. Refused are an empty or all-blank text, "+-7" (from_chars
  // reads the minus itself), trailing blanks or other characters, and values beyond int.
  if (digits.empty() || (plus && digits.front() == '-') || ec != std::errc() || ptr != end)
    throw Exception("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

std::string TFilterDataReader::DescribeReader() {
  return "FilterDataReader class " + ClassName() + "\r\n" + " " + inner_->DescribeReader();
}

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>* columnIndexes)
    : TFilterDataReader(inner), columnIndexes_(columnIndexes) {
  ParseColumns();
}

void TPartColumnDataReader::ParseColumns() {
  sources_.clear();
  if (!columnIndexes_) return;
  sources_.reserve(columnIndexes_->size());
  for (const std::string& text : *columnIndexes_) {
    try {
      sources_.push_back(StrToInt(text));
    } catch (const Exception&) {
      sources_.push_back(kBadEntry);  // raised when the column is used
    }
  }
}

void TPartColumnDataReader::Open() {
  // Re-reading the list at each Open takes up edits the source options made to it since the reader
  // was built.
  ParseColumns();
  TFilterDataReader::Open();
}

int TPartColumnDataReader::SourceColumn(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= sources_.size())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  const int source = sources_[static_cast<std::size_t>(index)];
  // Parsing the same text again throws the message the constructor swallowed; sources_ holds
  // kBadEntry only when the list pointer was non-null.
  if (source == kBadEntry) StrToInt((*columnIndexes_)[static_cast<std::size_t>(index)]);  // raises
  return source;
}

std::string TPartColumnDataReader::FieldName(int index) {
  const int source = SourceColumn(index);
  return source == -1 ? std::string() : Inner()->FieldName(source);
}

std::string_view TPartColumnDataReader::Value(int index) {
  const int source = SourceColumn(index);
  return source == -1 ? std::string_view() : Inner()->Value(source);
}

std::string_view TPartColumnDataReader::FilteredValue(int index) {
  const int source = SourceColumn(index);
  return source == -1 ? std::string_view() : Inner()->FilteredValue(source);
}

bool TPartColumnDataReader::BlobBytes(int index, std::string_view& bytes) {
  const int source = SourceColumn(index);
  return source != -1 && Inner()->BlobBytes(source, bytes);
}

bool TPartColumnDataReader::IsNull(int index) {
  const int source = SourceColumn(index);
  return source == -1 ? false : Inner()->IsNull(source);
}

// A column without a source holds no value of the source: its empty text
// follows the rules of its destination column.
TStorageClass TPartColumnDataReader::StorageClass(int index) {
  const int source = SourceColumn(index);
  return source == -1 ? scUnknown : Inner()->StorageClass(source);
}

TPartColumnDataReader* TPartColumnDataReaderAdapter::Wrap(TDataReader* inner,
                                                          const std::vector<std::string>* columnIndexes) {
  reader_.reset();
  reader_ = std::make_unique<TPartColumnDataReader>(inner, columnIndexes);
  return reader_.get();
}

TPartRowDataReader::TPartRowDataReader(TDataReader* inner, std::int64_t rowsToShow, std::int64_t firstRow)
    : TFilterDataReader(inner), rowsToShow_(rowsToShow), firstRow_(firstRow) {}

std::int64_t TPartRowDataReader::RecordCount() {
  // When the inner count is unknown, the window's size is taken as its count, and a negative size
  // counts as 0.
  if (Inner()->IsCountUnknown()) return std::max<std::int64_t>(rowsToShow_, 0);
  // The count runs from firstRow to the inner end, capped at rowsToShow. With 10 inner rows,
  // firstRow 4 and rowsToShow 5 it is min(7, 5) = 5; firstRow 12 gives -1, clamped to 0.
  std::int64_t count = Inner()->RecordCount() + 1 - firstRow_;
  count = std::min(count, rowsToShow_);
  return std::max<std::int64_t>(count, 0);
}

std::int64_t TPartRowDataReader::RecNo() const { return Inner()->RecNo() - firstRow_ + 1; }

void TPartRowDataReader::GotoIndex(std::int64_t recNo) { Inner()->GotoIndex(recNo + firstRow_ - 1); }

bool TPartRowDataReader::HasNext() {
  if (!Inner()->HasNext()) return false;
  const std::int64_t recNo = RecNo();
  // With firstRow 4 and 5 rows shown, inner row 9 is record 6, past the count, so HasNext is false
  // though the inner reader still has rows.
  return recNo >= 1 && recNo <= RecordCount();
}

}  // namespace qb
