/*
 * Renders one SQL statement per record for a destination table in the dialect of its database
 * kind. BuildTemplate sorts each column into text, number, date or binary and wraps its
 * placeholder in any date conversion. It then cuts the statement, built with marker tokens, into
 * fixed text and column slots. Per record, NewRecord clears the slots, SetValue, SetNull or
 * SetBlob fill each column's literal, and AppendStatement joins segments and literals. The helper
 * and date parser are made on first use and dropped when the structure changes. BuildTemplate must
 * run before the setters, whose indexes refer to the columns it creates.
 */
#include "writer/SqlCreator.h"

#include <array>

#include "base/Log.h"
#include "db/DBObjectFactory.h"
#include "format/DateFormatDialects.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "writer/DataWriter.h"

namespace qb {

namespace {

// These bytes enclose a column index in the marked statement. BuildTemplate refuses names holding
// 0x01, so no name text can be taken for a marker.
constexpr char kMarkerOpen = '\x01';
constexpr char kMarkerClose = '\x02';

// Date texts that stand for no date.
constexpr std::string_view kNoDateWords[] = {"",
                                             "-",
                                             "--",
                                             "null",
                                             "n/a",
                                             "1899-12-31",
                                             "1899-12-31 00:00:00",
                                             "1900-01-01",
                                             "1900-01-01 00:00:00",
                                             "0000-00-00 00:00:00.0",
                                             "00-00-0000",
                                             "0/0/0 0:0:0.0"};
// Numeric texts that stand for no number.
constexpr std::string_view kNoNumberWords[] = {"null", "n/a", "na", "nan", "", "-", "--"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number literal every target reads as a number: an optional sign, digits
// with at most one ".", at least one digit, an optional exponent.
bool IsNumberLiteral(std::string_view t) {
  // No trimming is done: "-1.5e3", ".5" and "5." pass, while "1e", ".", " 1" and "1,5" fail.
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    std::size_t exponent = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

// Called only after IsHexDigits, so any other character here is an upper-case hex letter.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool IsHexDigits(std::string_view t) {
  // An odd length is refused because each byte needs two digits. The empty text passes as zero
  // bytes.
  if (t.size() % 2 != 0) return false;
  for (char c : t)
    if (!IsDigit(c) && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f')) return false;
  return true;
}

// Lower case, trimmed, line breaks as spaces.
std::string Cleaned(std::string_view value) {
  // Trimming again after the replacements removes line breaks that were at the ends: "NULL\r\n"
  // becomes "null".
  std::string out(Trim(value));
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string(Trim(out));
}

bool IsOneOf(std::string_view text, const std::string_view* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (text == words[i]) return true;
  return false;
}

}  // namespace

TSqlMode SqlModeOf(std::string_view destMode) {
  const std::string lower = AsciiLower(destMode);
  if (lower == "update") return TSqlMode::Update;
  if (lower == "insert") return TSqlMode::Insert;
  if (lower == "upsert") return TSqlMode::Upsert;
  return TSqlMode::Replace;
}

std::string_view SqlModeName(TSqlMode mode) {
  switch (mode) {
    case TSqlMode::Insert: return "Insert";
    case TSqlMode::Replace: return "Replace";
    case TSqlMode::Update: return "Update";
    case TSqlMode::Upsert: return "Upsert";
  }
  // Reached only for a value outside the four enumerators.
  return "Replace";
}

std::vector<std::string> MakeSqlParamNames(const std::vector<std::string>& columns) {
  static const std::string_view kReplaced = ".-:\"\\?|`~!@#$%^&*()[]<>'";
  std::vector<std::string> names;
  names.reserve(columns.size());
  THashedNameList taken;
  for (const std::string& column : columns) {
    std::string name;
    for (char c : column) {
      // Line breaks are dropped, while spaces and the listed characters each become "_".
      if (c == '\n' || c == '\r') continue;
      name += (c == ' ' || kReplaced.find(c) != std::string_view::npos) ? '_' : c;
    }
    const std::size_t slash = name.find('/');
    // Everything from the first "/" on is dropped, so "a/b" gives "p_a_0".
    if (slash != std::string::npos) name.erase(slash);
    name = "p_" + name;
    // The cut to 28 UTF-8 characters comes before "_0" is added, so a first-choice name has at
    // most 30 characters: "Order Id" gives "p_Order_Id_0".
    if (Utf8Length(name) > 28) name = std::string(Utf8Left(name, 28));
    name += "_0";
    // On a clash the name keeps its first 26 characters, and the digits after a "_" at that point
    // give the next counter, padded to three digits. A short name gains "_001" each round:
    // "p_id_0" becomes "p_id_0_001". A 30-character name counts on in its last four characters,
    // from "…_001" to "…_002".
    while (taken.Contains(name)) {
      const std::string_view head = Utf8Left(name, 26);
      const std::string_view tail = std::string_view(name).substr(head.size());
      int counter = 1;
      if (tail.size() >= 2 && tail[0] == '_' && IsDigit(tail[1])) {
        int n = 0;
        for (std::size_t i = 1; i < tail.size() && IsDigit(tail[i]); ++i) n = n * 10 + (tail[i] - '0');
        counter = n + 1;
      }
      std::string number = std::to_string(counter);
      while (number.size() < 3) number.insert(0, "0");
      name = std::string(head) + "_" + number;
    }
    taken.Add(name);
    names.push_back(name);
  }
  return names;
}

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* structure) {
  structure_ = structure;
  helper_.reset();
  dateParser_.reset();
  // With the structure cleared, kind_ is empty, and Helper() and DateParser() fall back to it.
  kind_ = structure ? structure->DBType() : std::string();
}

void TSqlCreator::SetSourceColumns(const std::vector<std::string>& names, const THashedNameMap<TFieldType>& types) {
  sourceNames_ = names;
  sourceTypes_ = types;
}

TDBHelper& TSqlCreator::Helper() {
  // Made on first use for the current kind; SetTableStruct drops it so the next call creates one
  // for the new kind.
  if (!helper_) helper_ = TDBObjectFactory::NewDBHelper(structure_ ? structure_->DBType() : kind_);
  return *helper_;
}

TDateFormatParser& TSqlCreator::DateParser() {
  if (!dateParser_) dateParser_ = NewDateFormatParser(structure_ ? structure_->DBType() : kind_);
  return *dateParser_;
}

std::string TSqlCreator::DeleteStatement() {
  return "delete from " + Helper().QualifiedTableName(structure_->Schema(), structure_->Table()) + ";\r\n";
}

std::string TSqlCreator::Expression(std::size_t index, const std::string& placeholder) {
  TColumn& column = columns_[index];
  // Non-date columns, and dialects that need no date conversion, keep the bare placeholder.
  if (column.Kind != TKind::Date || !Helper().NeedDateConversion()) return placeholder;
  // A column left to detection has no one format to name: the kinds would
  // spell the words as a format (DB2 even turns the first "T" into a space).
  const std::string_view stored = Trim(column.DateFormat);
  if (SameTextAscii(stored, "auto detect") || SameTextAscii(stored, "detect per record")) return placeholder;
  const std::string format = DateParser().FunctionFormat(column.DateFormat, ftDateTime);
  const std::string_view trimmed = Trim(format);
  if (trimmed.empty() || SameTextAscii(trimmed, "auto detect")) return placeholder;
  // The parser may return a whole function with "ParamName" (9 characters) where the value goes.
  // With the placeholder ":p_d_0", "to_date(ParamName,'YYYY')" becomes "to_date(:p_d_0,'YYYY')".
  // Any other format is passed, escaped, to the dialect's string-to-date function.
  const std::size_t at = format.find("ParamName");
  if (at != std::string::npos) return format.substr(0, at) + placeholder + format.substr(at + 9);
  return Helper().StringToDateFunction(ftDateTime) + "(" + placeholder + ",'" + Helper().EscapeString(format) + "')";
}

std::string TSqlCreator::BuildTemplate(const std::vector<std::string>& fieldNames) {
  if (!structure_) throw Exception("TSqlCreator.BuildTemplate: no destination structure");
  TDBHelper& helper = Helper();
  const TSqlMode mode = SqlModeOf(structure_->Mode());
  const std::string& schema = structure_->Schema();
  const std::string& table = structure_->Table();
  const std::string& key = structure_->UpdateKey();
  // A 0x01 in a name would be read as a column marker when the statement is cut below.
  for (std::string_view text : {std::string_view(schema), std::string_view(table), std::string_view(key)})
    if (text.find(kMarkerOpen) != std::string_view::npos)
      throw Exception("TSqlCreator.BuildTemplate: a name holds the control character 0x01");
  for (const std::string& name : fieldNames)
    if (name.find(kMarkerOpen) != std::string::npos)
      throw Exception("TSqlCreator.BuildTemplate: the column name holds the control character 0x01: " + name);

  DateParser().ClearLocalNameCaches();
  paramNames_ = MakeSqlParamNames(fieldNames);
  const std::size_t n = fieldNames.size();
  columns_.assign(n, TColumn());

  // Which columns are dates, numbers, binary data.
  bool anySourceNumeric = false;
  std::vector<TFieldType> sourceTypes(n, ftUnknown);
  // sourceNames_ is matched to fieldNames by position, and the loop stops at the shorter list. A
  // name with no entry in sourceTypes_ keeps ftUnknown.
  for (std::size_t i = 0; i < n && i < sourceNames_.size(); ++i) {
    if (const TFieldType* type = sourceTypes_.Find(sourceNames_[i])) sourceTypes[i] = *type;
    anySourceNumeric |= IsNumericFieldType(sourceTypes[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    TColumn& column = columns_[i];
    column.Name = fieldNames[i];
    const std::string* format = structure_->DateFormats().Find(fieldNames[i]);
    // A usable date format wins, then numeric, then binary. Numeric follows the source types when
    // any source column is numeric, and otherwise the structure's numeric column list. A column
    // matching none of these stays Text.
    if (format && !Trim(*format).empty() && !SameTextAscii(Trim(*format), "Not A Date")) {
      column.Kind = TKind::Date;
      column.DateFormat = *format;
    } else if (anySourceNumeric ? IsNumericFieldType(sourceTypes[i]) : structure_->NumericColumns().Contains(fieldNames[i])) {
      column.Kind = TKind::Numeric;
      column.NumericBySource = anySourceNumeric;
    } else if (sourceTypes[i] == ftBytes || sourceTypes[i] == ftVarBytes) {
      column.Kind = TKind::BinaryHex;
    } else if (IsBinaryLobFieldType(sourceTypes[i])) {
      column.Kind = TKind::Binary;
    }
    if (const std::string* nullIf = structure_->NullIfs().Find(fieldNames[i])) {
      column.HasNullIf = true;
      column.NullIf = *nullIf;
    }
  }

  // The expressions, and the same with markers the statement is cut at.
  expressions_.assign(n, std::string());
  std::vector<std::string> markers(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string placeholder = ":" + paramNames_[i];
    expressions_[i] = Expression(i, placeholder);
    // Every expression holds its placeholder exactly once, so the text around it becomes the
    // prefix and suffix. "to_date(:p_d_0,'YYYY')" splits into "to_date(" and ",'YYYY')", and each
    // record changes only the literal between them.
    const std::size_t at = expressions_[i].find(placeholder);
    columns_[i].Prefix = expressions_[i].substr(0, at);
    columns_[i].Suffix = expressions_[i].substr(at + placeholder.size());
    // Column 3 gets 0x01 "3" 0x02.
    markers[i] = kMarkerOpen + std::to_string(i) + kMarkerClose;
  }

  // Builds the mode's statement from one text per column. It is called twice: with markers to find
  // the slots, and with the expressions for the returned template.
  const auto statement = [&](const std::vector<std::string>& values) {
    const std::string t = helper.QualifiedTableName(schema, table);
    switch (mode) {
      case TSqlMode::Insert:
      case TSqlMode::Replace: {
        std::string names;
        std::string list;
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) names += ',', list += ',';
          names += helper.QuoteName(fieldNames[i]);
          list += values[i];
        }
        return "insert into " + t + " (" + names + ") \r\n  values (" + list + ") ";
      }
      case TSqlMode::Update: {
        std::string set;
        std::string where;
        for (std::size_t i = 0; i < n; ++i) {
          // Only the first column equal to the key, ignoring case, forms the where clause. Every
          // column matching the key is left out of the set list.
          if (SameText(fieldNames[i], key)) {
            if (where.empty()) where = "where " + helper.QuoteName(fieldNames[i]) + "=" + values[i] + " ";
            continue;
          }
          if (!set.empty()) set += ',';
          set += helper.QuoteName(fieldNames[i]) + "=" + values[i];
        }
        // Without a key every statement would overwrite every row.
        if (where.empty())
          throw Exception("TSqlCreator.BuildTemplate: the update key \"" + key + "\" is none of the columns");
        return "update " + t + " set " + set + "\r\n" + where;
      }
      case TSqlMode::Upsert:
        return helper.UpsertStatement(schema, table, values, fieldNames, key);
    }
    return std::string();
  };

  const std::string marked = statement(markers);
  segments_.clear();
  std::size_t at = 0;
  // Text before a marker becomes a plain segment, and each marker becomes a slot holding its
  // parsed index. For "values (" 0x01 "0" 0x02 "," 0x01 "1" 0x02 ") ", the pieces are "values (",
  // slot 0, ",", slot 1 and ") ".
  while (at < marked.size()) {
    const std::size_t open = marked.find(kMarkerOpen, at);
    const std::size_t close = open == std::string::npos ? std::string::npos : marked.find(kMarkerClose, open);
    if (close == std::string::npos) {
      segments_.push_back({marked.substr(at), -1});
      break;
    }
    if (open > at) segments_.push_back({marked.substr(at, open - at), -1});
    segments_.push_back({std::string(), std::stoi(marked.substr(open + 1, close - open - 1))});
    at = close + 1;
  }
  return statement(expressions_);
}

void TSqlCreator::NewRecord() {
  for (TColumn& column : columns_) {
    // A column not set again is written as null. Clearing Blob keeps a view into the previous
    // record's bytes from being written.
    column.Set = false;
    column.Blob = {};
    // The room a large value took is given back.
    if (column.Value.capacity() > (1u << 20)) std::string().swap(column.Value);
  }
}

TSqlCreator::TColumn& TSqlCreator::ColumnAt(int index) {
  // Indexes are those of BuildTemplate's columns, so calling a setter before it raises for every
  // index.
  if (index < 0 || static_cast<std::size_t>(index) >= columns_.size())
    throw Exception("TSqlCreator.SetValue: no column " + std::to_string(index));
  return columns_[static_cast<std::size_t>(index)];
}

void TSqlCreator::SetNull(int index) {
  TColumn& column = ColumnAt(index);
  column.Blob = {};
  column.Set = true;
  // Whole makes "null" replace the whole expression, so no date function wraps it.
  column.Whole = true;
  column.Value.assign("null");
}

void TSqlCreator::SetBlob(int index, std::string_view bytes) {
  TColumn& column = ColumnAt(index);
  // The literal of any hexadecimal text is the same text around it.
  column.Value.clear();
  // The dialect's literal of "00" is split at the digits: Value keeps what precedes them and
  // BlobEnd what follows. If the literal were X'00', Value would be "X'" and BlobEnd "'". The
  // bytes' hexadecimal goes between them at append time, so they must stay valid until then.
  Helper().BinaryLiteral("00", column.Value);
  const std::size_t at = column.Value.find("00");
  column.BlobEnd.assign(column.Value, at + 2);
  column.Value.resize(at);
  column.Blob = bytes;
  column.Set = true;
  column.Whole = false;
}

void TSqlCreator::AppendString(TColumn& column, std::string_view value) {
  // Room for the literal of a large value up front: growing it in steps
  // would hold it twice for a moment.
  if (value.size() > (1u << 20)) column.Value.reserve(column.Value.size() + value.size() + value.size() / 8 + 64);
  if (!Helper().StringLiteral(value, column.Value)) throw Exception(Helper().NulRefusalMessage(column.Name));
}

void TSqlCreator::SetValue(int index, std::string_view value, TStorageClass storage) {
  TColumn& column = ColumnAt(index);
  // A value equal to the column's null-if text, ignoring case, becomes null before any other
  // rendering.
  if (column.HasNullIf && SameText(value, column.NullIf)) {
    SetNull(index);
    return;
  }
  column.Set = true;
  column.Whole = false;
  column.Blob = {};
  column.Value.clear();
  // A known storage class is written in its own form, unless RenderStored leaves the value to the
  // column's conversion.
  if (storage != scUnknown && storage != scNull && RenderStored(column, value, storage)) return;
  switch (column.Kind) {
    case TKind::Text:
      AppendString(column, value);
      break;
    case TKind::Numeric:
      RenderNumber(column, static_cast<std::size_t>(index), value);
      break;
    case TKind::Date:
      RenderDate(column, value);
      break;
    case TKind::Binary:
    case TKind::BinaryHex:
      RenderBinary(column, value);
      break;
  }
}

// Line breaks become spaces; true when the text holds a NUL.
bool TSqlCreator::ScratchOf(std::string_view value) {
  scratch_.assign(value);
  bool nul = false;
  for (char& c : scratch_) {
    if (c == '\r' || c == '\n')
      c = ' ';
    else if (c == '\0')
      nul = true;
  }
  return nul;
}

void TSqlCreator::RenderDate(TColumn& column, std::string_view value) {
  // A text holding a NUL is no date and no word for none (trimming would take
  // the NUL away): it is written as the text it is.
  if (ScratchOf(value)) {
    AppendString(column, value);
    return;
  }
  // The cleaned text is used only for comparisons; the conversion below receives scratch_, which
  // is neither trimmed nor lowered.
  const std::string r = Cleaned(scratch_);
  if (IsOneOf(r, kNoDateWords, std::size(kNoDateWords))) {
    column.Whole = true;
    column.Value.assign("null");
    return;
  }
  const std::string keyword = Helper().CurrentDateKeyword();
  // The keyword is compared with the lowered, trimmed text and, when it matches, replaces the
  // whole expression.
  if (!keyword.empty() && r == keyword) {
    column.Whole = true;
    column.Value = r;
    return;
  }
  // The converted text is written as a string between the expression's prefix and suffix.
  AppendString(column, DateParser().ConvertDateText(scratch_, column.DateFormat));
}

void TSqlCreator::RenderNumber(TColumn& column, std::size_t index, std::string_view value) {
  // Plain numbers of a column of plain numbers go through as they are.
  if (column.NumberFormat == TNumberFormat::nfNormal && IsNumberLiteral(value)) {
    column.Value.append(value);
    return;
  }
  if (value == "inf" || value == "-inf") {
    // An infinite real as the reader writes it.
    const std::string literal = Helper().InfinityLiteral(value[0] == '-');
    if (!literal.empty()) {
      column.Value.append(literal);
      return;
    }
  }
  // A text holding a NUL is no number: written as the text it is.
  if (ScratchOf(value)) {
    AppendString(column, value);
    return;
  }
  if (IsOneOf(Cleaned(scratch_), kNoNumberWords, std::size(kNoNumberWords))) {
    column.Whole = true;
    column.Value.assign("null");
    return;
  }
  if (column.NumberFormat == TNumberFormat::nfUndefined) {
    // The format found from the first value that reaches this point stays on the column for all
    // later records until BuildTemplate resets the columns.
    column.NumberFormat = numberParser_.DetectNumberFormat(scratch_);
    TLogger& log = TLog::GetGlobalLogger();
    if (log.Enabled(llDebug))
      log.Debug("In TSqlCreator.ParseNumber, " + paramNames_[index] + " => " +
                std::string(NumberFormatName(column.NumberFormat)));
  }
  const std::string& number = numberParser_.ConvertNumber(scratch_, column.NumberFormat, "SQL");
  // When the conversion yields no plain number, the original value is kept, not the
  // line-break-free scratch.
  if (IsNumberLiteral(number)) {
    column.Value.append(number);
  } else {
    // Not a number: written as the text it is, so it can neither be lost
    // nor read as SQL.
    AppendString(column, value);
  }
}

bool TSqlCreator::RenderStored(TColumn& column, std::string_view value, TStorageClass storage) {
  // A BLOB is always written as a binary literal, whatever the column.
  if (storage == scBlob) {
    Helper().BinaryLiteral(value, column.Value);
    return true;
  }
  if (column.Kind == TKind::Date) return false;
  // Dates, and texts of columns made numeric by the column map, return false so the column's own
  // conversion runs.
  if (storage == scText && column.Kind == TKind::Numeric && !column.NumericBySource) return false;
  if (column.Kind == TKind::Binary || column.Kind == TKind::BinaryHex) {
    // A binary column gives every value as the hexadecimal of its text.
    if (IsHexDigits(value)) {
      hex_.resize(value.size() / 2);
      for (std::size_t i = 0; i < hex_.size(); ++i)
        hex_[i] = static_cast<char>(HexDigitValue(value[2 * i]) << 4 | HexDigitValue(value[2 * i + 1]));
      value = hex_;
    }
  }
  switch (storage) {
    case scInteger:
    case scReal:
      RenderOwnNumber(column, value);
      return true;
    case scText:
      AppendString(column, value);
      return true;
    case scUnknown:
    case scNull:
    case scBlob:
      break;
  }
  return false;
}

// The number as the source holds it: bare, an infinite real as the kind's
// infinity where it has one, anything else as the text it is.
void TSqlCreator::RenderOwnNumber(TColumn& column, std::string_view value) {
  if (IsNumberLiteral(value)) {
    column.Value.append(value);
    return;
  }
  if (value == "inf" || value == "-inf") {
    const std::string literal = Helper().InfinityLiteral(value[0] == '-');
    if (!literal.empty()) {
      column.Value.append(literal);
      return;
    }
  }
  AppendString(column, value);
}

void TSqlCreator::RenderBinary(TColumn& column, std::string_view value) {
  // A BinaryHex column receives hex text already; a value that is not hex is written as a string.
  if (column.Kind == TKind::BinaryHex) {
    if (IsHexDigits(value)) {
      Helper().BinaryLiteral(value, column.Value);
    } else {
      AppendString(column, value);
    }
    return;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Each byte becomes two upper-case digits, so "AB" becomes "4142" before the dialect wraps it.
  hex_.resize(value.size() * 2);
  char* out = hex_.data();
  for (unsigned char byte : value) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
  }
  Helper().BinaryLiteral(hex_, column.Value);
}

void TSqlCreator::AppendStatement(std::string& out, const TAppendLarge& appendLarge) const {
  // Texts over 64 KiB go to appendLarge, when one is given, with hexOfBytes false; shorter ones
  // are appended directly.
  const auto value = [&](std::string_view text) {
    if (appendLarge && text.size() > (1u << 16))
      appendLarge(text, false);
    else
      out += text;
  };
  for (const TSegment& segment : segments_) {
    if (segment.Column < 0) {
      out += segment.Text;
      continue;
    }
    const TColumn& column = columns_[static_cast<std::size_t>(segment.Column)];
    // An unset column is written as null with no prefix or suffix around it.
    if (!column.Set) {
      out += "null";
    } else if (column.Whole) {
      value(column.Value);
    } else {
      out += column.Prefix;
      value(column.Value);
      // A non-null data pointer marks bytes given by SetBlob, since SetValue, SetNull and
      // NewRecord reset Blob to an empty view. The bytes go to appendLarge with hexOfBytes true,
      // or are hex-encoded here when none is given.
      if (column.Blob.data()) {
        if (appendLarge) {
          appendLarge(column.Blob, true);
        } else {
          static constexpr char kDigits[] = "0123456789ABCDEF";
          for (const unsigned char byte : column.Blob) {
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
          }
        }
        out += column.BlobEnd;
      }
      out += column.Suffix;
    }
  }
}

}  // namespace qb
