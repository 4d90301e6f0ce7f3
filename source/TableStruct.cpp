/*
 * Holds the column description of one side of a conversion and fills its date formats and numeric
 * columns from source sample rows. One process-wide factory, swapped by
 * SetDateFormatDetectorFactory, makes the date format parser for a database kind. Each table
 * structure builds its parser lazily in DateFormatParser and drops it when SetDBType changes the
 * kind. ReadSourceSampleForToFile walks the selected names by position, asking the parser for a
 * date format first and falling back to the numeric test built on IsFloatText.
 */
#include "source/TableStruct.h"

#include <cctype>

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// A function-local static, so the factory exists on first use from anywhere. It starts as an empty
// std::function, so DateFormatParser raises until one is installed.
TDateFormatDetectorFactory& DetectorFactory() {
  static TDateFormatDetectorFactory factory;
  return factory;
}

bool ContainsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Column c is numeric in the sample when the first row reaches it, at least
// one value is neither empty nor "N/A", and every such value is a number; the
// test stops at the first value that is not.
bool IsNumericSampleColumn(const TSampleRows& rows, std::size_t c) {
  if (rows.empty() || rows.front().size() <= c) return false;
  bool any = false;
  for (const TSampleRow& row : rows) {
    if (row.size() <= c) continue;
    const std::string& value = row[c];
    if (value.empty() || AsciiUpper(value) == "N/A") continue;
    if (!IsFloatText(value)) return false;
    any = true;
  }
  return any;
}

}  // namespace

TDateFormatDetectorFactory SetDateFormatDetectorFactory(TDateFormatDetectorFactory factory) {
  // The current factory is moved out before the new one is stored, so the caller gets it back to
  // restore later. Parsers already held by table structures stay; only parsers made afterwards
  // come from the new factory.
  TDateFormatDetectorFactory previous = std::move(DetectorFactory());
  DetectorFactory() = std::move(factory);
  return previous;
}

TTableStruct::TTableStruct() = default;
TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
  schema_.clear();
  table_.clear();
  updateKey_.clear();
  // The same default the member initializer gives, so a cleared structure matches a new one except
  // for kind and parser.
  mode_ = "Replace";
  dateFormats_.Clear();
  nullIfs_.Clear();
  numericColumns_.Clear();
  fieldNames_.Clear();
  dbTypes_.Clear();
  fieldTypes_.Clear();
  selectedNames_.Clear();
}

void TTableStruct::SetDBType(const std::string& kind) {
  // The same kind keeps the existing parser, so repeated calls don't rebuild it.
  if (kind == kind_) return;
  kind_ = kind;
  parser_.reset();  // the new kind's parser is made on first use
}

TColumnDateFormatDetector& TTableStruct::DateFormatParser() {
  if (!parser_) {
    const TDateFormatDetectorFactory& factory = DetectorFactory();
    // An empty factory and a null result both reach the throw below. parser_ stays null, so the
    // next call tries again.
    if (factory) parser_ = factory(kind_);
    if (!parser_) throw Exception("TTableStruct: no date format parser for the database kind \"" + kind_ + "\"");
  }
  return *parser_;
}

void TTableStruct::SetSelectedNames(const std::vector<std::string>& names) { selectedNames_.Assign(names); }

std::vector<std::string> TTableStruct::FieldTypeNames() const {
  std::vector<std::string> result;
  result.reserve(selectedNames_.Count());
  for (const std::string& name : selectedNames_) {
    const TFieldType* type = fieldTypes_.Find(name);
    // A selected name without a field type yields ftUnknown rather than being skipped, so the
    // result has one entry per selected name.
    result.push_back(name + "=" + std::string(FieldTypeName(type ? *type : ftUnknown)));
  }
  return result;
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
  if (rows.empty()) return;
  dateFormats_.Clear();
  numericColumns_.Clear();
  // The first row's width is the source column count, and the selected name at position c reads
  // source column c. Example: 3 selected names over 2 columns raise at c = 2.
  const std::size_t n = rows.front().size();
  for (std::size_t c = 0; c < selectedNames_.Count(); ++c) {
    const std::string& name = selectedNames_[c];
    if (c + 1 > n)
      throw Exception("TTableStruct.ReadSourceSampleForToFile, FieldName: " + name + " FieldIndex: " +
                      std::to_string(c) + " > " + " Source Column Count: " + std::to_string(n) + " - 1");
    TColumnDateFormatDetector& parser = DateFormatParser();
    const std::string format = parser.DetectColumnFormat(rows, static_cast<int>(c));
    const std::string upper = AsciiUpper(format);
    // Results unusable as a date format fall through to the numeric test: no detection, Excel
    // forms, yyyymm and yymmdd. Any other format is stored under the parser's own name, and that
    // column is not also tested as numeric.
    if (upper != "CANNOT DETECT" && !ContainsText(upper, "EXCEL") && format != "yyyymm" && format != "yymmdd") {
      dateFormats_.Set(name, parser.FormatName(format));
      continue;
    }
    if (IsNumericSampleColumn(rows, c)) numericColumns_.Add(name);
  }
}

// Example: " -1.5e+3 " trims to "-1.5e+3", which gives a sign, mantissa digits 1 and 5, and
// exponent +3; i reaches the end, so the result is true. "." and "e5" have no mantissa digits, and
// "1e" has an empty exponent. "1.2.3" stops at the second dot and fails the end check.
bool IsFloatText(std::string_view text) {
  text = Trim(text);
  std::size_t i = 0;
  const auto digitsAt = [&](std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digitsAt(i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digitsAt(i);
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digitsAt(i) == 0) return false;
  }
  return i == text.size();
}

}  // namespace qb
