#include "writer/XlsxWorkbook.h"

#include <array>
#include <charconv>
#include <cstring>
#include <ctime>
#include <expat.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <set>
#include <unordered_set>
#include <vector>
#include <zlib.h>

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "writer/ValueText.h"

namespace qb {

namespace {

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kWorksheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::size_t kFlushSize = 256 * 1024;

// ----------------------------------------------------------------- escaping

constexpr std::array<bool, 256> MakeTextSpecial() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n';
  table['&'] = table['<'] = table['>'] = table['_'] = true;
  for (int c = 0x80; c < 0x100; ++c) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kTextSpecial = MakeTextSpecial();

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsEscapeAt(std::string_view text, std::size_t i) {
  return i + 7 <= text.size() && text[i] == '_' && (text[i + 1] == 'x' || text[i + 1] == 'X') && IsHex(text[i + 2]) &&
         IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_';
}

void AppendEscapeCode(std::string& out, unsigned code) {
  static const char* digits = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 15];
  out += '_';
}

void AppendXmlAttr(std::string& out, std::string_view text) { AppendMarkupEscaped(out, text); }

}  // namespace

bool AppendOoxmlText(std::string& out, std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = data[i];
    if (!kTextSpecial[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      char32_t code = 0;
      const std::size_t length = DecodeUtf8Sequence(data + i, size - i, code);
      if (length != 0 && code != 0xFFFE && code != 0xFFFF) {
        i += length;
        continue;
      }
      out.append(text.data() + run, i - run);
      if (length != 0)
        AppendEscapeCode(out, code);
      else
        out += "\xEF\xBF\xBD";
      i += length != 0 ? length : 1;
      run = i;
      continue;
    }
    if (c == '_' && !IsEscapeAt(text, i)) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:  // a control character, or the "_" of a literal escape
        AppendEscapeCode(out, c);
        break;
    }
    run = ++i;
  }
  out.append(text.data() + run, size - run);
  if (size == 0) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return blank(text.front()) || blank(text.back());
}

std::string UnescapeOoxmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_' && IsEscapeAt(text, i)) {
      unsigned code = 0;
      std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

namespace {

// ------------------------------------------------------------ XML parsing

std::string_view LocalName(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

const char* Attr(const char** attrs, std::string_view localName) {
  for (int i = 0; attrs[i]; i += 2)
    if (LocalName(attrs[i]) == localName) return attrs[i + 1];
  return nullptr;
}

// An expat parser without namespace processing; derived classes handle the
// elements by their qualified names.
class TXmlScan {
public:
  TXmlScan() : parser_(XML_ParserCreate("UTF-8")) {
    if (!parser_) throw Exception("Cannot create an XML parser");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_, [](void* self, const char* name, const char** attrs) { static_cast<TXmlScan*>(self)->Start(name, attrs); },
        [](void* self, const char* name) { static_cast<TXmlScan*>(self)->End(name); });
    XML_SetCharacterDataHandler(parser_, [](void* self, const char* text, int length) {
      static_cast<TXmlScan*>(self)->Text(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }
  virtual ~TXmlScan() { XML_ParserFree(parser_); }
  TXmlScan(const TXmlScan&) = delete;
  TXmlScan& operator=(const TXmlScan&) = delete;

  // Returns false once the scan was stopped.
  bool Feed(std::string_view data, bool final, const std::string& partName) {
    if (XML_Parse(parser_, data.data(), static_cast<int>(data.size()), final) == XML_STATUS_ERROR) {
      if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) return false;
      throw Exception("Bad XML in part " + partName + ": " + XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    return true;
  }

protected:
  virtual void Start(std::string_view name, const char** attrs) = 0;
  virtual void End(std::string_view name) { (void)name; }
  virtual void Text(std::string_view text) { (void)text; }
  void Stop() { XML_StopParser(parser_, XML_FALSE); }
  long long ByteIndex() const { return XML_GetCurrentByteIndex(parser_); }
  int ByteCount() const { return XML_GetCurrentByteCount(parser_); }

private:
  XML_Parser parser_;
};

// ------------------------------------------------------------- zip reading

class TZipReader {
public:
  explicit TZipReader(const std::string& path) : path_(path), zip_(unzOpen64(path.c_str())) {
    if (!zip_) throw Exception("\"" + path + "\" is no Office Open XML package (zip)");
  }
  ~TZipReader() { unzClose(zip_); }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
      char name[1024];
      unz_file_info64 info{};
      if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw Exception("Cannot read the entries of \"" + path_ + "\"");
      names.emplace_back(name);
    }
    return names;
  }

  bool Has(const std::string& name) { return unzLocateFile(zip_, name.c_str(), 2) == UNZ_OK; }

  // Streams the uncompressed entry to sink in chunks; sink returns false to stop.
  template <typename Sink>
  void Stream(const std::string& name, Sink&& sink) {
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
      throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const int n = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n < 0) {
        unzCloseCurrentFile(zip_);
        throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
      }
      if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)), n == 0) || n == 0) break;
    }
    unzCloseCurrentFile(zip_);
  }

  std::string Read(const std::string& name) {
    std::string content;
    Stream(name, [&](std::string_view chunk, bool) {
      content.append(chunk);
      return true;
    });
    return content;
  }

  // Copies the entry into out as it is stored, without recompressing.
  void CopyRaw(const std::string& name, zipFile out) {
    char stored[1024];
    unz_file_info64 info{};
    int method = 0, level = 0;
    if (unzLocateFile(zip_, name.c_str(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip_, &info, stored, sizeof stored, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile2(zip_, &method, &level, 1) != UNZ_OK)
      throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
    zip_fileinfo zi{};
    zi.dosDate = info.dosDate;
    zi.internal_fa = info.internal_fa;
    zi.external_fa = info.external_fa;
    const int zip64 = info.uncompressed_size >= 0xFFFFFFFFu || info.compressed_size >= 0xFFFFFFFFu;
    if (zipOpenNewFileInZip2_64(out, stored, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1, zip64) != ZIP_OK) {
      unzCloseCurrentFile(zip_);
      throw Exception("Cannot write part " + name);
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const int n = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n < 0) {
        unzCloseCurrentFile(zip_);
        throw Exception("Cannot read part " + name + " of \"" + path_ + "\"");
      }
      if (n == 0) break;
      if (zipWriteInFileInZip(out, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
        unzCloseCurrentFile(zip_);
        throw Exception("Cannot write part " + name);
      }
    }
    unzCloseCurrentFile(zip_);
    if (zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) != ZIP_OK)
      throw Exception("Cannot write part " + name);
  }

private:
  std::string path_;
  unzFile zip_;
};

// Parts named in relationships: "worksheets/sheet1.xml" relative to the
// folder of the source part, or "/xl/..." from the package root.
std::string ResolvePart(std::string_view sourcePart, std::string_view target) {
  std::string path;
  if (!target.empty() && target.front() == '/') {
    path = std::string(target.substr(1));
  } else {
    const std::size_t slash = sourcePart.rfind('/');
    path = std::string(slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1));
    path.append(target);
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& s : segments) {
    if (!result.empty()) result += '/';
    result += s;
  }
  return result;
}

std::string RelsPartOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

struct TRelationship {
  std::string Id, Type, Target, TargetMode;
};

class TRelsScan : public TXmlScan {
public:
  std::vector<TRelationship> Rels;

protected:
  void Start(std::string_view name, const char** attrs) override {
    if (LocalName(name) != "Relationship") return;
    TRelationship rel;
    if (const char* v = Attr(attrs, "Id")) rel.Id = v;
    if (const char* v = Attr(attrs, "Type")) rel.Type = v;
    if (const char* v = Attr(attrs, "Target")) rel.Target = v;
    if (const char* v = Attr(attrs, "TargetMode")) rel.TargetMode = v;
    Rels.push_back(std::move(rel));
  }
};

class TContentTypesScan : public TXmlScan {
public:
  std::vector<std::pair<std::string, std::string>> Defaults, Overrides;

protected:
  void Start(std::string_view name, const char** attrs) override {
    const std::string_view local = LocalName(name);
    const char* type = Attr(attrs, "ContentType");
    if (!type) return;
    if (local == "Default") {
      if (const char* ext = Attr(attrs, "Extension")) Defaults.emplace_back(ext, type);
    } else if (local == "Override") {
      if (const char* part = Attr(attrs, "PartName")) Overrides.emplace_back(part, type);
    }
  }
};

struct TSheetRef {
  std::string Name, SheetId, RelId, State;
};

class TWorkbookScan : public TXmlScan {
public:
  std::vector<TSheetRef> Sheets;
  std::string SheetsQName;
  long long SheetsStart = -1, SheetsEnd = -1;

protected:
  void Start(std::string_view name, const char** attrs) override {
    const std::string_view local = LocalName(name);
    if (local == "sheets") {
      SheetsQName = name;
      SheetsStart = ByteIndex();
      if (ByteCount() > 0) SheetsEnd = SheetsStart + ByteCount();  // until the end tag says otherwise
    } else if (local == "sheet" && SheetsStart >= 0) {
      TSheetRef ref;
      if (const char* v = Attr(attrs, "name")) ref.Name = v;
      if (const char* v = Attr(attrs, "sheetId")) ref.SheetId = v;
      if (const char* v = Attr(attrs, "id")) ref.RelId = v;
      if (const char* v = Attr(attrs, "state")) ref.State = v;
      Sheets.push_back(std::move(ref));
    }
  }
  void End(std::string_view name) override {
    if (LocalName(name) == "sheets" && ByteCount() > 0) SheetsEnd = ByteIndex() + ByteCount();
  }
};

class TSharedStringsScan : public TXmlScan {
public:
  std::vector<std::string> Strings;

protected:
  void Start(std::string_view name, const char** attrs) override {
    (void)attrs;
    const std::string_view local = LocalName(name);
    if (local == "si") {
      current_.clear();
      inItem_ = true;
    } else if (local == "rPh") {
      ++phonetic_;
    } else if (local == "t" && inItem_ && phonetic_ == 0) {
      inText_ = true;
    }
  }
  void End(std::string_view name) override {
    const std::string_view local = LocalName(name);
    if (local == "si") {
      Strings.push_back(UnescapeOoxmlText(current_));
      inItem_ = false;
    } else if (local == "rPh") {
      --phonetic_;
    } else if (local == "t") {
      inText_ = false;
    }
  }
  void Text(std::string_view text) override {
    if (inText_) current_.append(text);
  }

private:
  std::string current_;
  bool inItem_ = false, inText_ = false;
  int phonetic_ = 0;
};

// Parses "B12" into 0-based column and row; false when it is no reference.
bool ParseCellRef(std::string_view ref, int& col, int& row) {
  std::size_t i = 0;
  int c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') c = c * 26 + (ref[i++] - 'A' + 1);
  if (i == 0 || i == ref.size()) return false;
  int r = 0;
  auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (ec != std::errc() || end != ref.data() + ref.size()) return false;
  col = c - 1;
  row = r - 1;
  return true;
}

// Walks the cells of a worksheet part; remembers the used range and where
// the sheet data ends.
class TSheetScan : public TXmlScan {
public:
  using TVisit = std::function<bool(const TWorkbookCell&)>;
  TSheetScan(const std::vector<std::string>* shared, const TVisit* visit) : shared_(shared), visit_(visit) {}

  int LastRow = -1, LastCol = -1;
  std::string SheetDataQName;
  long long DataEnd = -1;   // where the rows end (the end tag, or the empty element)
  long long TailStart = -1; // after the end tag (or after the empty element)
  bool DataEmptyElement = false;

protected:
  void Start(std::string_view name, const char** attrs) override {
    const std::string_view local = LocalName(name);
    if (local == "sheetData") {
      SheetDataQName = name;
      inData_ = true;
      // An empty element's end comes with no bytes of its own (see End).
      startIndex_ = ByteIndex();
      startCount_ = ByteCount();
    } else if (!inData_) {
      return;
    } else if (local == "row") {
      const char* r = Attr(attrs, "r");
      int value = 0;
      if (r && std::from_chars(r, r + std::strlen(r), value).ec == std::errc())
        row_ = value - 1;
      else
        ++row_;
      col_ = -1;
    } else if (local == "c") {
      const char* r = Attr(attrs, "r");
      int col = 0, row = 0;
      if (r && ParseCellRef(r, col, row))
        col_ = col;
      else
        ++col_;
      const char* t = Attr(attrs, "t");
      type_ = t ? t : "n";
      value_.clear();
      hasValue_ = false;
      inCell_ = true;
    } else if (inCell_ && (local == "v" || local == "t")) {
      collect_ = true;
      hasValue_ = true;
    } else if (inCell_ && local == "rPh") {
      ++phonetic_;
    }
  }
  void End(std::string_view name) override {
    const std::string_view local = LocalName(name);
    if (local == "sheetData") {
      inData_ = false;
      if (ByteCount() == 0) {
        DataEmptyElement = true;
        DataEnd = startIndex_;
        TailStart = startIndex_ + startCount_;
      } else {
        DataEnd = ByteIndex();
        TailStart = ByteIndex() + ByteCount();
      }
    } else if (local == "v" || local == "t") {
      collect_ = false;
    } else if (local == "rPh") {
      --phonetic_;
    } else if (local == "c" && inCell_) {
      inCell_ = false;
      if (!hasValue_) return;
      if (row_ > LastRow) LastRow = row_;
      if (col_ > LastCol) LastCol = col_;
      if (visit_ && !Report()) Stop();
    }
  }
  void Text(std::string_view text) override {
    if (collect_ && phonetic_ == 0) value_.append(text);
  }

private:
  bool Report() {
    TWorkbookCell cell;
    cell.Row = row_;
    cell.Col = col_;
    if (type_ == "s") {
      std::size_t index = 0;
      std::from_chars(value_.data(), value_.data() + value_.size(), index);
      if (shared_ && index < shared_->size()) cell.Text = (*shared_)[index];
    } else if (type_ == "inlineStr" || type_ == "str") {
      cell.Text = UnescapeOoxmlText(value_);
    } else if (type_ == "n" || type_.empty()) {
      cell.IsNumber = true;
      cell.Text = value_;
      std::from_chars(value_.data(), value_.data() + value_.size(), cell.Number);
    } else {
      cell.Text = value_;
    }
    return (*visit_)(cell);
  }

  const std::vector<std::string>* shared_;
  const TVisit* visit_;
  bool inData_ = false, inCell_ = false, collect_ = false, hasValue_ = false;
  int phonetic_ = 0;
  int row_ = -1, col_ = -1;
  long long startIndex_ = 0;
  int startCount_ = 0;
  std::string type_, value_;
};

// ------------------------------------------------------------ the workbook

struct TXlsxSheet {
  std::string Name;
  std::string SheetId;  // empty for a new sheet
  std::string RelId;
  std::string Part;     // entry name
  std::string State;
  bool Existing = false;
  bool Written = false;  // an entry was written for it
  bool Scanned = false;
  int LastRow = -1, LastCol = -1;
};

std::string LowerName(std::string_view name) { return AsciiLower(name); }

// The markup around rows and cells, with the element prefix of the sheet.
struct TCellTags {
  explicit TCellTags(const std::string& p = "")
      : RowOpen("<" + p + "row r=\""),
        RowClose("</" + p + "row>"),
        CellOpen("<" + p + "c r=\""),
        TextOpen("\" t=\"inlineStr\"><" + p + "is><" + p + "t"),
        TextClose("</" + p + "t></" + p + "is></" + p + "c>"),
        NumberOpen("\"><" + p + "v>"),
        NumberClose("</" + p + "v></" + p + "c>") {}
  std::string RowOpen, RowClose, CellOpen, TextOpen, TextClose, NumberOpen, NumberClose;
};

class TXlsxWorkbook : public TWorkbook {
public:
  TXlsxWorkbook(const std::string& path, bool readExisting, const std::string& outputPath)
      : path_(path), outputPath_(outputPath) {
    if (readExisting) ReadPackage();
  }

  ~TXlsxWorkbook() override {
    if (out_) zipClose(out_, nullptr);
  }

  const std::vector<std::string>& SheetNames() const override { return names_; }

  void DeleteSheet(int index) override {
    CheckIndex(index);
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    if (sheet.Written || current_ == index) throw Exception("A sheet that was written cannot be deleted");
    if (sheet.Existing) {
      removed_.insert(LowerName(sheet.Part));
      removed_.insert(LowerName(RelsPartOf(sheet.Part)));
    }
    sheets_.erase(sheets_.begin() + index);
    if (current_ > index) --current_;
    RefreshNames();
  }

  void InsertSheet(int position, const std::string& name) override {
    if (position < 0 || position > static_cast<int>(sheets_.size())) position = static_cast<int>(sheets_.size());
    TXlsxSheet sheet;
    sheet.Name = name;
    sheet.Part = NewSheetPart();
    sheet.Scanned = true;
    sheets_.insert(sheets_.begin() + position, std::move(sheet));
    if (current_ >= position) ++current_;
    RefreshNames();
  }

  int LastUsedRow(int index) override { return Scan(index).LastRow; }
  int LastUsedCol(int index) override { return Scan(index).LastCol; }

  void ReadCells(int index, const std::function<bool(const TWorkbookCell&)>& visit) override {
    CheckIndex(index);
    const TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    if (!sheet.Existing || sheet.Written) return;
    LoadSharedStrings();
    TSheetScan scan(&shared_, &visit);
    source_->Stream(sheet.Part, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sheet.Part); });
  }

  void SelectSheet(int index) override {
    CheckIndex(index);
    if (index == current_) return;
    if (sheets_[static_cast<std::size_t>(index)].Written) throw Exception("A finished sheet cannot be written again");
    FinishSheet();
    BeginSheet(index);
  }

  void SetText(int row, int col, std::string_view text) override {
    BeginCell(row, col);
    buffer_ += tags_.TextOpen;
    const std::size_t mark = buffer_.size();
    buffer_ += '>';
    if (AppendOoxmlText(buffer_, text)) buffer_.insert(mark, " xml:space=\"preserve\"");
    buffer_ += tags_.TextClose;
    if (buffer_.size() >= kFlushSize) FlushBuffer();
  }

  void SetNumber(int row, int col, double value) override {
    BeginCell(row, col);
    buffer_ += tags_.NumberOpen;
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
    buffer_ += tags_.NumberClose;
    if (buffer_.size() >= kFlushSize) FlushBuffer();
  }

  void Save() override {
    FinishSheet();
    OpenOutput();
    // Sheets that were added but never written still need their part.
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (!sheets_[i].Existing && !sheets_[i].Written) {
        BeginSheet(static_cast<int>(i));
        FinishSheet();
      }
    if (source_) {
      for (const std::string& entry : entries_) {
        const std::string lower = LowerName(entry);
        if (removed_.count(lower) || regenerated_.count(lower)) continue;
        source_->CopyRaw(entry, out_);
      }
      WriteEntry(workbookPart_, SplicedWorkbook());
    } else {
      WriteEntry("_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"xl/workbook.xml\"/></Relationships>");
      WriteEntry("xl/styles.xml", NewStyles());
      WriteEntry(workbookPart_, NewWorkbook());
      rels_.push_back({"rIdStyles1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                       "styles.xml", ""});
      defaults_ = {{"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                   {"xml", "application/xml"}};
      // A new ".xlsm" workbook says so in its content type, or it is refused.
      const bool macroEnabled = path_.size() >= 5 && AsciiLower(path_.substr(path_.size() - 5)) == ".xlsm";
      overrides_ = {{"/xl/workbook.xml", macroEnabled ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                                                      : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
                    {"/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}};
    }
    WriteEntry(RelsPartOf(workbookPart_), WorkbookRels());
    WriteEntry("[Content_Types].xml", ContentTypes());
    const int rc = zipClose(out_, nullptr);
    out_ = nullptr;
    if (rc != ZIP_OK) throw Exception("Cannot write \"" + path_ + "\"");
    source_.reset();
  }

private:
  void CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(sheets_.size()))
      throw Exception("No sheet at index " + std::to_string(index));
  }

  void RefreshNames() {
    names_.clear();
    for (const TXlsxSheet& sheet : sheets_) names_.push_back(sheet.Name);
  }

  // --- reading

  void ReadPackage() {
    source_ = std::make_unique<TZipReader>(path_);
    entries_ = source_->EntryNames();
    if (source_->Has("_rels/.rels")) {
      TRelsScan root;
      root.Feed(source_->Read("_rels/.rels"), true, "_rels/.rels");
      for (const TRelationship& rel : root.Rels)
        if (rel.Type.size() >= 15 && rel.Type.compare(rel.Type.size() - 15, 15, "/officeDocument") == 0)
          workbookPart_ = ResolvePart("", rel.Target);
    }
    if (!source_->Has(workbookPart_)) throw Exception("The package has no workbook part");
    workbookXml_ = source_->Read(workbookPart_);
    TWorkbookScan book;
    book.Feed(workbookXml_, true, workbookPart_);
    if (book.SheetsStart < 0 || book.SheetsEnd < 0) throw Exception("The workbook part has no sheet list");
    sheetsQName_ = book.SheetsQName;
    sheetsStart_ = static_cast<std::size_t>(book.SheetsStart);
    sheetsEnd_ = static_cast<std::size_t>(book.SheetsEnd);

    const std::string relsPart = RelsPartOf(workbookPart_);
    if (source_->Has(relsPart)) {
      TRelsScan rels;
      rels.Feed(source_->Read(relsPart), true, relsPart);
      rels_ = std::move(rels.Rels);
    }
    if (source_->Has("[Content_Types].xml")) {
      TContentTypesScan types;
      types.Feed(source_->Read("[Content_Types].xml"), true, "[Content_Types].xml");
      defaults_ = std::move(types.Defaults);
      overrides_ = std::move(types.Overrides);
    }
    for (const TRelationship& rel : rels_) {
      const std::string part = ResolvePart(workbookPart_, rel.Target);
      if (rel.Type.size() >= 10 && rel.Type.compare(rel.Type.size() - 10, 10, "/calcChain") == 0)
        removed_.insert(LowerName(part));  // recalculated by the application on load
      if (rel.Type.size() >= 14 && rel.Type.compare(rel.Type.size() - 14, 14, "/sharedStrings") == 0)
        sharedPart_ = part;
    }
    for (const TSheetRef& ref : book.Sheets) {
      TXlsxSheet sheet;
      sheet.Name = ref.Name;
      sheet.SheetId = ref.SheetId;
      sheet.RelId = ref.RelId;
      sheet.State = ref.State;
      sheet.Existing = true;
      for (const TRelationship& rel : rels_)
        if (rel.Id == ref.RelId) sheet.Part = ResolvePart(workbookPart_, rel.Target);
      if (sheet.Part.empty()) throw Exception("The workbook names sheet \"" + ref.Name + "\" without its part");
      sheets_.push_back(std::move(sheet));
    }
    regenerated_ = {LowerName(workbookPart_), LowerName(relsPart), "[content_types].xml"};
    RefreshNames();
  }

  void LoadSharedStrings() {
    if (sharedLoaded_ || !source_) return;
    sharedLoaded_ = true;
    if (sharedPart_.empty() || !source_->Has(sharedPart_)) return;
    TSharedStringsScan scan;
    source_->Stream(sharedPart_, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sharedPart_); });
    shared_ = std::move(scan.Strings);
  }

  TXlsxSheet& Scan(int index) {
    CheckIndex(index);
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    if (!sheet.Scanned) {
      TSheetScan scan(nullptr, nullptr);
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sheet.Part); });
      sheet.LastRow = scan.LastRow;
      sheet.LastCol = scan.LastCol;
      sheet.Scanned = true;
    }
    return sheet;
  }

  // --- writing

  std::string NewSheetPart() {
    std::set<std::string> used;
    for (const std::string& entry : entries_) used.insert(LowerName(entry));
    for (const TXlsxSheet& sheet : sheets_) used.insert(LowerName(sheet.Part));
    for (int n = 1;; ++n) {
      std::string part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
      if (!used.count(part)) return part;
    }
  }

  void OpenOutput() {
    if (out_) return;
    if (outputPath_.empty()) throw Exception("The workbook \"" + path_ + "\" was opened for reading only");
    out_ = zipOpen64(outputPath_.c_str(), APPEND_STATUS_CREATE);
    if (!out_) throw Exception("Cannot create \"" + outputPath_ + "\"");
  }

  void OpenEntry(const std::string& name, int level) {
    OpenOutput();
    zip_fileinfo zi{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    zi.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    zi.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    zi.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    zi.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    zi.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    zi.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    if (zipOpenNewFileInZip64(out_, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level, 0) !=
        ZIP_OK)
      throw Exception("Cannot write part " + name + " of \"" + path_ + "\"");
    entryName_ = name;
    entryBytes_ = 0;
  }

  // Entries stay below 4 GB, the most a zip entry without the large-file
  // extension holds (the extension keeps some applications from opening
  // the workbook).
  void WriteToEntry(std::string_view data) {
    entryBytes_ += data.size();
    if (entryBytes_ >= 0xFFFFFFFFu)
      throw Exception("Part " + entryName_ + " of \"" + path_ +
                      "\" would pass 4 GB; choose a record limit that spreads the rows over several sheets");
    while (!data.empty()) {
      const unsigned n = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30));
      if (zipWriteInFileInZip(out_, data.data(), n) != ZIP_OK)
        throw Exception("Cannot write part " + entryName_ + " of \"" + path_ + "\" (disk full?)");
      data.remove_prefix(n);
    }
  }

  void CloseEntry() {
    if (zipCloseFileInZip(out_) != ZIP_OK) throw Exception("Cannot write part " + entryName_ + " of \"" + path_ + "\"");
  }

  void WriteEntry(const std::string& name, std::string_view content) {
    OpenEntry(name, Z_DEFAULT_COMPRESSION);
    WriteToEntry(content);
    CloseEntry();
  }

  void FlushBuffer() {
    WriteToEntry(buffer_);
    buffer_.clear();
  }

  void BeginSheet(int index) {
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    buffer_.clear();
    buffer_.reserve(kFlushSize + 64 * 1024);
    row_ = -1;
    minRow_ = 0;
    tailStart_ = -1;
    if (sheet.Existing) {
      // The rows stay; the new ones go below them.
      TSheetScan scan(nullptr, nullptr);
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sheet.Part); });
      if (scan.DataEnd < 0) throw Exception("Sheet \"" + sheet.Name + "\" has no cell data part");
      sheet.LastRow = scan.LastRow;
      sheet.LastCol = scan.LastCol;
      sheet.Scanned = true;
      minRow_ = scan.LastRow + 1;
      sheetDataQName_ = scan.SheetDataQName;
      tailStart_ = scan.TailStart;
      regenerated_.insert(LowerName(sheet.Part));
      OpenEntry(sheet.Part, 1);
      const auto end = static_cast<std::size_t>(scan.DataEnd);
      std::size_t offset = 0;
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool) {
        if (offset >= end) return false;
        const std::size_t take = std::min(chunk.size(), end - offset);
        WriteToEntry(chunk.substr(0, take));
        offset += take;
        return offset < end;
      });
      if (scan.DataEmptyElement) buffer_ += "<" + sheetDataQName_ + ">";
      // Rows are written with the prefix the sheet gives its elements.
      const std::size_t colon = sheetDataQName_.rfind(':');
      tags_ = TCellTags(colon == std::string::npos ? std::string() : sheetDataQName_.substr(0, colon + 1));
    } else {
      OpenEntry(sheet.Part, 1);
      buffer_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"";
      buffer_ += kMainNs;
      buffer_ += "\" xmlns:r=\"";
      buffer_ += kRelNs;
      buffer_ += "\"><sheetData>";
      sheetDataQName_ = "sheetData";
      tags_ = TCellTags("");
    }
    sheet.Written = true;
    current_ = index;
  }

  void FinishSheet() {
    if (current_ < 0) return;
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(current_)];
    if (row_ >= 0) buffer_ += tags_.RowClose;
    buffer_ += "</" + sheetDataQName_ + ">";
    if (!sheet.Existing) buffer_ += "</worksheet>";
    FlushBuffer();
    if (sheet.Existing) {
      const auto start = static_cast<std::size_t>(tailStart_);
      std::size_t offset = 0;
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool) {
        if (offset + chunk.size() > start) {
          const std::size_t skip = offset >= start ? 0 : start - offset;
          WriteToEntry(chunk.substr(skip));
        }
        offset += chunk.size();
        return true;
      });
    }
    CloseEntry();
    current_ = -1;
    row_ = -1;
  }

  void BeginCell(int row, int col) {
    if (current_ < 0) throw Exception("No sheet is selected for writing");
    if (row != row_) {
      if (row < row_ || row < minRow_) throw Exception("Rows of a sheet are written upwards only");
      if (row_ >= 0) buffer_ += tags_.RowClose;
      row_ = row;
      col_ = -1;
      const auto result = std::to_chars(rowText_, rowText_ + sizeof rowText_, row + 1);
      rowTextSize_ = static_cast<std::size_t>(result.ptr - rowText_);
      buffer_ += tags_.RowOpen;
      buffer_.append(rowText_, rowTextSize_);
      buffer_ += "\">";
    }
    if (col <= col_) throw Exception("Cells of a row are written left to right only");
    col_ = col;
    if (static_cast<std::size_t>(col) >= letters_.size()) {
      for (int c = static_cast<int>(letters_.size()); c <= col; ++c) letters_.push_back(ColumnLetters(c));
    }
    buffer_ += tags_.CellOpen;
    buffer_ += letters_[static_cast<std::size_t>(col)];
    buffer_.append(rowText_, rowTextSize_);
  }

  // --- package parts

  std::string SheetElements(std::string_view prefix) {
    std::set<long long> ids;
    for (const TXlsxSheet& sheet : sheets_) {
      long long id = 0;
      if (std::from_chars(sheet.SheetId.data(), sheet.SheetId.data() + sheet.SheetId.size(), id).ec == std::errc())
        ids.insert(id);
    }
    long long nextId = ids.empty() ? 1 : *ids.rbegin() + 1;
    std::set<std::string> relIds;
    for (const TRelationship& rel : rels_) relIds.insert(rel.Id);
    int nextRel = 1;
    std::string xml;
    for (TXlsxSheet& sheet : sheets_) {
      if (sheet.SheetId.empty()) sheet.SheetId = std::to_string(nextId++);
      if (sheet.RelId.empty()) {
        while (relIds.count("rId" + std::to_string(nextRel))) ++nextRel;
        sheet.RelId = "rId" + std::to_string(nextRel);
        relIds.insert(sheet.RelId);
        std::string target = sheet.Part;
        const std::size_t slash = workbookPart_.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : workbookPart_.substr(0, slash + 1);
        if (!folder.empty() && target.compare(0, folder.size(), folder) == 0)
          target = target.substr(folder.size());
        else
          target = "/" + target;
        rels_.push_back({sheet.RelId, std::string(kWorksheetRel), target, ""});
        overrides_.emplace_back("/" + sheet.Part, std::string(kWorksheetType));
      }
      xml += "<";
      xml += prefix;
      xml += "sheet xmlns:r=\"";
      xml += kRelNs;
      xml += "\" name=\"";
      AppendXmlAttr(xml, sheet.Name);
      xml += "\" sheetId=\"" + sheet.SheetId + "\"";
      if (!sheet.State.empty()) xml += " state=\"" + sheet.State + "\"";
      xml += " r:id=\"";
      AppendXmlAttr(xml, sheet.RelId);
      xml += "\"/>";
    }
    return xml;
  }

  std::string SplicedWorkbook() {
    const std::size_t colon = sheetsQName_.rfind(':');
    const std::string prefix = colon == std::string::npos ? std::string() : sheetsQName_.substr(0, colon + 1);
    std::string xml = workbookXml_.substr(0, sheetsStart_);
    xml += "<" + sheetsQName_ + ">";
    xml += SheetElements(prefix);
    xml += "</" + sheetsQName_ + ">";
    xml += workbookXml_.substr(sheetsEnd_);
    return xml;
  }

  std::string NewWorkbook() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<workbook xmlns=\"";
    xml += kMainNs;
    xml += "\" xmlns:r=\"";
    xml += kRelNs;
    xml += "\"><bookViews><workbookView/></bookViews><sheets>";
    xml += SheetElements("");
    xml += "</sheets></workbook>";
    return xml;
  }

  static std::string NewStyles() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<styleSheet xmlns=\"";
    xml += kMainNs;
    xml +=
        "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";
    return xml;
  }

  std::string WorkbookRels() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const TRelationship& rel : rels_) {
      if (rel.TargetMode != "External" && removed_.count(LowerName(ResolvePart(workbookPart_, rel.Target)))) continue;
      xml += "<Relationship Id=\"";
      AppendXmlAttr(xml, rel.Id);
      xml += "\" Type=\"";
      AppendXmlAttr(xml, rel.Type);
      xml += "\" Target=\"";
      AppendXmlAttr(xml, rel.Target);
      xml += "\"";
      if (!rel.TargetMode.empty()) {
        xml += " TargetMode=\"";
        AppendXmlAttr(xml, rel.TargetMode);
        xml += "\"";
      }
      xml += "/>";
    }
    xml += "</Relationships>";
    return xml;
  }

  std::string ContentTypes() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& [ext, type] : defaults_) {
      xml += "<Default Extension=\"";
      AppendXmlAttr(xml, ext);
      xml += "\" ContentType=\"";
      AppendXmlAttr(xml, type);
      xml += "\"/>";
    }
    for (const auto& [part, type] : overrides_) {
      if (removed_.count(LowerName(ResolvePart("", part)))) continue;
      xml += "<Override PartName=\"";
      AppendXmlAttr(xml, part);
      xml += "\" ContentType=\"";
      AppendXmlAttr(xml, type);
      xml += "\"/>";
    }
    xml += "</Types>";
    return xml;
  }

  std::string path_;
  std::unique_ptr<TZipReader> source_;
  std::vector<std::string> entries_;
  std::string workbookPart_ = "xl/workbook.xml";
  std::string workbookXml_;
  std::string sheetsQName_;
  std::size_t sheetsStart_ = 0, sheetsEnd_ = 0;
  std::string sharedPart_;
  bool sharedLoaded_ = false;
  std::vector<std::string> shared_;
  std::vector<TRelationship> rels_;
  std::vector<std::pair<std::string, std::string>> defaults_, overrides_;
  std::unordered_set<std::string> removed_;      // lower-case entry names left out
  std::unordered_set<std::string> regenerated_;  // lower-case entry names written anew
  std::vector<TXlsxSheet> sheets_;
  std::vector<std::string> names_;

  std::string outputPath_;
  zipFile out_ = nullptr;
  std::string entryName_;
  std::uint64_t entryBytes_ = 0;
  int current_ = -1;
  std::string sheetDataQName_;
  TCellTags tags_;
  long long tailStart_ = -1;
  std::string buffer_;
  int row_ = -1, col_ = -1, minRow_ = 0;
  char rowText_[16] = {};
  std::size_t rowTextSize_ = 0;
  std::vector<std::string> letters_;
};

}  // namespace

std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const std::string& path, bool readExisting, const std::string& outputPath) {
  return std::make_unique<TXlsxWorkbook>(path, readExisting, outputPath);
}

}  // namespace qb
