#include "writer/TxtWriter.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

TTxtWriter::TTxtWriter() { SettleEscapes(); }

void TTxtWriter::SetDelimiter(std::string_view text) {
  if (text == "TAB")
    delimiter_ = "\t";
  else if (text == "WHITESPACE")
    delimiter_ = " ";
  else
    delimiter_ = text;
  SettleEscapes();
}

void TTxtWriter::SetRawDelimiter(std::string_view text) {
  delimiter_ = text;
  SettleEscapes();
}

void TTxtWriter::SetQuote(std::string_view text) {
  quote_ = text;
  SettleEscapes();
}

void TTxtWriter::SetQuoteChar(char32_t quote) {
  std::string text;
  AppendUtf8(text, quote);
  SetQuote(text);
}

void TTxtWriter::SetReplaceCRLF(bool value) {
  replaceCRLF_ = value;
  SettleEscapes();
}

void TTxtWriter::SettleEscapes() {
  special_.fill(false);
  bare_.fill(false);
  // A quote inside a value is doubled, whatever the quote text, so that a
  // reader given the same quote takes the value back.
  if (!quote_.empty()) special_[static_cast<unsigned char>(quote_[0])] = true;
  if (replaceCRLF_) special_['\r'] = special_['\n'] = true;
  anySpecial_ = !quote_.empty() || replaceCRLF_;
  // What a value written without a quote must not hold.
  if (!delimiter_.empty()) bare_[static_cast<unsigned char>(delimiter_[0])] = true;
  bare_['"'] = true;
  if (!replaceCRLF_) bare_['\r'] = bare_['\n'] = true;
}

void TTxtWriter::SettleColumns() {
  const std::vector<std::string>& names = SourceFieldNames();
  columnKinds_.assign(names.size(), ckNoType);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (const TFieldType* type = SourceFieldTypes().Find(names[i]))
      columnKinds_[i] = IsNumericFieldType(*type) ? ckNumeric : ckText;
  columnsRevision_ = SourceRevision();
}

TTxtWriter::TColumnKind TTxtWriter::ColumnKind(int index) {
  if (columnsRevision_ != SourceRevision()) SettleColumns();
  if (index < 0 || static_cast<std::size_t>(index) >= columnKinds_.size())
    throw Exception("TTxtWriter.SetValue, no source column " + std::to_string(index));
  const TColumnKind kind = columnKinds_[static_cast<std::size_t>(index)];
  if (kind == ckNoType)
    throw Exception("TTxtWriter.SetValue, no field type for source column " + std::to_string(index) + " [" +
                    SourceFieldNames()[static_cast<std::size_t>(index)] + "]");
  return kind;
}

void TTxtWriter::BeforeWork() {
  forms_.Settle(DestTableStruct(), FieldNames(), false);
  OpenFile();
  if (!header_) return;
  line_.clear();
  const std::vector<std::string>& names = FieldNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A name is escaped like a value, so a reader takes it back unchanged.
    line_ += quote_;
    AppendEscaped(names[i]);
    line_ += quote_;
    if (i + 1 < names.size() || trailing_) line_ += delimiter_;
  }
  line_ += "\r\n";
  WriteText(line_);
  line_.clear();
}

void TTxtWriter::SetValue(int index, std::string_view value) {
  if (!forms_.Render(index, value)) {
    SetNullValue(index);
    return;
  }
  if (!quotedNumber_ && ColumnKind(index) == ckNumeric) {
    AppendBare(index, value);
  } else if (quote_.empty()) {
    AppendValue(value);
    if (!Readable(value)) Remarks().Note(TValueRemark::Unprotected, index);
  } else {
    line_ += quote_;
    AppendValue(value);
    line_ += quote_;
  }
  if (index < static_cast<int>(FieldNames().size()) - 1 || trailing_) line_ += delimiter_;
}

// A large value is escaped piece by piece, each piece cut where no quote
// text and no CR LF pair straddles the cut.
void TTxtWriter::AppendValue(std::string_view value) {
  if (value.size() <= kValuePiece) {
    AppendEscaped(value);
    return;
  }
  const std::size_t look = std::max<std::size_t>(quote_.size(), 2) - 1;
  AppendInPieces(
      value, [this](std::string_view piece) { AppendEscaped(piece); },
      [this, look](std::string_view text, std::size_t at) {
        for (std::size_t k = 1; k <= look && k <= at; ++k)
          if (special_[static_cast<unsigned char>(text[at - k])]) return false;
        return true;
      });
}

void TTxtWriter::SetBlobValue(int index, std::string_view bytes) {
  const auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  if (!LargeBlob(bytes) || quote_.empty() || hexDigit(quote_[0]) || !forms_.Plain(index) ||
      (!quotedNumber_ && ColumnKind(index) == ckNumeric)) {
    TFlatFileWriter::SetBlobValue(index, bytes);
    return;
  }
  line_ += quote_;
  AppendHexInPieces(bytes);
  line_ += quote_;
  if (index < static_cast<int>(FieldNames().size()) - 1 || trailing_) line_ += delimiter_;
}

void TTxtWriter::AppendBare(int index, std::string_view value) {
  if (value.size() <= kValuePiece)
    line_.append(value);
  else
    AppendInPieces(value, [this](std::string_view piece) { line_.append(piece); });
  if (!Readable(value)) Remarks().Note(TValueRemark::Unprotected, index);
}

// False when a value written without a quote holds the delimiter, a double
// quote or a line break: a reader would split it or take it otherwise.
bool TTxtWriter::Readable(std::string_view value) const {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!bare_[data[i]]) continue;
    if (data[i] == '"' || data[i] == '\r' || data[i] == '\n') return false;
    if (value.compare(i, delimiter_.size(), delimiter_) == 0) return false;
  }
  return true;
}

// Copies the value through unchanged unless it holds a byte that needs work;
// then copies the runs between such bytes.
void TTxtWriter::AppendEscaped(std::string_view value) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  std::size_t i = 0;
  if (anySpecial_)
    while (i < size && !special_[data[i]]) ++i;
  if (i == size) {
    line_.append(value);
    return;
  }
  const std::size_t quoteSize = quote_.size();
  std::size_t run = 0;
  for (; i < size; ++i) {
    const unsigned char c = data[i];
    if (!special_[c]) continue;
    if (quoteSize > 0 && c == static_cast<unsigned char>(quote_[0])) {
      // The quote doubled; a longer quote text only where all of it stands.
      if (quoteSize == 1 || value.compare(i, quoteSize, quote_) == 0) {
        line_.append(value.data() + run, i - run);
        line_ += quote_;
        line_ += quote_;
        i += quoteSize - 1;
        run = i + 1;
        continue;
      }
    }
    if (!replaceCRLF_ || (c != '\r' && c != '\n')) continue;
    line_.append(value.data() + run, i - run);
    run = i + 1;
    // CR LF is one line break: one space for the pair; a lone CR or LF one
    // space too.
    line_ += ' ';
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') run = ++i + 1;
  }
  line_.append(value.data() + run, size - run);
}

void TTxtWriter::Write() {
  line_ += "\r\n";
  WriteRecord(line_);
}

}  // namespace qb
