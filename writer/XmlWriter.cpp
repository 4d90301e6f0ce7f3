/*
 * Writes a table as XML, one record element per line. BeforeWork settles names, tags, mode and
 * encoding and writes the declaration and root start tag; for each record NewRecord starts line_,
 * SetValue or SetBlobValue append one column each, and Write closes the element and passes line_
 * to WriteRecord; AfterWork writes the root end tag and closes the file. Each value byte is
 * classed by one of three tables and escaped by AppendXmlText, which refuses values XML cannot
 * hold; refused values are written in base64. Values longer than kValuePiece are written in
 * pieces.
 */
#include "writer/XmlWriter.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "writer/ValueText.h"

namespace qb {

namespace {

// What a byte of a value asks for.
enum TXmlByte : std::uint8_t {
  xbCopy,
  xbEntity,   // & < > ' "
  xbCR,
  xbTab,      // attributes only
  xbLF,       // attributes only
  xbBracket,  // "]" inside CDATA: may start "]]>"
  xbInvalid,  // a control character XML cannot hold
  xbHigh,     // first byte of a UTF-8 sequence (or a stray byte)
};

using TXmlTable = std::array<std::uint8_t, 256>;

// CR is always a reference because parsers normalize line ends; in attributes TAB and LF are
// references too, since attribute value normalization would turn them into spaces. Entities apply
// outside CDATA only; inside CDATA only "]" is watched.
constexpr TXmlTable MakeTable(bool attribute, bool cdata) {
  TXmlTable table{};
  // table{} is zero-filled, so every byte not set below is xbCopy.
  for (int c = 0; c < 0x20; ++c) table[c] = xbInvalid;
  table['\t'] = attribute ? xbTab : xbCopy;
  table['\n'] = attribute ? xbLF : xbCopy;
  table['\r'] = xbCR;
  if (cdata) {
    table[']'] = xbBracket;
  } else {
    for (unsigned char c : {'&', '<', '>', '\'', '"'}) table[c] = xbEntity;
  }
  for (int c = 0x80; c < 0x100; ++c) table[c] = xbHigh;
  return table;
}

constexpr TXmlTable kTextTable = MakeTable(false, false);
constexpr TXmlTable kAttributeTable = MakeTable(true, false);
constexpr TXmlTable kCDataTable = MakeTable(false, true);

std::string_view EntityOf(unsigned char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\'':
      return "&apos;";
    default:
      // Only the five entity bytes are classed xbEntity, so the default case is the double quote.
      return "&quot;";
  }
}

// Appends a character reference; inside CDATA the section is closed around it.
void AppendReference(std::string& out, char32_t c, bool cdata) {
  // References are not recognized inside CDATA, so the section is closed and reopened around it:
  // CR gives "]]>&#13;<![CDATA[".
  if (cdata) out += "]]>";
  out += "&#";
  // ASCII is written in decimal ("&#13;"), anything else in hexadecimal after "x".
  if (c < 0x80) {
    out += std::to_string(static_cast<unsigned>(c));
  } else {
    out += 'x';
    AppendUpperHex(out, c, 1);
  }
  out += ';';
  if (cdata) out += "<![CDATA[";
}

// Appends value escaped by table. Copies the value through unchanged unless a
// byte needs work. False (and out as it was) when XML cannot hold the value.
bool AppendXmlText(std::string& out, std::string_view value, const TXmlTable& table, bool ansi, bool cdata) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  std::size_t i = 0;
  while (i < size && table[data[i]] == xbCopy) ++i;
  if (i == size) {
    out.append(value);
    return true;
  }
  // mark lets a refusal restore out; run is where the not yet copied span of value starts.
  const std::size_t mark = out.size();
  std::size_t run = 0;
  for (; i < size; ++i) {
    const unsigned char c = data[i];
    switch (static_cast<TXmlByte>(table[c])) {
      case xbCopy:
        continue;
      case xbEntity:
        out.append(value.data() + run, i - run);
        out += EntityOf(c);
        run = i + 1;
        break;
      case xbCR:
      case xbTab:
      case xbLF:
        out.append(value.data() + run, i - run);
        AppendReference(out, c, cdata);
        run = i + 1;
        break;
      case xbBracket:
        // Trace "a]]>b": at i = 1 "a]]" is copied, the section is closed and reopened, and run = 3
        // starts the next span at ">", giving "a]]]]><![CDATA[>b".
        if (i + 2 < size && data[i + 1] == ']' && data[i + 2] == '>') {
          // "]]>" becomes "]]" + "]]><![CDATA[" + ">".
          out.append(value.data() + run, i + 2 - run);
          out += "]]><![CDATA[";
          run = i + 2;
          // Skips the second "]" so it is not tested as a new start; the loop's ++i lands on ">".
          i += 1;
        }
        break;
      case xbInvalid:
        // One control character refuses the whole value; nothing written for it is kept.
        out.resize(mark);
        return false;
      case xbHigh: {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8Sequence(data + i, size - i, cp);
        // Invalid UTF-8 and the noncharacters U+FFFE and U+FFFF also refuse the value.
        if (length == 0 || cp == 0xFFFE || cp == 0xFFFF) {
          out.resize(mark);
          return false;
        }
        // In ANSI mode each non-ASCII character becomes a reference; otherwise its UTF-8 bytes
        // stay in the pending run.
        if (ansi) {
          out.append(value.data() + run, i - run);
          AppendReference(out, cp, cdata);
          run = i + length;
        }
        // Skips the sequence's continuation bytes; the loop's ++i adds the last one.
        i += length - 1;
        break;
      }
    }
  }
  out.append(value.data() + run, size - run);
  return true;
}

// True when XML can hold the value as text (AppendXmlText would not refuse
// it), found without writing anything.
bool XmlHoldable(std::string_view value) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = data[i];
    // Applies the same refusal rules as AppendXmlText, so a large value can be judged before any
    // piece is written.
    if (c < 0x20) {
      if (c != '\t' && c != '\n' && c != '\r') return false;
      continue;
    }
    if (c < 0x80) continue;
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8Sequence(data + i, size - i, cp);
    if (length == 0 || cp == 0xFFFE || cp == 0xFFFF) return false;
    i += length - 1;
  }
  return true;
}

bool IsNameStartChar(char32_t c) {
  // ":" is not a start or name character here, so it is always escaped.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void AppendNameEscape(std::string& out, unsigned long c) {
  out += "_x";
  // Four hex digits inside the BMP, eight beyond it, as in "_xHHHH_".
  AppendUpperHex(out, c, c > 0xFFFF ? 8 : 4);
  out += '_';
}

}  // namespace

std::string ToXmlName(std::string_view name, bool nonAscii) {
  if (name.empty()) return "_";
  std::string out;
  const auto* data = reinterpret_cast<const unsigned char*>(name.data());
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = data[i];
    std::size_t length = 1;
    if (c >= 0x80) {
      length = DecodeUtf8Sequence(data + i, name.size() - i, c);
      // A byte that starts no valid UTF-8 sequence is escaped alone by its byte value and scanning
      // moves on one byte.
      if (length == 0) {
        AppendNameEscape(out, data[i]);
        ++i;
        continue;
      }
    }
    // The first character written must be a name start character, so "1st" starts with an escape;
    // after any escape out is non-empty and later characters need only be name characters.
    const bool fits = (c < 0x80 || nonAscii) && (out.empty() ? IsNameStartChar(c) : IsNameChar(c));
    if (fits)
      out.append(name.substr(i, length));
    else
      AppendNameEscape(out, c);
    i += length;
  }
  return out;
}

TXmlWriter::TXmlWriter() = default;

void TXmlWriter::BeforeWork() {
  // AfterWork clears recordName_, so each run takes the source table name again unless a name is
  // set.
  if (recordName_.empty()) recordName_ = SourceTableName().empty() ? "Record" : SourceTableName();
  if (rootName_.empty()) rootName_ = "DataSet";
  if (fieldNodeType_.empty()) fieldNodeType_ = "Child Element";
  // Any node type other than exactly "Child Element" gives attribute mode.
  childMode_ = fieldNodeType_ == "Child Element";

  const TTextEncoding encoding = ChooseEncoding(Encoding()).Encoding;
  ansi_ = encoding == TTextEncoding::Ansi;
  // In ANSI mode non-ASCII name characters are escaped too, because a name cannot hold character
  // references.
  rootTag_ = ToXmlName(rootName_, !ansi_);
  recordTag_ = ToXmlName(recordName_, !ansi_);
  names_.clear();
  for (const std::string& name : FieldNames()) {
    std::string tag = ToXmlName(name, !ansi_);
    if (!childMode_) {
      // Attribute names of one element must differ.
      const std::string base = tag;
      // Duplicates get suffixes from 2 up: columns "a", "a", "a" become "a", "a_2", "a_3".
      for (int n = 2; std::find(names_.begin(), names_.end(), tag) != names_.end(); ++n)
        tag = base + "_" + std::to_string(n);
    }
    names_.push_back(std::move(tag));
  }
  openTags_.clear();
  closeTags_.clear();
  for (const std::string& tag : names_) {
    openTags_.push_back(childMode_ ? "    <" + tag + ">" : tag + "=\"");
    closeTags_.push_back(childMode_ ? "</" + tag + ">\r\n" : std::string());
  }
  forms_.Settle(DestTableStruct(), FieldNames(), false);
  // The marker gets "_" prefixes until it clashes with no column: a column "base64" makes it
  // "_base64".
  base64Marker_ = "base64";
  while (std::find(names_.begin(), names_.end(), base64Marker_) != names_.end()) base64Marker_.insert(0, "_");

  OpenFile();
  // ANSI output is plain ASCII, so declaring ISO-8859-1 reads it back the same.
  std::string_view declared = "UTF-8";
  switch (encoding) {
    case TTextEncoding::Ansi:
      declared = "ISO-8859-1";
      break;
    case TTextEncoding::Utf8:
      declared = "UTF-8";
      break;
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
      declared = "UTF-16";
      break;
  }
  line_.assign("<?xml version=\"1.0\" encoding=\"");
  line_ += declared;
  line_ += "\"?>\r\n<";
  line_ += rootTag_;
  line_ += ">\r\n";
  WriteText(line_);
  line_.clear();
}

void TXmlWriter::NewRecord() {
  DropRecordPart();
  line_.assign("  <");
  line_ += recordTag_;
  // Child mode closes the start tag now; attribute mode leaves it open for name="value" pairs,
  // which Write ends with "/>".
  line_ += childMode_ ? ">\r\n" : " ";
  base64Names_.clear();
}

void TXmlWriter::SettleColumns() {
  const std::vector<std::string>& names = SourceFieldNames();
  // Without source field types no column counts as large-object.
  lob_.assign(names.size(), 0);
  if (!SourceFieldTypes().Empty())
    for (std::size_t i = 0; i < names.size(); ++i)
      if (const TFieldType* type = SourceFieldTypes().Find(names[i])) lob_[i] = IsLobFieldType(*type);
  columnsRevision_ = SourceRevision();
}

bool TXmlWriter::IsLobColumn(int index) {
  // The large-object flags are settled lazily and again whenever SourceRevision changes.
  if (columnsRevision_ != SourceRevision()) SettleColumns();
  return index >= 0 && static_cast<std::size_t>(index) < lob_.size() && lob_[static_cast<std::size_t>(index)];
}

std::size_t TXmlWriter::Column(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size())
    throw Exception("TXmlWriter.SetValue, no column " + std::to_string(index));
  return static_cast<std::size_t>(index);
}

// A large value: whether XML holds it is found first, then it is written in
// pieces (a CDATA piece never ends inside "]]>"), or in base64 pieces of
// whole groups of three bytes.
bool TXmlWriter::AppendLargeText(std::string_view value, bool attribute, bool cdata) {
  if (!XmlHoldable(value)) return false;
  const TXmlTable& table = cdata ? kCDataTable : attribute ? kAttributeTable : kTextTable;
  AppendInPieces(
      value, [this, &table, cdata](std::string_view piece) { AppendXmlText(line_, piece, table, ansi_, cdata); },
      [](std::string_view text, std::size_t at) { return text[at - 1] != ']'; });
  return true;
}

void TXmlWriter::AppendLargeBase64(std::string_view value) {
  // Pieces of whole three-byte groups carry no padding, so the base64 chunks join into one valid
  // encoding.
  constexpr std::size_t kGroups = kValuePiece / 3 * 3;
  for (std::size_t from = 0; from < value.size(); from += kGroups) {
    AppendBase64(line_, value.substr(from, kGroups));
    SpillLine();
  }
}

void TXmlWriter::SetValue(int index, std::string_view value) {
  const std::size_t column = Column(index);
  // A false result from Render writes the column as null.
  if (!forms_.Render(index, value)) {
    SetNullValue(index);
    return;
  }
  if (value.size() > kValuePiece) {
    SetLargeValue(column, value);
    return;
  }
  const std::string& open = openTags_[column];
  if (childMode_) {
    line_ += open;
    const std::size_t tagEnd = line_.size();
    bool written;
    // An empty large-object value gets no CDATA section.
    if (IsLobColumn(index) && !value.empty()) {
      // No line breaks around the section: a reader would take them as part
      // of the value.
      line_ += "<![CDATA[";
      written = AppendXmlText(line_, value, kCDataTable, ansi_, true);
      if (written) line_ += "]]>";
    } else {
      written = AppendXmlText(line_, value, kTextTable, ansi_, false);
    }
    if (!written) {
      // Back to the start tag without its ">", which now gets the attribute.
      line_.resize(tagEnd - 1);
      line_ += " encoding=\"base64\">";
      AppendBase64(line_, value);
    }
    line_ += closeTags_[column];
  } else {
    line_ += open;
    if (!AppendXmlText(line_, value, kAttributeTable, ansi_, false)) {
      AppendBase64(line_, value);
      // The names are space-separated; Write emits them as the marker attribute.
      if (!base64Names_.empty()) base64Names_ += ' ';
      base64Names_ += names_[column];
    }
    line_ += "\" ";
  }
}

void TXmlWriter::SetBlobValue(int index, std::string_view bytes) {
  const std::size_t column = Column(index);
  // Small blobs and columns whose form is not plain go through the base class writer.
  if (!LargeBlob(bytes) || !forms_.Plain(index)) {
    TFlatFileWriter::SetBlobValue(index, bytes);
    return;
  }
  line_ += openTags_[column];
  if (childMode_) {
    const bool lob = IsLobColumn(index);
    if (lob) line_ += "<![CDATA[";
    // The hex digits need no escaping, inside CDATA or not.
    AppendHexInPieces(bytes);
    if (lob) line_ += "]]>";
    line_ += closeTags_[column];
  } else {
    AppendHexInPieces(bytes);
    line_ += "\" ";
  }
}

void TXmlWriter::SetLargeValue(std::size_t column, std::string_view value) {
  const int index = static_cast<int>(column);
  line_ += openTags_[column];
  if (childMode_) {
    const bool lob = IsLobColumn(index);
    if (lob) line_ += "<![CDATA[";
    if (AppendLargeText(value, false, lob)) {
      if (lob) line_ += "]]>";
    } else {
      // Nothing of the value was written: the start tag gets the attribute.
      line_.resize(line_.size() - (lob ? 10 : 1));
      line_ += " encoding=\"base64\">";
      AppendLargeBase64(value);
    }
    line_ += closeTags_[column];
  } else {
    if (!AppendLargeText(value, true, false)) {
      AppendLargeBase64(value);
      if (!base64Names_.empty()) base64Names_ += ' ';
      base64Names_ += names_[column];
    }
    line_ += "\" ";
  }
}

void TXmlWriter::Write() {
  if (childMode_) {
    line_ += "  </";
    line_ += recordTag_;
    line_ += '>';
  } else {
    if (!base64Names_.empty()) {
      line_ += base64Marker_;
      line_ += "=\"";
      line_ += base64Names_;
      line_ += "\" ";
    }
    line_ += "/>";
  }
  line_ += "\r\n";
  WriteRecord(line_);
}

void TXmlWriter::AfterWork() {
  // The end tag is only written when the file is open, but CloseFile runs either way.
  if (FileOpen()) {
    line_.assign("</");
    line_ += rootTag_;
    line_ += '>';
    WriteText(line_);
  }
  CloseFile();
  recordName_.clear();
}

}  // namespace qb
