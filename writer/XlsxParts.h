#pragma once
// The parts of an Office Open XML package that a workbook reads: where the
// relationships point, the content types, the workbook's sheet list, the
// shared strings and the cells of a worksheet, each scanned with expat.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "writer/Workbook.h"
#include "writer/XmlScan.h"

namespace qb {

// The part a relationship names: "worksheets/sheet1.xml" relative to the
// folder of the source part, or "/xl/..." from the package root.
std::string ResolvePart(std::string_view sourcePart, std::string_view target);
// The relationships part of a part ("xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels").
std::string RelsPartOf(const std::string& part);
// The size of an Office Open XML sheet.
inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;

// Parses "B12" into 0-based column and row; false when it is no reference
// of a cell of a sheet (columns "A" to "XFD", rows 1 to 1048576).
bool ParseCellRef(std::string_view ref, int& col, int& row);
// Parses a row number (1 to 1048576) into a 0-based row; false for any other text.
bool ParseRowNumber(std::string_view text, int& row);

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
  void Start(std::string_view name, const char** attrs) override;
  void End(std::string_view name) override;
  void Text(std::string_view text) override;

private:
  std::string current_;
  bool inItem_ = false, inText_ = false;
  int phonetic_ = 0;
};

// Where a styles part keeps its number formats and cell formats, so that
// formats can be added without touching the others: byte positions of the
// elements (-1 when absent), their counts, the number formats it defines and,
// per cell format, the number format it shows when it is otherwise plain
// (the first font, fill and border, nothing else set), else -1.
class TStylesScan : public TXmlScan {
public:
  std::string RootQName;
  long long RootTagEnd = -1;     // after the root's start tag
  long long RootEnd = -1;        // where the root's end tag starts
  long long NumFmtsStart = -1;   // the start tag of numFmts...
  long long NumFmtsTagEnd = -1;  // ...and its end (the whole element when it is empty)
  long long NumFmtsEnd = -1;     // where its end tag starts; -1 for an empty element
  int NumFmtCount = 0;
  int MaxNumFmtId = 0;
  std::vector<std::pair<int, std::string>> NumFmts;  // id, format code
  long long XfsStart = -1, XfsTagEnd = -1, XfsEnd = -1;  // the same for cellXfs
  int XfCount = 0;
  std::vector<int> PlainXfFormats;
  long long AfterXfs = -1;  // the first element that comes after cellXfs, where one is missing

protected:
  void Start(std::string_view name, const char** attrs) override;
  void End(std::string_view name) override;

private:
  int depth_ = 0;
  bool inNumFmts_ = false, inXfs_ = false;
};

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
  void Start(std::string_view name, const char** attrs) override;
  void End(std::string_view name) override;
  void Text(std::string_view text) override;

private:
  // Hands the cell just read to the visitor; false when it asks to stop.
  bool Report();

  const std::vector<std::string>* shared_;
  const TVisit* visit_;
  bool inData_ = false, inCell_ = false, collect_ = false, hasValue_ = false;
  int phonetic_ = 0;
  int row_ = -1, col_ = -1;
  long long startIndex_ = 0;
  int startCount_ = 0;
  std::string type_, value_;
};

}  // namespace qb
