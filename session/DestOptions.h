#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/DataConvertModel.h"

namespace qb {

class TDataWriter;

// One output column's settings.
struct TDestItemInfo {
  std::string Name;
  std::string DateFormat;  // may be empty
  std::string NullText;    // may be empty
  bool Mark = false;       // not stored in the session file
};

// The pair of names one item of a session is written under.
struct TItemPair {
  std::string DestItemName;
  std::string SourceItemName;
  // The item's file name without folder and extension; when empty, the
  // destination name with every "\" and "/" replaced by "_".
  std::string FileName;
};

// Where and how one item is written.
class TDestOptions : public TDataConvertModel {
public:
  using TNameValues = std::vector<std::pair<std::string, std::string>>;
  // Tells whether a column holds dates, for date formats set from the pages.
  using TDateColumnMatcher = std::function<bool(std::string_view columnName)>;

  // Slots after the five of every model, in order.
  virtual void InitOptions() = 0;
  virtual void FreeWriter() = 0;
  virtual void CreateWriter() = 0;
  virtual bool CanWrite() const { return true; }
  virtual std::string GetDestDescription() const = 0;
  virtual std::string GetItemName() const = 0;
  // The writer made by CreateWriter, absent before.
  virtual TDataWriter* DataWriter() const = 0;

  // Refresh, then CreateWriter.
  void PrepareConvert();

  void AddField(const TDestItemInfo& info);
  // Like AddField, but the date format is kept only for columns the date
  // format matcher takes for date columns.
  void AddMappedField(const TDestItemInfo& info);
  void ClearFields();
  std::string GetFieldName(int index) const;
  std::string GetFieldDateFormat(int index) const;
  std::string GetFieldNullText(int index) const;
  bool IsFieldMarked(int index) const;
  int GetFieldCount() const { return static_cast<int>(columnNames_.size()); }
  // Replaces the output column names (date formats and null texts stay).
  void SetColumnNames(std::vector<std::string> names) { columnNames_ = std::move(names); }

  const std::vector<std::string>& ColumnNames() const { return columnNames_; }
  const TNameValues& DateFormats() const { return dateFormats_; }
  const TNameValues& NullTexts() const { return nullTexts_; }
  const std::vector<std::string>& MarkedColumns() const { return markedColumns_; }

  void SetDateColumnMatcher(TDateColumnMatcher matcher) { dateColumnMatcher_ = std::move(matcher); }

  // Set by the item map of one-file-per-table sessions.
  bool MultiFiles = false;
  // Set by the item map of several-tables-to-one-file sessions for the
  // current item: the writer is opened by the first item and finished after
  // the last.
  bool NTo1 = false;
  bool FirstItem = false;
  bool LastItem = false;
  bool TwentiethItem = false;

protected:
  // The column settings as whole lists are equal.
  bool SameFields(const TDestOptions& other) const;

private:
  std::vector<std::string> columnNames_;
  TNameValues dateFormats_;
  TNameValues nullTexts_;
  std::vector<std::string> markedColumns_;
  TDateColumnMatcher dateColumnMatcher_;
};

// The output file of a one-file session and its encoding.
class TDestFileOptions : public TDataConvertModel {
public:
  std::string DestFile;
  std::string Encoding;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // "DestFile" falling back to "DataFile"; "Encoding" falling back to
  // "UseUnicode" (true "Unicode", false or missing "ANSI").
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

// The output folder of a one-file-per-table session and its encoding.
class TDestFolderOptions : public TDataConvertModel {
public:
  // DestFolder starts as "export_tables" in the user's documents folder.
  TDestFolderOptions();

  std::string DestFolder;
  std::string Encoding;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // "DestFolder" falling back to "DataFolder"; "Encoding" as for files.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

private:
  std::string initialFolder_;
};

// Reads "Encoding", or the older "UseUnicode" when it is empty.
std::string ReadSessionEncoding(const std::string& fileName, const std::string& section);

}  // namespace qb
