/*
 * Resolves relationship targets to package entry names, parses cell and row references, and
 * implements the expat-driven scans of shared strings, styles and worksheet cells. Each scan gets
 * Start, End and Text callbacks and keeps only the state it needs between them. The styles and
 * sheet scans also record byte positions of the current event (ByteIndex, ByteCount), so a writer
 * can later splice new markup into the original bytes. TSheetScan resolves "s" cells through a
 * vector that TSharedStringsScan filled beforehand.
 */
#include "writer/XlsxParts.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "writer/OoxmlText.h"

namespace qb {

// Joins target onto the folder of sourcePart, or the root for a leading '/', then normalises: "."
// and empty segments vanish, ".." drops the segment before it and is ignored at the root. From
// "xl/worksheets/sheet1.xml", "../media/a.png" becomes "xl/worksheets/../media/a.png" and then
// "xl/media/a.png".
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
  // The <= takes the segment after the last slash too; an empty path runs once and gives "".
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
  // A part in the root gets "_rels/" in front of its own name.
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

bool ParseCellRef(std::string_view ref, int& col, int& row) {
  std::size_t i = 0;
  int c = 0;
  // At most three letters: "XFD" is the last column.
  while (i < ref.size() && i < 4 && ref[i] >= 'A' && ref[i] <= 'Z') c = c * 26 + (ref[i++] - 'A' + 1);
  // The i < 4 bound stops c from growing on a long run of letters; any four letters give at least
  // 18279, above kXlsxMaxColumns, so they fail here, as does a reference with no digits. "B12"
  // gives c = 2.
  if (i == 0 || i == ref.size() || c > kXlsxMaxColumns) return false;
  int r = 0;
  // from_chars would accept a leading '-', so the first character after the letters must be a
  // digit.
  if (ref[i] < '0' || ref[i] > '9') return false;
  auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  // The digits must run to the end, so "B12x", an overflowing number or row 0 fail; "B12" gives
  // col 1, row 11.
  if (ec != std::errc() || end != ref.data() + ref.size() || r < 1 || r > kXlsxMaxRows) return false;
  col = c - 1;
  row = r - 1;
  return true;
}

bool ParseRowNumber(std::string_view text, int& row) {
  int r = 0;
  // The same digit test as in ParseCellRef keeps "-5" out.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), r);
  if (ec != std::errc() || end != text.data() + text.size() || r < 1 || r > kXlsxMaxRows) return false;
  row = r - 1;
  return true;
}

// Text counts only inside a t of an si and outside every rPh; rPh elements are counted by depth,
// so nested ones are handled too.
void TSharedStringsScan::Start(std::string_view name, const char** attrs) {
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

void TSharedStringsScan::End(std::string_view name) {
  const std::string_view local = LocalName(name);
  if (local == "si") {
    // Every si adds one entry, even an empty one, so positions in Strings match the indices that
    // "s" cells hold.
    Strings.push_back(UnescapeOoxmlText(current_));
    inItem_ = false;
  } else if (local == "rPh") {
    --phonetic_;
  } else if (local == "t") {
    inText_ = false;
  }
}

void TSharedStringsScan::Text(std::string_view text) {
  if (inText_) current_.append(text);
}

namespace {

// True only when the whole attribute is an int; a missing or empty attribute fails.
bool ReadInt(const char* text, int& value) {
  if (text == nullptr) return false;
  const std::string_view t(text);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

void TStylesScan::Start(std::string_view name, const char** attrs) {
  const std::string_view local = LocalName(name);
  // depth is the level before this element: 0 for the root, 1 for its children; ByteIndex is where
  // the start tag begins, ByteIndex + ByteCount just after it.
  const int depth = depth_++;
  if (depth == 0) {
    RootQName = name;
    RootTagEnd = ByteIndex() + ByteCount();
  } else if (depth == 1) {
    if (local == "numFmts") {
      NumFmtsStart = ByteIndex();
      NumFmtsTagEnd = ByteIndex() + ByteCount();
      inNumFmts_ = true;
    } else if (local == "cellXfs") {
      XfsStart = ByteIndex();
      XfsTagEnd = ByteIndex() + ByteCount();
      inXfs_ = true;
    } else if (AfterXfs < 0 && (local == "cellStyles" || local == "dxfs" || local == "tableStyles" ||
                                local == "colors" || local == "extLst")) {
      // Only the first of these children is kept, as the place where a missing cellXfs can go.
      AfterXfs = ByteIndex();
    }
  } else if (depth == 2 && inNumFmts_ && local == "numFmt") {
    // Counted even when numFmtId does not parse, so the count matches the elements present; only
    // readable ids enter MaxNumFmtId and NumFmts.
    ++NumFmtCount;
    int value = 0;
    if (ReadInt(Attr(attrs, "numFmtId"), value)) {
      MaxNumFmtId = std::max(MaxNumFmtId, value);
      const char* code = Attr(attrs, "formatCode");
      NumFmts.emplace_back(value, code ? code : "");
    }
  } else if (depth == 2 && inXfs_ && local == "xf") {
    ++XfCount;
    int format = 0;
    bool plain = ReadInt(Attr(attrs, "numFmtId"), format);
    for (std::string_view other : {"fontId", "fillId", "borderId", "xfId", "quotePrefix"}) {
      const char* v = Attr(attrs, other);
      plain = plain && (v == nullptr || std::string_view(v) == "0" || std::string_view(v) == "false");
    }
    // One entry per xf, so PlainXfFormats[i] belongs to cell format i.
    PlainXfFormats.push_back(plain ? format : -1);
  } else if (depth == 3 && inXfs_ && !PlainXfFormats.empty()) {
    PlainXfFormats.back() = -1;  // alignment or protection of its own
  }
}

void TStylesScan::End(std::string_view name) {
  const std::string_view local = LocalName(name);
  const int depth = --depth_;
  if (depth == 0) {
    RootEnd = ByteIndex();
  } else if (depth == 1 && local == "numFmts") {
    // An empty element's end event has no bytes of its own, so NumFmtsEnd stays -1 for <numFmts/>.
    if (ByteCount() > 0) NumFmtsEnd = ByteIndex();
    inNumFmts_ = false;
  } else if (depth == 1 && local == "cellXfs") {
    if (ByteCount() > 0) XfsEnd = ByteIndex();
    inXfs_ = false;
  }
}

void TSheetScan::Start(std::string_view name, const char** attrs) {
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
    int row = 0;
    // A row without a readable r follows the previous one; each row restarts its columns at -1.
    if (r && ParseRowNumber(r, row))
      row_ = row;
    else
      ++row_;
    col_ = -1;
  } else if (local == "c") {
    const char* r = Attr(attrs, "r");
    int col = 0, row = 0;
    // Only the column is taken from the reference; the row stays the one of the enclosing row
    // element.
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

void TSheetScan::End(std::string_view name) {
  const std::string_view local = LocalName(name);
  if (local == "sheetData") {
    inData_ = false;
    // For <sheetData/>, DataEnd is where the element starts and TailStart just after it, so a
    // writer can put an open tag there and a close tag later; otherwise DataEnd is where the end
    // tag starts.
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
    // A cell with neither v nor t does not widen the used range and is not reported.
    if (!hasValue_) return;
    if (row_ > LastRow) LastRow = row_;
    if (col_ > LastCol) LastCol = col_;
    // With no visitor the scan only measures the range; a visitor's false stops the parse.
    if (visit_ && !Report()) Stop();
  }
}

void TSheetScan::Text(std::string_view text) {
  if (collect_ && phonetic_ == 0) value_.append(text);
}

bool TSheetScan::Report() {
  TWorkbookCell cell;
  cell.Row = row_;
  cell.Col = col_;
  if (type_ == "s") {
    std::size_t index = 0;
    std::from_chars(value_.data(), value_.data() + value_.size(), index);
    // With no list, or an index past its end, the text stays empty.
    if (shared_ && index < shared_->size()) cell.Text = (*shared_)[index];
  } else if (type_ == "inlineStr" || type_ == "str") {
    cell.Text = UnescapeOoxmlText(value_);
  } else if (type_ == "n" || type_.empty()) {
    cell.IsNumber = true;
    // A number keeps its text as written beside the parsed double.
    cell.Text = value_;
    std::from_chars(value_.data(), value_.data() + value_.size(), cell.Number);
  } else {
    cell.Text = value_;
  }
  return (*visit_)(cell);
}

}  // namespace qb
