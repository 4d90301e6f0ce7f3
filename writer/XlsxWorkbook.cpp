/*
 * Implements TWorkbook for .xlsx packages: a new one, or one read at construction whose parts are
 * kept as far as possible. Writing goes into a new zip at outputPath: one sheet at a time is
 * selected, its rows and cells are appended in order to buffer_, and TEntryCompressor deflates
 * each filled buffer on its own thread, which writes it into the open entry. An existing sheet
 * keeps its bytes up to its sheet data, gets the new rows after its own, then its remaining bytes.
 * Save copies every untouched entry raw and writes the workbook, its relationships, the content
 * types and, when formats were added, the styles part anew.
 */
#include "writer/XlsxWorkbook.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <minizip/zip.h>
#include <set>
#include <unordered_set>
#include <vector>
#include <zlib.h>

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "writer/EntryCompressor.h"
#include "writer/OoxmlText.h"
#include "writer/TextFileOutput.h"
#include "writer/ValueText.h"
#include "writer/XlsxParts.h"
#include "writer/ZipReader.h"

namespace qb {

namespace {

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kWorksheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kStylesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// The first number format id a workbook may define for itself.
constexpr int kFirstCustomNumFmt = 164;
// buffer_ is handed to the compressor once it holds this much.
constexpr std::size_t kFlushSize = 256 * 1024;
// Up to this size every whole number is a double exactly (2 to the 53rd).
constexpr double kExactWhole = 9007199254740992.0;
// Room for a buffer that reached kFlushSize and the cell that passed it.
constexpr std::size_t kBufferCapacity = kFlushSize + 64 * 1024;

void AppendXmlAttr(std::string& out, std::string_view text) { AppendMarkupEscaped(out, text); }

// ------------------------------------------------------------ the workbook

struct TXlsxSheet {
  std::string Name;
  std::string SheetId;  // empty for a new sheet
  std::string RelId;
  std::string Part;     // entry name
  std::string State;
  // Read from the package; its part keeps its rows and gets new ones below them.
  bool Existing = false;
  bool Written = false;  // an entry was written for it
  // LastRow and LastCol are known; a new sheet starts scanned with both at -1.
  bool Scanned = false;
  int LastRow = -1, LastCol = -1;
};

// Entry names are compared case-insensitively everywhere: in removed_, regenerated_ and every set
// of used names.
std::string LowerName(std::string_view name) { return AsciiLower(name); }

// The markup around rows and cells, with the element prefix of the sheet.
struct TCellTags {
  // With prefix "x:" a number cell in B3 comes out as <x:c r="B3"><x:v>5</x:v></x:c>; BeginCell
  // writes up to "B3", and TextOpen or NumberOpen close that attribute with their leading quote.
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

class TXlsxWorkbook : public TSheetListWorkbook<TXlsxSheet> {
public:
  TXlsxWorkbook(const std::string& path, bool readExisting, const std::string& outputPath)
      : path_(path), outputPath_(outputPath) {
    // Without readExisting, source_ stays null and Save makes every part itself.
    if (readExisting) ReadPackage();
  }

  ~TXlsxWorkbook() override {
    // The compressor may be writing into the package: it stops first.
    compressor_.reset();
    // After Save out_ is null; otherwise the zip is closed as written so far.
    if (out_) zipClose(out_, nullptr);
  }

  void DeleteSheet(int index) override {
    const TXlsxSheet& sheet = SheetAt(index);
    // A written sheet's entry is already in the output, so it cannot be taken back.
    if (sheet.Written || current_ == index) throw Exception("A sheet that was written cannot be deleted");
    const std::string part = sheet.Existing ? sheet.Part : std::string();
    EraseSheet(index);
    // A part that another sheet names as well stays.
    if (!part.empty() && !SheetUsesPart(part)) {
      removed_.insert(LowerName(part));
      removed_.insert(LowerName(RelsPartOf(part)));
    }
  }

  void InsertSheet(int position, const std::string& name) override {
    TXlsxSheet sheet;
    sheet.Name = name;
    // The part name is chosen now, so it cannot collide with later sheets.
    sheet.Part = NewSheetPart();
    sheet.Scanned = true;
    InsertSheetAt(position, std::move(sheet));
  }

  // Scanned lazily; a new sheet answers -1.
  int LastUsedRow(int index) override { return Scan(index).LastRow; }
  int LastUsedCol(int index) override { return Scan(index).LastCol; }

  void ReadCells(int index, const std::function<bool(const TWorkbookCell&)>& visit) override {
    CheckIndex(index);
    const TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    // A sheet already rewritten is no longer read back, and a new one has nothing to read.
    if (!sheet.Existing || sheet.Written) return;
    LoadSharedStrings();
    TSheetScan scan(&shared_, &visit);
    source_->Stream(sheet.Part, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sheet.Part); });
  }

  void SelectSheet(int index) override {
    CheckIndex(index);
    // Reselecting the current sheet keeps its open entry and row position.
    if (index == current_) return;
    if (sheets_[static_cast<std::size_t>(index)].Written) throw Exception("A finished sheet cannot be written again");
    // Only one zip entry can be open, so the current sheet is closed before another begins.
    FinishSheet();
    BeginSheet(index);
  }

  void SetText(int row, int col, std::string_view text) override {
    // Refused before the cell is begun, so the sheet stays well-formed.
    CheckCellTextLength(text, false);
    BeginCell(row, col);
    buffer_ += tags_.TextOpen;
    const std::size_t mark = buffer_.size();
    // mark is just after "<t"; when AppendOoxmlText reports true, the xml:space attribute is
    // inserted there, before this '>'.
    buffer_ += '>';
    if (AppendOoxmlText(buffer_, text)) buffer_.insert(mark, " xml:space=\"preserve\"");
    buffer_ += tags_.TextClose;
    if (buffer_.size() >= kFlushSize) FlushBuffer();
  }

  void SetNumber(int row, int col, double value) override {
    BeginCell(row, col);
    AppendNumberValue(value);
  }

  // A format the workbook read already has is used again, so that repeated
  // exports into one workbook do not pile up copies of it.
  int NumberFormatStyle(std::string_view code) override {
    // A code asked for before returns the same cell format at once.
    for (const TNumberStyle& style : numberStyles_)
      if (style.Code == code) return style.Style;
    if (!stylesPrepared_) PrepareStyles();
    TNumberStyle style{std::string(code), -1, -1, false, false};
    if (stylesScan_) {
      // The last numFmt with the same code gives the id.
      for (const auto& [id, existing] : stylesScan_->NumFmts)
        if (existing == code) style.NumFmtId = id;
      // The first plain cell format showing that id is reused, so nothing new is needed for it.
      for (std::size_t i = 0; style.NumFmtId >= 0 && i < stylesScan_->PlainXfFormats.size() && style.Style < 0; ++i)
        if (stylesScan_->PlainXfFormats[i] == style.NumFmtId) style.Style = static_cast<int>(i);
    }
    if (style.NumFmtId < 0) {
      style.NumFmtId = nextNumFmtId_++;
      style.AddsNumFmt = true;
    }
    if (style.Style < 0) {
      // Added cell formats follow the ones the part has: with 5 existing, the first added is style
      // 5 and the next 6.
      style.Style = firstStyle_ + addedXfs_++;
      style.AddsXf = true;
    }
    numberStyles_.push_back(std::move(style));
    return numberStyles_.back().Style;
  }

  void SetStyledNumber(int row, int col, double value, int style) override {
    BeginCell(row, col);
    // BeginCell left the r attribute's quote open; this closes it and opens s, and NumberOpen
    // closes s: <c r="B3" s="5"><v>.
    buffer_ += "\" s=\"";
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, style);
    buffer_.append(digits, result.ptr);
    AppendNumberValue(value);
  }

  void Save() override {
    // The open sheet is closed first, as its entry must end before others are written.
    FinishSheet();
    OpenOutput();
    // Sheets that were added but never written still need their part.
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (!sheets_[i].Existing && !sheets_[i].Written) {
        // A new sheet never written becomes an empty sheet here.
        BeginSheet(static_cast<int>(i));
        FinishSheet();
      }
    if (source_) {
      // The styles part is rewritten only when a cell format was added; a matched existing one
      // needs no change.
      if (addedXfs_ > 0) regenerated_.insert(LowerName(stylesPart_));
      for (const std::string& entry : entries_) {
        const std::string lower = LowerName(entry);
        // Written sheets, the workbook, its rels and the content types are in regenerated_ and
        // written below instead.
        if (removed_.count(lower) || regenerated_.count(lower)) continue;
        source_->CopyRaw(entry, out_);
      }
      // SheetElements inside gives new sheets their ids and relationships, so this must come
      // before WorkbookRels and ContentTypes.
      WriteEntry(workbookPart_, SplicedWorkbook());
      // stylesXml_ is empty when the styles relationship named no readable part, so a whole styles
      // part is made.
      if (addedXfs_ > 0) WriteEntry(stylesPart_, stylesXml_.empty() ? NewStyles() : SplicedStyles());
    } else {
      WriteEntry("_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"xl/workbook.xml\"/></Relationships>");
      WriteEntry("xl/styles.xml", NewStyles());
      WriteEntry(workbookPart_, NewWorkbook());
      // Added after NewWorkbook; the id "rIdStyles1" cannot clash with the "rIdN" ids given to
      // sheets.
      rels_.push_back({"rIdStyles1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                       "styles.xml", ""});
      defaults_ = {{"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                   {"xml", "application/xml"}};
      overrides_ = {{"/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
                    {"/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}};
    }
    WriteEntry(RelsPartOf(workbookPart_), WorkbookRels());
    WriteEntry("[Content_Types].xml", ContentTypes());
    // errno is cleared so SystemReason sees only what zipClose set.
    errno = 0;
    const int rc = zipClose(out_, nullptr);
    out_ = nullptr;
    if (rc != ZIP_OK) throw EFileOutputError("Cannot write \"" + path_ + "\"" + SystemReason(rc));
    // Every entry has been copied, so the source package is let go.
    source_.reset();
  }

private:
  // --- reading

  void ReadPackage() {
    source_ = std::make_unique<TZipReader>(path_);
    entries_ = source_->EntryNames();
    if (source_->Has("_rels/.rels")) {
      TRelsScan root;
      root.Feed(source_->Read("_rels/.rels"), true, "_rels/.rels");
      // The office-document relationship names the workbook part, resolved from the root; without
      // one the default xl/workbook.xml stays.
      for (const TRelationship& rel : root.Rels)
        if (rel.Type.size() >= 15 && rel.Type.compare(rel.Type.size() - 15, 15, "/officeDocument") == 0)
          workbookPart_ = ResolvePart("", rel.Target);
    }
    if (!source_->Has(workbookPart_)) throw Exception("The package has no workbook part");
    workbookXml_ = source_->Read(workbookPart_);
    TWorkbookScan book;
    book.Feed(workbookXml_, true, workbookPart_);
    // The byte range of the sheet list is needed to splice it at Save.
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
    std::vector<std::string> calcChains;
    for (const TRelationship& rel : rels_) {
      const std::string part = ResolvePart(workbookPart_, rel.Target);
      // Types are matched by suffix, so any namespace form of the relationship type counts.
      if (rel.Type.size() >= 10 && rel.Type.compare(rel.Type.size() - 10, 10, "/calcChain") == 0)
        calcChains.push_back(part);  // recalculated by the application on load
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
    // The calculation chain is left out, unless (in a damaged package) it is
    // a sheet's part.
    for (const std::string& part : calcChains)
      if (!SheetUsesPart(part)) removed_.insert(LowerName(part));
    // These parts are always written anew at Save, never copied.
    regenerated_ = {LowerName(workbookPart_), LowerName(relsPart), "[content_types].xml"};
    RefreshNames();
  }

  // Whether a sheet of the workbook keeps its cells in the part.
  bool SheetUsesPart(const std::string& part) const {
    const std::string lower = LowerName(part);
    // Case-insensitive, as entry names are compared everywhere.
    for (const TXlsxSheet& sheet : sheets_)
      if (LowerName(sheet.Part) == lower) return true;
    return false;
  }

  void LoadSharedStrings() {
    if (sharedLoaded_ || !source_) return;
    // Set before reading, so a workbook without a shared strings part is not looked at again.
    sharedLoaded_ = true;
    if (sharedPart_.empty() || !source_->Has(sharedPart_)) return;
    TSharedStringsScan scan;
    source_->Stream(sharedPart_, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sharedPart_); });
    shared_ = std::move(scan.Strings);
  }

  TXlsxSheet& Scan(int index) {
    CheckIndex(index);
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    // Only an existing, not yet scanned sheet reaches the stream, since new ones are scanned at
    // insertion.
    if (!sheet.Scanned) {
      TSheetScan scan(nullptr, nullptr);
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sheet.Part); });
      sheet.LastRow = scan.LastRow;
      sheet.LastCol = scan.LastCol;
      sheet.Scanned = true;
    }
    return sheet;
  }

  // --- number formats

  struct TNumberStyle {
    std::string Code;
    int NumFmtId;
    int Style;  // the index of its cell format
    bool AddsNumFmt;
    bool AddsXf;
  };

  // Before the first number format is added: where the cell formats go. A
  // new workbook's styles part is made at Save with the plain format first;
  // an existing one gets the new formats after its own, which keep their
  // numbers (the sheets copied as they are refer to them).
  void PrepareStyles() {
    // firstStyle_ 1 leaves index 0 to the plain cell format that a made styles part starts with.
    stylesPrepared_ = true;
    firstStyle_ = 1;
    nextNumFmtId_ = kFirstCustomNumFmt;
    if (!source_) return;
    // External targets are skipped; the last internal styles relationship wins.
    for (const TRelationship& rel : rels_)
      if (rel.TargetMode != "External" && rel.Type.size() >= 7 && rel.Type.compare(rel.Type.size() - 7, 7, "/styles") == 0)
        stylesPart_ = ResolvePart(workbookPart_, rel.Target);
    if (!stylesPart_.empty() && source_->Has(stylesPart_)) {
      stylesXml_ = source_->Read(stylesPart_);
      stylesScan_ = std::make_unique<TStylesScan>();
      stylesScan_->Feed(stylesXml_, true, stylesPart_);
      // Without the root's positions, nothing could be inserted into the part.
      if (stylesScan_->RootTagEnd < 0 || stylesScan_->RootEnd < 0)
        throw Exception("The styles part " + stylesPart_ + " has no style sheet");
      // With no cell formats, firstStyle_ stays 1, matching the plain format that SplicedStyles
      // puts at the head of the list.
      if (stylesScan_->XfsStart >= 0 && stylesScan_->XfCount > 0) firstStyle_ = stylesScan_->XfCount;
      // New ids go past every id the part uses, and not below 164.
      nextNumFmtId_ = std::max(kFirstCustomNumFmt, stylesScan_->MaxNumFmtId + 1);
    } else if (stylesPart_.empty()) {
      // A workbook without styles gets a styles part of its own.
      std::set<std::string> used;
      for (const std::string& entry : entries_) used.insert(LowerName(entry));
      stylesPart_ = "xl/styles.xml";
      // The first free name among xl/styles.xml, xl/styles2.xml and so on, then a free
      // relationship id the same way.
      for (int n = 2; used.count(stylesPart_); ++n) stylesPart_ = "xl/styles" + std::to_string(n) + ".xml";
      std::set<std::string> relIds;
      for (const TRelationship& rel : rels_) relIds.insert(rel.Id);
      std::string id = "rIdStyles1";
      for (int n = 2; relIds.count(id); ++n) id = "rIdStyles" + std::to_string(n);
      // The leading '/' makes the target absolute, so it resolves from the root whatever folder
      // holds the workbook.
      rels_.push_back({id, std::string(kStylesRel), "/" + stylesPart_, ""});
    }
    bool typed = false;
    // Override names are resolved from the root and compared case-insensitively, so
    // "/xl/Styles.xml" counts for xl/styles.xml.
    for (const auto& [part, type] : overrides_) typed = typed || LowerName(ResolvePart("", part)) == LowerName(stylesPart_);
    if (!typed) overrides_.emplace_back("/" + stylesPart_, std::string(kStylesType));
  }

  // The number formats and cell formats added, with the element prefix.
  std::string AddedNumFmts(const std::string& prefix) const {
    std::string xml;
    for (const TNumberStyle& style : numberStyles_) {
      if (!style.AddsNumFmt) continue;
      xml += "<" + prefix + "numFmt numFmtId=\"" + std::to_string(style.NumFmtId) + "\" formatCode=\"";
      // The format code is escaped for the attribute.
      AppendXmlAttr(xml, style.Code);
      xml += "\"/>";
    }
    return xml;
  }
  std::string AddedXfs(const std::string& prefix) const {
    std::string xml;
    for (const TNumberStyle& style : numberStyles_)
      if (style.AddsXf)
        xml += "<" + prefix + "xf numFmtId=\"" + std::to_string(style.NumFmtId) +
             "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    return xml;
  }

  // A start tag with its count attribute set to count (as it is when it has none).
  static std::string Counted(std::string_view tag, std::size_t count) {
    std::string text(tag);
    // The first " count=\"" is taken; its value runs to the next quote. With count 5, <numFmts
    // count="2"> becomes <numFmts count="5">.
    const std::size_t at = text.find(" count=\"");
    if (at == std::string::npos) return text;
    const std::size_t from = at + 8;
    const std::size_t to = text.find('"', from);
    if (to == std::string::npos) return text;
    return text.replace(from, to - from, std::to_string(count));
  }

  // The styles part read, with the added number formats after its own and
  // the added cell formats at the end of its cell format list.
  std::string SplicedStyles() const {
    const TStylesScan& scan = *stylesScan_;
    const std::size_t colon = scan.RootQName.rfind(':');
    // "x:styleSheet" gives "x:", so added elements share the root's prefix.
    const std::string prefix = colon == std::string::npos ? std::string() : scan.RootQName.substr(0, colon + 1);
    std::size_t addedNumFmts = 0;
    for (const TNumberStyle& style : numberStyles_) addedNumFmts += style.AddsNumFmt;
    const std::size_t added = static_cast<std::size_t>(addedXfs_);
    struct TEdit {
      std::size_t From, To;
      std::string Text;
    };
    // Each edit replaces bytes From to To of the part read with Text; the pieces between edits are
    // copied as they are.
    std::vector<TEdit> edits;
    const auto at = [](long long position) { return static_cast<std::size_t>(position); };
    const auto tag = [&](long long from, long long to) {
      return std::string_view(stylesXml_).substr(at(from), at(to) - at(from));
    };
    const std::string numFmts = AddedNumFmts(prefix);
    if (addedNumFmts == 0) {
      // Only cell formats for number formats the part has.
    } else if (scan.NumFmtsStart < 0) {
      // No numFmts: a whole element goes right after the root's start tag, ahead of the other
      // children.
      edits.push_back({at(scan.RootTagEnd), at(scan.RootTagEnd),
                       "<" + prefix + "numFmts count=\"" + std::to_string(addedNumFmts) + "\">" + numFmts + "</" +
                           prefix + "numFmts>"});
    } else if (scan.NumFmtsEnd < 0) {
      // <numFmts/>: the empty element is replaced by a full one.
      edits.push_back({at(scan.NumFmtsStart), at(scan.NumFmtsTagEnd),
                       "<" + prefix + "numFmts count=\"" + std::to_string(addedNumFmts) + "\">" + numFmts + "</" +
                           prefix + "numFmts>"});
    } else {
      // A list with formats: its count grows and the added ones go before its end tag.
      edits.push_back({at(scan.NumFmtsStart), at(scan.NumFmtsTagEnd),
                       Counted(tag(scan.NumFmtsStart, scan.NumFmtsTagEnd), scan.NumFmtCount + addedNumFmts)});
      edits.push_back({at(scan.NumFmtsEnd), at(scan.NumFmtsEnd), numFmts});
    }
    const std::string xfs = AddedXfs(prefix);
    // Without a cell format of its own, the list starts with the plain one.
    const std::string list = "<" + prefix + "cellXfs count=\"" + std::to_string(1 + added) + "\"><" + prefix +
                             "xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" + xfs +
                             "</" + prefix + "cellXfs>";
    // No cellXfs: the list goes before the first element that follows it in a styles part, else
    // before the root's end tag.
    if (scan.XfsStart < 0) {
      const long long place = scan.AfterXfs >= 0 ? scan.AfterXfs : scan.RootEnd;
      edits.push_back({at(place), at(place), list});
    } else if (scan.XfsEnd < 0 || scan.XfCount == 0) {
      edits.push_back({at(scan.XfsStart), at(scan.XfsEnd < 0 ? scan.XfsTagEnd : scan.XfsEnd), list});
      // The replaced range runs past the whole end tag, up to its '>'.
      if (scan.XfsEnd >= 0) edits.back().To = stylesXml_.find('>', at(scan.XfsEnd)) + 1;
    } else {
      edits.push_back({at(scan.XfsStart), at(scan.XfsTagEnd),
                       Counted(tag(scan.XfsStart, scan.XfsTagEnd), scan.XfCount + added)});
      edits.push_back({at(scan.XfsEnd), at(scan.XfsEnd), xfs});
    }
    // stable_sort keeps a numFmts insertion ahead of a cellXfs insertion at the same position, the
    // order a styles part needs.
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.From < b.From; });
    std::string xml;
    std::size_t done = 0;
    for (const TEdit& e : edits) {
      xml.append(stylesXml_, done, e.From - done);
      xml += e.Text;
      done = e.To;
    }
    xml.append(stylesXml_, done, std::string::npos);
    return xml;
  }

  // --- writing

  void AppendNumberValue(double value) {
    buffer_ += tags_.NumberOpen;
    char digits[32];
    // Whole numbers (ids, counts) the quick way, as the integer they are;
    // other numbers in the shortest form that reads back the same.
    std::to_chars_result result;
    // Only values within plus or minus 2^53 are cast, which keeps the cast defined; others give 0
    // and fail the test below.
    const auto whole = static_cast<long long>(value >= -kExactWhole && value <= kExactWhole ? value : 0.0);
    // 42.0 is written "42"; 0.5 gives whole 0, which differs, and -0.0 is excluded by signbit, so
    // both go the double way ("0.5", "-0").
    if (static_cast<double>(whole) == value && !(whole == 0 && std::signbit(value)))
      result = std::to_chars(digits, digits + sizeof digits, whole);
    else
      result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
    buffer_ += tags_.NumberClose;
    if (buffer_.size() >= kFlushSize) FlushBuffer();
  }

  // Entries still in the source and parts of every sheet count as used, so with sheet1 and sheet2
  // taken this gives sheet3; the names of deleted parts are not reused.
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
    // An empty output path means the workbook was opened for reading only.
    if (outputPath_.empty()) throw Exception("The workbook \"" + path_ + "\" was opened for reading only");
    errno = 0;
    // APPEND_STATUS_CREATE starts a new zip file at the output path.
    out_ = zipOpen64(outputPath_.c_str(), APPEND_STATUS_CREATE);
    if (!out_) throw EFileOutputError("Cannot create \"" + outputPath_ + "\"" + SystemReason(ZIP_ERRNO));
  }

  // The system's reason after a zip call failed on the file (ZIP_ERRNO), as
  // ": No space left on device"; nothing for other failures.
  static std::string SystemReason(int rc) {
    // errno is read first, before any other call can change it.
    const int error = errno;
    if (rc != ZIP_ERRNO || error == 0) return {};
    return std::string(": ") + std::strerror(error);
  }

  // A part that cannot be written: the output file fails, and with it every
  // later write, so the export stops.
  [[noreturn]] void PartFailed(const std::string& name, int rc) {
    throw EFileOutputError("Cannot write part " + name + " of \"" + path_ + "\"" + SystemReason(rc));
  }

  // raw: the entry takes deflated data, its size and CRC are given at close.
  void OpenEntry(const std::string& name, int level, bool raw) {
    OpenOutput();
    zip_fileinfo zi{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The entry is stamped with the local time; tm_year counts from 1900, hence the addition
    // below.
    localtime_r(&now, &local);
    zi.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    zi.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    zi.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    zi.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    zi.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    zi.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    errno = 0;
    if (const int rc =
            zipOpenNewFileInZip2_64(out_, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level,
                                    raw ? 1 : 0, 0);
        rc != ZIP_OK)
      PartFailed(name, rc);
    entryName_ = name;
    entryBytes_ = 0;
  }

  // Entries stay below 4 GB, the most a zip entry without the large-file
  // extension holds (the extension keeps some applications from opening
  // the workbook).
  void CountEntryBytes(std::size_t size) {
    entryBytes_ += size;
    // Uncompressed bytes are counted, since the entry's size is what is limited.
    if (entryBytes_ >= 0xFFFFFFFFu)
      throw Exception("Part " + entryName_ + " of \"" + path_ +
                      "\" would pass 4 GB; choose a record limit that spreads the rows over several sheets");
  }

  // Writes into the entry open in the package: an entry of the main thread,
  // or, from the compressor's thread, the deflated data of a sheet.
  void WriteToEntry(std::string_view data) {
    while (!data.empty()) {
      // zipWriteInFileInZip takes an unsigned length, so data goes in pieces of at most 2^30
      // bytes.
      const unsigned n = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30));
      errno = 0;
      if (const int rc = zipWriteInFileInZip(out_, data.data(), n); rc != ZIP_OK) PartFailed(entryName_, rc);
      data.remove_prefix(n);
    }
  }

  void CloseEntry() {
    errno = 0;
    if (const int rc = zipCloseFileInZip(out_); rc != ZIP_OK) PartFailed(entryName_, rc);
  }

  void WriteEntry(const std::string& name, std::string_view content) {
    OpenEntry(name, Z_DEFAULT_COMPRESSION, false);
    CountEntryBytes(content.size());
    WriteToEntry(content);
    CloseEntry();
  }

  // A sheet's entry is deflated on the compressor's thread, which writes it
  // into the package; the main thread meanwhile fills the next buffer and
  // leaves the package alone until the entry is closed.
  void OpenSheetEntry(const std::string& name) {
    // raw: the compressor supplies deflated data, and the size and CRC come at
    // zipCloseFileInZipRaw64.
    OpenEntry(name, 1, true);
    // One compressor serves every sheet entry in turn.
    if (!compressor_) compressor_ = std::make_unique<TEntryCompressor>(kBufferCapacity);
    compressor_->Begin([this](std::string_view compressed) { WriteToEntry(compressed); });
  }

  void CloseSheetEntry() {
    FlushBuffer();
    // Finish yields the uncompressed size and CRC that the raw entry needs at close.
    const TEntryCompressor::TResult result = compressor_->Finish();
    errno = 0;
    if (const int rc = zipCloseFileInZipRaw64(out_, result.Size, result.Crc); rc != ZIP_OK)
      PartFailed(entryName_, rc);
  }

  // Markup of the sheet under way, as it is written.
  void AppendSheetData(std::string_view data) {
    buffer_.append(data);
    if (buffer_.size() >= kFlushSize) FlushBuffer();
  }

  void FlushBuffer() {
    CountEntryBytes(buffer_.size());
    // From here the compressor's thread may write into the package, so the main thread leaves out_
    // alone until CloseSheetEntry.
    compressor_->Put(buffer_);
  }

  void BeginSheet(int index) {
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(index)];
    buffer_.clear();
    buffer_.reserve(kBufferCapacity);
    row_ = -1;
    minRow_ = 0;
    tailStart_ = -1;
    if (sheet.Existing) {
      // The rows stay; the new ones go below them.
      TSheetScan scan(nullptr, nullptr);
      // The first pass measures the sheet; the second, below, copies it.
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool final) { return scan.Feed(chunk, final, sheet.Part); });
      if (scan.DataEnd < 0) throw Exception("Sheet \"" + sheet.Name + "\" has no cell data part");
      sheet.LastRow = scan.LastRow;
      sheet.LastCol = scan.LastCol;
      sheet.Scanned = true;
      // New rows must go below the last row that has a value.
      minRow_ = scan.LastRow + 1;
      sheetDataQName_ = scan.SheetDataQName;
      tailStart_ = scan.TailStart;
      // The old part is not copied at Save; this entry replaces it.
      regenerated_.insert(LowerName(sheet.Part));
      OpenSheetEntry(sheet.Part);
      const auto end = static_cast<std::size_t>(scan.DataEnd);
      std::size_t offset = 0;
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool) {
        // Only the bytes before DataEnd are copied: everything up to the sheet data's end tag, or
        // up to <sheetData/>.
        if (offset >= end) return false;
        const std::size_t take = std::min(chunk.size(), end - offset);
        AppendSheetData(chunk.substr(0, take));
        offset += take;
        return offset < end;
      });
      // For <sheetData/>, an open tag takes the empty element's place; FinishSheet writes the
      // close tag and the rest after it.
      if (scan.DataEmptyElement) buffer_ += "<" + sheetDataQName_ + ">";
      // Rows are written with the prefix the sheet gives its elements.
      const std::size_t colon = sheetDataQName_.rfind(':');
      tags_ = TCellTags(colon == std::string::npos ? std::string() : sheetDataQName_.substr(0, colon + 1));
      // Cached cell openings carry the previous sheet's prefix, so they are dropped.
      cellOpens_.clear();
    } else {
      OpenSheetEntry(sheet.Part);
      buffer_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"";
      buffer_ += kMainNs;
      buffer_ += "\" xmlns:r=\"";
      buffer_ += kRelNs;
      buffer_ += "\"><sheetData>";
      sheetDataQName_ = "sheetData";
      tags_ = TCellTags("");
      cellOpens_.clear();
    }
    sheet.Written = true;
    current_ = index;
  }

  void FinishSheet() {
    if (current_ < 0) return;
    TXlsxSheet& sheet = sheets_[static_cast<std::size_t>(current_)];
    // A row still open is closed before the sheet data ends.
    if (row_ >= 0) buffer_ += tags_.RowClose;
    buffer_ += "</" + sheetDataQName_ + ">";
    if (!sheet.Existing) buffer_ += "</worksheet>";
    if (sheet.Existing) {
      const auto start = static_cast<std::size_t>(tailStart_);
      std::size_t offset = 0;
      source_->Stream(sheet.Part, [&](std::string_view chunk, bool) {
        // Chunks before tailStart_ are skipped, and the chunk that straddles it is cut, so the
        // copy resumes right after the old sheet data.
        if (offset + chunk.size() > start) {
          const std::size_t skip = offset >= start ? 0 : start - offset;
          AppendSheetData(chunk.substr(skip));
        }
        offset += chunk.size();
        return true;
      });
    }
    CloseSheetEntry();
    current_ = -1;
    row_ = -1;
  }

  void BeginCell(int row, int col) {
    if (current_ < 0) throw Exception("No sheet is selected for writing");
    if (row != row_) {
      // Rows only ascend, and in an existing sheet they start below its last used row.
      if (row < row_ || row < minRow_) throw Exception("Rows of a sheet are written upwards only");
      if (row_ >= 0) buffer_ += tags_.RowClose;
      row_ = row;
      col_ = -1;
      // r is 1-based: row 2 is written r="3". The digits are kept for every cell of the row.
      const auto result = std::to_chars(rowText_, rowText_ + sizeof rowText_, row + 1);
      rowTextSize_ = static_cast<std::size_t>(result.ptr - rowText_);
      buffer_ += tags_.RowOpen;
      buffer_.append(rowText_, rowTextSize_);
      buffer_ += "\">";
    }
    if (col <= col_) throw Exception("Cells of a row are written left to right only");
    col_ = col;
    if (static_cast<std::size_t>(col) >= cellOpens_.size()) {
      // Openings are built once per column and reused: column 27 gets "<c r=\"AB".
      for (int c = static_cast<int>(cellOpens_.size()); c <= col; ++c)
        cellOpens_.push_back(tags_.CellOpen + ColumnLetters(c));
    }
    buffer_ += cellOpens_[static_cast<std::size_t>(col)];
    // The r attribute's quote is left open for what the caller writes next.
    buffer_.append(rowText_, rowTextSize_);
  }

  // --- package parts

  std::string SheetElements(std::string_view prefix) {
    std::set<long long> ids;
    for (const TXlsxSheet& sheet : sheets_) {
      long long id = 0;
      // Ids that do not parse are left out of the maximum; new sheets get the ids after the
      // largest.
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
        // The target is relative to the workbook's folder when the part lies in it, else absolute
        // from the root.
        if (!folder.empty() && target.compare(0, folder.size(), folder) == 0)
          target = target.substr(folder.size());
        else
          target = "/" + target;
        rels_.push_back({sheet.RelId, std::string(kWorksheetRel), target, ""});
        overrides_.emplace_back("/" + sheet.Part, std::string(kWorksheetType));
      }
      xml += "<";
      xml += prefix;
      // Each sheet element binds the r prefix itself, so r:id resolves whatever prefixes the
      // workbook part declares.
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
    // Everything outside the sheet list's byte range stays byte for byte; the list itself is
    // rebuilt with its own qualified name.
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

  // The styles part of a new workbook: the plain cell format, then the
  // number formats added.
  std::string NewStyles() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<styleSheet xmlns=\"";
    xml += kMainNs;
    xml += "\">";
    if (addedXfs_ > 0)
      xml += "<numFmts count=\"" + std::to_string(addedXfs_) + "\">" + AddedNumFmts("") + "</numFmts>";
    xml +=
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    // The plain format at index 0 and the added ones after it match firstStyle_ = 1.
    xml += "<cellXfs count=\"" + std::to_string(1 + addedXfs_) +
           "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" + AddedXfs("") + "</cellXfs>";
    xml +=
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";
    return xml;
  }

  std::string WorkbookRels() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const TRelationship& rel : rels_) {
      // Relationships to removed parts are dropped; external targets are never resolved and are
      // always kept.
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
      // Overrides for removed parts are dropped; part names are resolved from the root.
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
  // The source's entry names in order, copied in that order at Save.
  std::vector<std::string> entries_;
  std::string workbookPart_ = "xl/workbook.xml";
  std::string workbookXml_;
  std::string sheetsQName_;
  // The byte range of the whole sheet list element in workbookXml_.
  std::size_t sheetsStart_ = 0, sheetsEnd_ = 0;
  std::string sharedPart_;
  bool sharedLoaded_ = false;
  std::vector<std::string> shared_;
  std::vector<TRelationship> rels_;
  std::vector<std::pair<std::string, std::string>> defaults_, overrides_;
  std::unordered_set<std::string> removed_;      // lower-case entry names left out
  std::unordered_set<std::string> regenerated_;  // lower-case entry names written anew
  // Number formats asked for (date cells), each with its cell format: one of
  // the workbook read, or one added (firstStyle_ on, addedXfs_ of them).
  std::vector<TNumberStyle> numberStyles_;
  bool stylesPrepared_ = false;
  int firstStyle_ = 1;
  int addedXfs_ = 0;
  int nextNumFmtId_ = kFirstCustomNumFmt;
  std::string stylesPart_;
  std::string stylesXml_;  // the styles part read (empty when there is none)
  std::unique_ptr<TStylesScan> stylesScan_;

  std::string outputPath_;
  zipFile out_ = nullptr;
  std::string entryName_;
  // Uncompressed bytes in the entry now open.
  std::uint64_t entryBytes_ = 0;
  std::string sheetDataQName_;
  TCellTags tags_;
  // Where the copy of the rest of an existing sheet resumes.
  long long tailStart_ = -1;
  std::string buffer_;
  // Deflates the sheet entries (made at the first sheet written).
  std::unique_ptr<TEntryCompressor> compressor_;
  // The last row and column written (-1 for none) and the lowest row allowed.
  int row_ = -1, col_ = -1, minRow_ = 0;
  // The 1-based digits of the current row.
  char rowText_[16] = {};
  std::size_t rowTextSize_ = 0;
  // Per column, the start of its cells up to the row number: "<c r=\"AB".
  std::vector<std::string> cellOpens_;
};

}  // namespace

// The workbook reads the package at construction when readExisting is set; nothing is written
// before a sheet is selected or Save runs.
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const std::string& path, bool readExisting, const std::string& outputPath) {
  return std::make_unique<TXlsxWorkbook>(path, readExisting, outputPath);
}

}  // namespace qb
