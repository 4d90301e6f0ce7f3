/*
 * Writes a record set as JSON in one of four layouts, choosing the form of each value by the
 * column's type. BeforeWork fixes the layout, builds each column's escaped member key and writes
 * the layout's opening. Each record then runs NewRecord, one value call per column and Write,
 * building its text in line_. Column kinds and date formats come lazily from SettleColumns, which
 * is redone after a sample is read or when the source revision changes. Embedded JSON is checked
 * by an iterative scanner before it is written bare.
 */
#include "writer/JsonWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "format/DateFormatDetector.h"
#include "format/DateFormatDialects.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/Utf8.h"
#include "writer/ValueText.h"

namespace qb {

namespace {

// What a byte of a string value asks for.
enum TJsonByte : std::uint8_t { jbCopy, jbEscape, jbControl, jbHigh };

// Controls below 0x20 and the quote and backslash need an escape. Every byte from 0x80 starts or
// continues a multi-byte sequence, and all other bytes are copied.
constexpr std::array<std::uint8_t, 256> MakeJsonTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = jbControl;
  table['"'] = jbEscape;
  table['\\'] = jbEscape;
  for (int c = 0x80; c < 0x100; ++c) table[c] = jbHigh;
  return table;
}

constexpr std::array<std::uint8_t, 256> kJsonTable = MakeJsonTable();

void AppendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += "\\u00";
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 15];
      break;
  }
}

void AppendUnicodeEscape(std::string& out, char32_t c) {
  const auto unit = [&out](unsigned long u) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += "0123456789abcdef"[(u >> shift) & 15];
  };
  if (c > 0xFFFF) {
    c -= 0x10000;
    unit(0xD800 + (c >> 10));
    unit(0xDC00 + (c & 0x3FF));
  } else {
    unit(c);
  }
}

// Appends the content of a JSON string (without its quotes). Copies the value
// through unchanged unless a byte needs work. False (and out as it was) when
// the value is no UTF-8.
bool AppendJsonEscaped(std::string& out, std::string_view value, bool ansi) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  std::size_t i = 0;
  while (i < size && kJsonTable[data[i]] == jbCopy) ++i;
  if (i == size) {
    out.append(value);
    return true;
  }
  // mark lets a failed decode cut out back to its length before this call.
  const std::size_t mark = out.size();
  std::size_t run = 0;
  for (; i < size; ++i) {
    const unsigned char c = data[i];
    switch (static_cast<TJsonByte>(kJsonTable[c])) {
      case jbCopy:
        continue;
      case jbEscape:
        out.append(value.data() + run, i - run);
        out += '\\';
        out += static_cast<char>(c);
        run = i + 1;
        break;
      case jbControl:
        out.append(value.data() + run, i - run);
        AppendControl(out, c);
        run = i + 1;
        break;
      case jbHigh: {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8Sequence(data + i, size - i, cp);
        if (length == 0) {
          out.resize(mark);
          return false;
        }
        if (ansi) {
          out.append(value.data() + run, i - run);
          AppendUnicodeEscape(out, cp);
          run = i + length;
        }
        i += length - 1;
        break;
      }
    }
  }
  out.append(value.data() + run, size - run);
  return true;
}

// Writes value as exactly digits decimal digits, padded with zeros on the left, so 7 with 2 digits
// gives "07".
void AppendDigits(std::string& out, int value, int digits) {
  char buf[12];
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf, static_cast<std::size_t>(digits));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A JSON value scanner over text; an explicit stack keeps deep nesting from
// using the call stack.
class TJsonScanner {
public:
  // The caller's buffer serves as the stack of open brackets and is emptied first, so one buffer
  // can be reused for every call.
  TJsonScanner(std::string_view text, std::string& nesting) : text_(text), nesting_(nesting) { nesting_.clear(); }

  // Reads the first value, then loops over the open containers. A comma reads the next member or
  // element of the innermost one, its matching bracket pops it, and anything else fails. Once the
  // stack is empty, only blanks may follow, so "[1] x" fails.
  bool Run() {
    SkipBlanks();
    if (!Value()) return false;
    for (;;) {
      SkipBlanks();
      if (nesting_.empty()) return at_ == text_.size();
      const char open = nesting_.back();
      if (Peek() == ',') {
        ++at_;
        SkipBlanks();
        if (open == '{' && !Member()) return false;
        if (open == '[' && !Value()) return false;
      } else if (Peek() == (open == '{' ? '}' : ']')) {
        ++at_;
        nesting_.pop_back();
      } else {
        return false;
      }
    }
  }

private:
  static constexpr std::size_t kMaxDepth = 512;

  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Member() {
    if (!String()) return false;
    SkipBlanks();
    if (Peek() != ':') return false;
    ++at_;
    SkipBlanks();
    return Value();
  }
  // One value; an opened object or array leaves its first member or element
  // read and its bracket on the stack.
  bool Value() {
    switch (Peek()) {
      case '{':
      case '[': {
        const char open = text_[at_++];
        if (nesting_.size() >= kMaxDepth) return false;
        nesting_ += open;
        SkipBlanks();
        if (Peek() == (open == '{' ? '}' : ']')) {
          ++at_;
          nesting_.pop_back();
          return true;
        }
        return open == '{' ? Member() : Value();
      }
      case '"':
        return String();
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number();
    }
  }
  // Takes the longest run of characters a number may hold, then checks it with IsJsonNumber, so
  // "1-2" is taken whole and rejected. An empty run, as at an unknown letter, fails too.
  bool Number() {
    const std::size_t start = at_;
    while (at_ < text_.size() && (IsDigit(text_[at_]) || text_[at_] == '-' || text_[at_] == '+' ||
                                  text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
      ++at_;
    return at_ > start && IsJsonNumber(text_.substr(start, at_ - start));
  }
  bool String() {
    if (Peek() != '"') return false;
    ++at_;
    const auto* data = reinterpret_cast<const unsigned char*>(text_.data());
    while (at_ < text_.size()) {
      const unsigned char c = data[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        const char e = Peek();
        if (e == 'u') {
          // Each of the four characters after the u must be a hex digit; a position past the end
          // tests 'g' and so fails. at_ then skips the u and all four digits.
          for (int k = 1; k <= 4; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(at_ + k < text_.size() ? text_[at_ + k] : 'g'))) return false;
          at_ += 5;
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          ++at_;
        } else {
          return false;
        }
      } else if (c >= 0x80) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8Sequence(data + at_, text_.size() - at_, cp);
        if (length == 0) return false;
        at_ += length;
      } else {
        ++at_;
      }
    }
    return false;
  }

  std::string_view text_;
  std::string& nesting_;
  std::size_t at_ = 0;
};

}  // namespace

// Accepts an optional minus, then a lone 0 or digits without a leading zero, then an optional
// fraction and exponent, each needing at least one digit, and nothing after. "01", "1." and "+1"
// fail, while "-0.5e+3" passes.
bool IsJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  if (i >= n) return false;
  if (text[i] == '0') {
    ++i;
  } else if (IsDigit(text[i])) {
    while (i < n && IsDigit(text[i])) ++i;
  } else {
    return false;
  }
  if (i < n && text[i] == '.') {
    ++i;
    if (i >= n || !IsDigit(text[i])) return false;
    while (i < n && IsDigit(text[i])) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= n || !IsDigit(text[i])) return false;
    while (i < n && IsDigit(text[i])) ++i;
  }
  return i == n;
}

bool IsJsonText(std::string_view text, std::string& nesting) { return TJsonScanner(text, nesting).Run(); }

TJsonWriter::TJsonWriter() = default;
TJsonWriter::~TJsonWriter() = default;

void TJsonWriter::BeforeWork() {
  fieldCount_ = static_cast<int>(FieldNames().size());
  decimalSeparator_ = UserLocale().DecimalSeparator;
  // Any JsonFormat other than the three exact names selects the line layout.
  if (jsonFormat_ == "Array With Name")
    layout_ = TLayout::WithName;
  else if (jsonFormat_ == "Array Without Name")
    layout_ = TLayout::WithoutName;
  else if (jsonFormat_ == "One By One")
    layout_ = TLayout::OneByOne;
  else
    layout_ = TLayout::Lines;
  ansi_ = ChooseEncoding(Encoding()).Encoding == TTextEncoding::Ansi;

  std::string_view indent;
  switch (layout_) {
    case TLayout::WithName:
      indent = "\t\t\t";
      break;
    case TLayout::WithoutName:
      indent = "\t\t";
      break;
    case TLayout::OneByOne:
      indent = "\t";
      break;
    case TLayout::Lines:
      break;
  }
  keys_.clear();
  std::vector<std::string> seen;
  // A repeated name gets the first free suffix from _2 upwards, checked against every key made so
  // far: "a", "a", "a_2" give "a", "a_2" and "a_2_2". A name that is no UTF-8 goes in base64
  // inside the quotes.
  for (const std::string& name : FieldNames()) {
    std::string unique = name;
    for (int n = 2; std::find(seen.begin(), seen.end(), unique) != seen.end(); ++n)
      unique = name + "_" + std::to_string(n);
    seen.push_back(unique);
    std::string key(indent);
    key += '"';
    if (!AppendJsonEscaped(key, unique, ansi_)) AppendBase64(key, unique);
    key += "\":";
    keys_.push_back(std::move(key));
  }
  columnsDirty_ = true;
  separatorDue_ = false;
  forms_.Settle(DestTableStruct(), FieldNames(), true);

  OpenFile();
  // An empty array name falls back to the source table's name, then to the file name without
  // folder or extension.
  if (arrayName_.empty()) arrayName_ = SourceTableName();
  if (arrayName_.empty()) arrayName_ = std::filesystem::path(ResolvedFileName()).stem().string();
  line_.clear();
  if (layout_ == TLayout::WithName) {
    line_ += "{\r\n\t\"";
    if (!AppendJsonEscaped(line_, arrayName_, ansi_)) AppendBase64(line_, arrayName_);
    line_ += "\":\r\n\t[\r\n";
  } else if (layout_ == TLayout::WithoutName) {
    line_ += "[\r\n";
  }
  if (!line_.empty()) WriteText(line_);
  line_.clear();
}

void TJsonWriter::ReadSourceSample(const TSampleRows& rows) {
  // The destination learns date formats and numeric columns from the sample, and columnsDirty_
  // makes the next Column call rebuild the kinds from them.
  if (TTableStruct* dest = DestTableStruct()) dest->ReadSourceSampleForToFile(rows);
  columnsDirty_ = true;
}

// A date format counts unless empty or kNotADate. With source types, a column whose name has no
// type becomes ckNoType, and otherwise the type sets Float, Binary and the kind, with numeric
// checked before Boolean. Without source types, only the destination's numeric columns become
// numeric.
void TJsonWriter::SettleColumns() {
  const std::vector<std::string>& names = SourceFieldNames();
  const TTableStruct* dest = DestTableStruct();
  const bool typed = !SourceFieldTypes().Empty();
  columns_.assign(names.size(), TColumn{});
  for (std::size_t i = 0; i < names.size(); ++i) {
    TColumn& column = columns_[i];
    if (dest) {
      if (const std::string* format = dest->DateFormats().Find(names[i]))
        if (!format->empty() && *format != kNotADate) column.DateFormat = *format;
    }
    if (typed) {
      const TFieldType* type = SourceFieldTypes().Find(names[i]);
      if (!type) {
        column.Kind = ckNoType;
        continue;
      }
      column.Float = *type == ftFloat;
      column.Binary = IsBinaryFieldType(*type);
      column.Kind = IsNumericFieldType(*type) ? ckNumeric : *type == ftBoolean ? ckBoolean : ckText;
    } else if (dest && dest->NumericColumns().Contains(names[i])) {
      column.Kind = ckNumeric;
    }
  }
  columnsRevision_ = SourceRevision();
  columnsDirty_ = false;
}

TJsonWriter::TColumn& TJsonWriter::Column(int index) {
  // The index is checked against both columns_ and keys_, since they are built from different name
  // lists.
  if (columnsDirty_ || columnsRevision_ != SourceRevision()) SettleColumns();
  if (index < 0 || static_cast<std::size_t>(index) >= columns_.size() ||
      static_cast<std::size_t>(index) >= keys_.size())
    throw Exception("TJsonWriter.SetValue, no column " + std::to_string(index));
  return columns_[static_cast<std::size_t>(index)];
}

void TJsonWriter::NewRecord() {
  DropRecordPart();
  line_.clear();
  memberWritten_ = false;
  // The comma after the previous record is written here rather than in Write, so the last record
  // never gets one.
  if (separatorDue_) line_ += ",\r\n";
  switch (layout_) {
    case TLayout::WithName:
      line_ += "\t\t{\r\n";
      break;
    case TLayout::WithoutName:
      line_ += "\t{\r\n";
      break;
    case TLayout::OneByOne:
      line_ += "{\r\n";
      break;
    case TLayout::Lines:
      line_ += '{';
      break;
  }
}

// The separator goes before every member but the first, so a record of a
// later table with fewer columns than the first one ends without a comma.
void TJsonWriter::AppendKey(int index) {
  if (memberWritten_) line_ += layout_ == TLayout::Lines ? "," : ",\r\n";
  memberWritten_ = true;
  line_ += keys_[static_cast<std::size_t>(index)];
}

TDateFormatParser& TJsonWriter::DateParser() {
  if (!dateParser_) {
    dateParser_ = NewDateFormatParser(DestTableStruct() ? DestTableStruct()->DBType() : std::string());
  }
  return *dateParser_;
}

// The value as quoted ISO 8601 text; false when it reads as no date.
bool TJsonWriter::AppendDate(std::string_view value, const std::string& format) {
  TDateTime date;
  if (DateParser().ReadDate(value, format, date) == nullptr) return false;
  line_ += '"';
  AppendDigits(line_, date.Year, 4);
  line_ += '-';
  AppendDigits(line_, date.Month, 2);
  line_ += '-';
  AppendDigits(line_, date.Day, 2);
  line_ += 'T';
  AppendDigits(line_, date.Hour, 2);
  line_ += ':';
  AppendDigits(line_, date.Minute, 2);
  line_ += ':';
  AppendDigits(line_, date.Second, 2);
  line_ += '.';
  AppendDigits(line_, date.Millisecond, 3);
  line_ += "Z\"";
  return true;
}

// If escaping fails, line_ still ends with the opening quote; pop_back removes it before the
// base64 object takes the string's place.
void TJsonWriter::AppendString(std::string_view value) {
  if (value.size() > kValuePiece) {
    AppendLargeString(value);
    return;
  }
  line_ += '"';
  if (AppendJsonEscaped(line_, value, ansi_)) {
    line_ += '"';
    return;
  }
  line_.pop_back();
  line_ += "{\"$base64\":\"";
  AppendBase64(line_, value);
  line_ += "\"}";
}

// A large value: whether it is UTF-8 (which a JSON string needs) is found
// first, then it is written in pieces, or in base64 pieces of whole groups of
// three bytes.
void TJsonWriter::AppendLargeString(std::string_view value) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  bool text = true;
  // One undecodable sequence anywhere sends the whole value to base64, so no value is written
  // partly as a string and partly as base64.
  for (std::size_t i = 0; i < value.size() && text; ++i) {
    if (data[i] < 0x80) continue;
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8Sequence(data + i, value.size() - i, cp);
    if (length == 0) text = false;
    else i += length - 1;
  }
  if (text) {
    line_ += '"';
    AppendInPieces(value, [this](std::string_view piece) { AppendJsonEscaped(line_, piece, ansi_); });
    line_ += '"';
    return;
  }
  line_ += "{\"$base64\":\"";
  // Each piece but the last holds whole three-byte groups, so its base64 has no padding and the
  // pieces join into one valid base64 text. With a piece size of 10, for example, the pieces hold
  // 9 bytes.
  constexpr std::size_t kGroups = kValuePiece / 3 * 3;
  for (std::size_t from = 0; from < value.size(); from += kGroups) {
    AppendBase64(line_, value.substr(from, kGroups));
    SpillLine();
  }
  line_ += "\"}";
}

// Valid JSON written as it is; with "ANSI" its non-ASCII characters (which
// valid JSON holds only inside strings) become \u escapes.
void TJsonWriter::AppendEmbedded(std::string_view value) {
  if (!ansi_) {
    if (value.size() <= kValuePiece)
      line_.append(value);
    else
      AppendInPieces(value, [this](std::string_view piece) { line_.append(piece); });
    return;
  }
  AppendInPieces(value, [this](std::string_view piece) {
    const auto* data = reinterpret_cast<const unsigned char*>(piece.data());
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (data[i] < 0x80) {
        line_ += static_cast<char>(data[i]);
        continue;
      }
      char32_t cp = 0;
      const std::size_t length = DecodeUtf8Sequence(data + i, piece.size() - i, cp);
      AppendUnicodeEscape(line_, cp);
      i += length - 1;
    }
  });
}

void TJsonWriter::SetValue(int index, std::string_view value) { SetStoredValue(index, value, scUnknown); }

void TJsonWriter::SetStoredValue(int index, std::string_view value, TStorageClass storage) {
  if (forms_.IsNull(index, value)) {
    SetNullValue(index);
    return;
  }
  const TColumn& column = Column(index);
  AppendKey(index);
  if (storage == scBlob || column.Binary) {
    // Hexadecimal digits in every row, whatever the column's other rules.
    AppendString(value);
    return;
  }
  if (!column.DateFormat.empty() && !value.empty() && AppendDate(value, column.DateFormat)) return;
  // Only the first separator is replaced, in a copy kept in scratch_. With "," as the separator,
  // "3,5" becomes "3.5", which then passes IsJsonNumber and is written bare.
  if (column.Float && decimalSeparator_ != '.') {
    const std::size_t at = value.find(decimalSeparator_);
    if (at != std::string_view::npos) {
      scratch_.assign(value);
      scratch_[at] = '.';
      value = scratch_;
    }
  }
  // Embedded JSON is checked before the column kind, so even a numeric column writes a valid
  // "[1,2]" bare.
  if (value.size() >= 2 && ((value.front() == '{' && value.back() == '}') ||
                            (value.front() == '[' && value.back() == ']'))) {
    if (IsJsonText(value, nesting_)) {
      AppendEmbedded(value);
      return;
    }
  }
  switch (column.Kind) {
    case ckNoType:
      throw Exception("TJsonWriter.SetValue, no field type for source column " + std::to_string(index) + " [" +
                      SourceFieldNames()[static_cast<std::size_t>(index)] + "]");
    case ckNumeric:
    case ckBoolean:
      // Empty numeric or Boolean values become null. A Boolean column writes only the exact words
      // true and false bare.
      if (value.empty())
        line_ += "null";
      else if (IsJsonNumber(value) || (column.Kind == ckBoolean && (value == "true" || value == "false")))
        line_.append(value);
      else
        AppendString(value);
      break;
    case ckText:
      AppendString(value);
      break;
  }
}

void TJsonWriter::SetBlobValue(int index, std::string_view bytes) {
  if (!LargeBlob(bytes) || !forms_.Plain(index)) {
    TFlatFileWriter::SetBlobValue(index, bytes);
    return;
  }
  // Column settles the columns and checks the index before AppendKey indexes keys_ without a
  // check.
  Column(index);
  AppendKey(index);
  line_ += '"';
  AppendHexInPieces(bytes);
  line_ += '"';
}

void TJsonWriter::SetNullValue(int index) {
  Column(index);
  AppendKey(index);
  line_ += "null";
}

void TJsonWriter::Write() {
  // In the non-line layouts a record with members ends its last member's line. The line layout
  // ends each object with a line break and never sets separatorDue_.
  if (memberWritten_ && layout_ != TLayout::Lines) line_ += "\r\n";
  switch (layout_) {
    case TLayout::WithName:
      line_ += "\t\t}";
      break;
    case TLayout::WithoutName:
      line_ += "\t}";
      break;
    case TLayout::OneByOne:
      line_ += '}';
      break;
    case TLayout::Lines:
      line_ += "}\r\n";
      break;
  }
  WriteRecord(line_);
  separatorDue_ = layout_ != TLayout::Lines;
}

void TJsonWriter::AfterWork() {
  if (FileOpen()) {
    line_.clear();
    // The last record of the other layouts has no line end yet, so one is added before the
    // closing.
    if (layout_ != TLayout::Lines) line_ += "\r\n";
    if (layout_ == TLayout::WithName) line_ += "\t]\r\n}";
    if (layout_ == TLayout::WithoutName) line_ += "]";
    if (!line_.empty()) WriteText(line_);
  }
  separatorDue_ = false;
  CloseFile();
}

}  // namespace qb
