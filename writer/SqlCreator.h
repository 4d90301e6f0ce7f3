#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/DateFormatParser.h"
#include "format/NumberFormatParser.h"
#include "base/NameList.h"
#include "source/TableStruct.h"
#include "db/DBHelper.h"

namespace qb {

// The statement modes of SQL files.
enum class TSqlMode { Insert, Replace, Update, Upsert };

// "update" Update, "insert" Insert, "upsert" Upsert (ignoring case); anything
// else, the empty text included, Replace.
TSqlMode SqlModeOf(std::string_view destMode);
// "Insert", "Replace", "Update", "Upsert".
std::string_view SqlModeName(TSqlMode mode);

// One placeholder name per column: characters that cannot stand in a name
// become "_", a "/" ends the name, "p_" in front, at most 28 characters, "_0"
// after; a name already taken gets a counter ("p_id_0_001").
std::vector<std::string> MakeSqlParamNames(const std::vector<std::string>& columns);

// Builds the statements of one SQL file. Once per file BuildTemplate makes
// the statement of the mode with one placeholder per column value; then per
// record each value is rendered as an SQL literal of the target kind and the
// statement is assembled. Values are kept exactly: text is escaped by the
// dialect (line breaks and control characters stay as they are; a NUL
// character is written as the kind's character function, and a text holding
// one is refused where the kind cannot hold it), numbers are
// written bare only when they read as numbers, binary data through the
// kind's binary literal, and NULL is the keyword null in every column kind.
//
// A value whose storage class is known is written in the form of its own
// class: a BLOB as binary literal, an integer or real as bare number, a text
// as string, whatever the column's type, so that each value comes back into
// SQLite with the class it left with. Two conversions the user asks for
// stay: a column with a date format converts its texts and numbers to the
// kind's date, and a column the column map (not the source's type) marks
// numeric converts its texts by their number format.
class TSqlCreator {
public:
  TSqlCreator();
  ~TSqlCreator();
  TSqlCreator(const TSqlCreator&) = delete;
  TSqlCreator& operator=(const TSqlCreator&) = delete;

  // Keeps the destination structure (not owned) and creates the dialect and
  // the date format parser of its database kind. An empty or unknown kind
  // raises the registry's error.
  void SetTableStruct(TTableStruct* structure);
  TTableStruct* TableStruct() const { return structure_; }
  // The source columns in destination column order, with their field types.
  void SetSourceColumns(const std::vector<std::string>& names, const THashedNameMap<TFieldType>& types);

  TDBHelper& Helper();
  TDateFormatParser& DateParser();

  // "delete from " + the qualified table + ";" + CR LF.
  std::string DeleteStatement();
  // Prepares the columns of `fieldNames` and returns the statement of the
  // mode with its placeholders (":" + parameter name), without ";". Raises
  // when the mode cannot be written (no upsert for the kind; an update key
  // that names no column).
  std::string BuildTemplate(const std::vector<std::string>& fieldNames);

  const std::vector<std::string>& ParamNames() const { return paramNames_; }
  const std::vector<std::string>& Expressions() const { return expressions_; }

  // Per record.
  void NewRecord();
  // The value of column index; storage tells how the source holds it
  // (scUnknown: the column's rules decide). A BLOB arrives as hexadecimal
  // text, and so does every value of a binary column (ftBytes, ftVarBytes,
  // ftBlob...) whose storage class is known.
  void SetValue(int index, std::string_view value, TStorageClass storage = scUnknown);
  void SetNull(int index);
  // A BLOB given as its bytes, which stay valid until the statement is
  // appended: its hexadecimal literal is made only then, in pieces.
  void SetBlob(int index, std::string_view bytes);
  bool HasNullIf(int index) { return ColumnAt(index).HasNullIf; }
  // Appends the statement of the current record (without ";"). A large
  // literal goes through appendLarge, in pieces where it is given as bytes.
  using TAppendLarge = std::function<void(std::string_view text, bool hexOfBytes)>;
  void AppendStatement(std::string& out, const TAppendLarge& appendLarge = {}) const;

private:
  enum class TKind { Text, Numeric, Date, Binary, BinaryHex };
  struct TColumn {
    std::string Name;  // the destination column name
    TKind Kind = TKind::Text;
    std::string Prefix;  // expression text before the value
    std::string Suffix;  // expression text after the value
    std::string DateFormat;
    bool HasNullIf = false;
    std::string NullIf;
    // A Numeric column by the source's field type (not by the column map).
    bool NumericBySource = false;
    TNumberFormat NumberFormat = TNumberFormat::nfUndefined;
    std::string Value;   // the literal, or the whole expression when Whole
    // A BLOB kept as its bytes: its hexadecimal follows Value, then BlobEnd.
    std::string_view Blob;
    std::string BlobEnd;
    bool Whole = false;  // Value replaces the whole expression
    bool Set = false;
  };
  struct TSegment {
    std::string Text;
    int Column = -1;  // -1: plain text
  };

  std::string Expression(std::size_t column, const std::string& placeholder);
  // scratch_ = value with line breaks as spaces; true when it holds a NUL.
  bool ScratchOf(std::string_view value);
  void RenderDate(TColumn& column, std::string_view value);
  void RenderNumber(TColumn& column, std::size_t index, std::string_view value);
  void RenderBinary(TColumn& column, std::string_view value);
  // The form of the value's own class; false where the column's conversion
  // (a date format, a number format of the column map) applies instead.
  bool RenderStored(TColumn& column, std::string_view value, TStorageClass storage);
  void RenderOwnNumber(TColumn& column, std::string_view value);
  // The value as a string literal of the kind; raises when the kind cannot
  // hold the text (a NUL character where the kind has none), which makes the
  // record a bad record.
  void AppendString(TColumn& column, std::string_view value);
  TColumn& ColumnAt(int index);

  TTableStruct* structure_ = nullptr;
  std::string kind_;
  std::unique_ptr<TDBHelper> helper_;
  std::unique_ptr<TDateFormatParser> dateParser_;
  TNumberFormatParser numberParser_;
  std::vector<std::string> sourceNames_;
  THashedNameMap<TFieldType> sourceTypes_;
  std::vector<std::string> paramNames_;
  std::vector<std::string> expressions_;
  std::vector<TColumn> columns_;
  std::vector<TSegment> segments_;
  std::string scratch_;
  std::string hex_;
};

}  // namespace qb
