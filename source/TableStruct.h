#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/FieldType.h"
#include "base/NameList.h"

namespace qb {

// Sample rows read from a source before converting: each row holds the value
// texts of every source column, in source order.
using TSampleRow = std::vector<std::string>;
using TSampleRows = std::vector<TSampleRow>;

// What the table structure asks of the date format parser of its database
// kind: the format of one column detected from sample rows ("CANNOT DETECT"
// when none), and the parser's own name for a generic format name. The date
// format parsers live in format/; an adapter over them implements this and is
// made by the factory installed with SetDateFormatDetectorFactory.
class TColumnDateFormatDetector {
public:
  virtual ~TColumnDateFormatDetector() = default;
  virtual std::string DetectColumnFormat(const TSampleRows& rows, int column) = 0;
  virtual std::string FormatName(const std::string& format) = 0;
};

// Makes the detector of a database kind; the empty kind asks for the plain
// parser. Returns null when it has none for the kind.
using TDateFormatDetectorFactory = std::function<std::unique_ptr<TColumnDateFormatDetector>(const std::string& kind)>;

// Installs the factory every table structure uses from then on; returns the
// previous one. Installed once at start-up.
TDateFormatDetectorFactory SetDateFormatDetectorFactory(TDateFormatDetectorFactory factory);

// The columns of one side of a conversion item: source names, field types and
// database types; destination names with date formats, NullIf texts and
// numeric columns; and the database kind, whose date format parser names and
// detects date formats. Name look-ups ignore letter case.
class TTableStruct {
public:
  TTableStruct();
  virtual ~TTableStruct();
  TTableStruct(const TTableStruct&) = delete;
  TTableStruct& operator=(const TTableStruct&) = delete;

  // Schema, table and update key emptied, mode "Replace", every list emptied;
  // the kind and its parser stay.
  void Clear();

  const std::string& DBType() const { return kind_; }
  // A different kind replaces the date format parser with that kind's.
  void SetDBType(const std::string& kind);

  void SetSelectedNames(const std::vector<std::string>& names);
  // "name=ftType" for every selected name, in order.
  std::vector<std::string> FieldTypeNames() const;

  // Detects date formats and numeric columns of the selected names from
  // sample rows of the source (see the .cpp for the rules).
  void ReadSourceSampleForToFile(const TSampleRows& rows);

  // The date format parser of the kind; made on first use. Raises when no
  // factory is installed or it has no parser for the kind.
  TColumnDateFormatDetector& DateFormatParser();

  THashedNameValueList& DateFormats() { return dateFormats_; }
  const THashedNameValueList& DateFormats() const { return dateFormats_; }
  THashedNameValueList& NullIfs() { return nullIfs_; }
  const THashedNameValueList& NullIfs() const { return nullIfs_; }
  THashedNameList& NumericColumns() { return numericColumns_; }
  const THashedNameList& NumericColumns() const { return numericColumns_; }
  THashedNameList& FieldNames() { return fieldNames_; }
  const THashedNameList& FieldNames() const { return fieldNames_; }
  THashedNameValueList& DBTypes() { return dbTypes_; }
  const THashedNameValueList& DBTypes() const { return dbTypes_; }
  THashedNameMap<TFieldType>& FieldTypes() { return fieldTypes_; }
  const THashedNameMap<TFieldType>& FieldTypes() const { return fieldTypes_; }
  THashedNameList& SelectedNames() { return selectedNames_; }
  const THashedNameList& SelectedNames() const { return selectedNames_; }

  const std::string& Schema() const { return schema_; }
  void SetSchema(std::string schema) { schema_ = std::move(schema); }
  const std::string& Table() const { return table_; }
  void SetTable(std::string table) { table_ = std::move(table); }
  const std::string& Mode() const { return mode_; }
  void SetMode(std::string mode) { mode_ = std::move(mode); }
  const std::string& UpdateKey() const { return updateKey_; }
  void SetUpdateKey(std::string updateKey) { updateKey_ = std::move(updateKey); }

private:
  std::string kind_;
  THashedNameValueList dateFormats_;
  THashedNameValueList nullIfs_;
  THashedNameList numericColumns_;
  THashedNameList fieldNames_;
  THashedNameValueList dbTypes_;
  THashedNameMap<TFieldType> fieldTypes_;
  THashedNameList selectedNames_;
  std::unique_ptr<TColumnDateFormatDetector> parser_;
  std::string schema_;
  std::string table_;
  std::string mode_ = "Replace";
  std::string updateKey_;
};

// True when the whole text (blanks around it allowed) reads as a
// floating-point number with "." as the decimal separator: a sign, digits with
// at most one ".", and an optional exponent.
bool IsFloatText(std::string_view text);

}  // namespace qb
