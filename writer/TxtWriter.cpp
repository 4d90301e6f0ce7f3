#include "writer/TxtWriter.h"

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
}

void TTxtWriter::SetRawDelimiter(std::string_view text) { delimiter_ = text; }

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
  if (quote_ == "\"") special_['"'] = true;
  if (replaceCRLF_) special_['\r'] = special_['\n'] = true;
  anySpecial_ = special_['"'] || special_['\r'];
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
  forms_.Settle(DestTableStruct(), FieldNames());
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
    line_.append(value);
  } else {
    line_ += quote_;
    AppendEscaped(value);
    line_ += quote_;
  }
  if (index < static_cast<int>(FieldNames().size()) - 1 || trailing_) line_ += delimiter_;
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
  std::size_t run = 0;
  for (; i < size; ++i) {
    const unsigned char c = data[i];
    if (!special_[c]) continue;
    line_.append(value.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        line_ += "\"\"";
        break;
      case '\r':
        // CR LF is one line break: one space for the pair.
        line_ += ' ';
        if (i + 1 < size && data[i + 1] == '\n') run = ++i + 1;
        break;
      default:  // a lone LF
        line_ += ' ';
        break;
    }
  }
  line_.append(value.data() + run, size - run);
}

void TTxtWriter::Write() {
  line_ += "\r\n";
  WriteRecord(line_);
}

}  // namespace qb
