#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DataConvertModel.h"
#include "source/SourceDatabase.h"
#include "source/FilterDataReader.h"
#include "source/TableStruct.h"

namespace qb {

// A read of only the rows added since the last run: the key column (or
// "rowid") and the last key read before, none for a first run.
struct TIncrementalRead {
  std::string Key;
  TKeyValue After;
};

// What one item of a session reads: a table (optionally some of its columns)
// or a query. Keeps the column selection, the statement the reader is given
// and a sample of the first rows for the pages.
//
// PrepareConvert settles what is read and makes the reader of the
// conversion through the source database, with the table structure of the
// selected columns.
class TSourceOptions : public TDataConvertModel {
public:
  TSourceOptions();
  ~TSourceOptions() override;

  static constexpr int kSampleRows = 10;

  bool MapColumns = false;  // keep the column selection for every table

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Loads the sample: sets the all-columns statement and reads the field
  // names and up to ten rows through the source database.
  void Refresh() override;
  std::string GetDescription() const override;

  // Slots after the five of every model, in order (those this build has).
  // Sets the statement that selects the chosen columns.
  virtual void SetSelectedSql() = 0;
  // Sets the statement that selects every column.
  virtual void SetAllColumnsSql() { SetSelectedSql(); }
  // Names of the columns at the selected positions (a new list); while no
  // position is chosen, the chosen names.
  virtual std::vector<std::string> GetSelectedSourceNames() const;
  // Fits the stored selection to the current columns. Chosen names decide:
  // each is looked up in the columns (letter case ignored) and the positions
  // follow them; a name the source does not have fails with a message that
  // names it. A selection of positions alone is dropped when a position is
  // beyond the last column.
  virtual void ValidateSelection();
  virtual bool MatchByNames() const { return true; }
  virtual void BeforePrepare() {}
  // Position of the name in all column names (letter case ignored), -1 if absent.
  virtual int IndexOfColumn(std::string_view name) const;
  virtual std::string GetSourceDescription() const = 0;
  virtual std::string GetItemName() const = 0;
  virtual void SetItemName(const std::string& name) = 0;

  // The reader of the conversion: the reader itself when the selection is
  // the whole source in source order, otherwise a column reader over it that
  // passes on the selected positions in selection order. The reader is made
  // by the source database for the current statement when it has none for
  // it yet.
  virtual TDataReader* DataReader();
  // Replaces the reader with a new one of the current statement.
  void CreateReader();
  // Fills the table structure from the all-columns statement and selects the
  // selected names in it.
  virtual void FillTableStruct();
  // Field names, types and the selected names of the conversion's columns.
  TTableStruct& TableStruct() { return *tableStruct_; }
  const TTableStruct& TableStruct() const { return *tableStruct_; }

  // Settles the item before a conversion: sample, selection (all columns when
  // none is chosen), the table structure and the statement of the chosen
  // columns. What the session chose is kept apart from what this settles, so
  // the next conversion starts again from the session's choice.
  void PrepareConvert();
  // Makes the next PrepareConvert read only the rows whose key is above the
  // position, in the key's order (nothing: every row, as chosen).
  void SetIncrementalRead(std::optional<TIncrementalRead> read) { incremental_ = std::move(read); }
  // After a PrepareConvert that reads only the added rows: the reader whose
  // column KeyColumn holds each row's key (the reader of the statement, not
  // the one DataReader shows); nullptr and -1 otherwise.
  TDataReader* KeyReader();
  int KeyColumn() const { return keyColumn_; }
  // These replace the session's choice.
  void SelectAllColumns();
  void ClearSelection();
  void AddSelectedColumn(int position, const std::string& name);
  // Puts back the session's choice where PrepareConvert completed or fitted
  // it.
  void RestoreChosenSelection();
  bool IsColumnSelected(int position) const;
  int SelectedIndexOf(int position) const;
  int GetSelectedCount() const { return static_cast<int>(selectedPositions_.size()); }
  int GetColumnCount() const { return static_cast<int>(allColumns_.size()); }
  // True when the selection is the whole source in source order, so the
  // reader's columns need no adapter.
  bool SelectionIsWholeSource() const;

  const std::string& GetSetTypeWord() const { return setType_; }
  void SetSetTypeWord(std::string setType) { setType_ = std::move(setType); }
  const std::string& ItemName() const { return itemName_; }
  const std::string& ItemLabel() const { return itemLabel_; }
  const std::vector<int>& SelectedPositions() const { return selectedPositions_; }
  const std::vector<std::string>& SelectedNames() const { return selectedNames_; }
  const std::vector<std::string>& AllColumns() const { return allColumns_; }
  const std::vector<std::vector<std::string>>& SampleRows() const { return sampleRows_; }
  // The statement last set by SetSelectedSql or SetAllColumnsSql.
  const TSourceStatement& Statement() const { return statement_; }

protected:
  // The reader of the current statement (made when needed).
  TDataReader* Reader();
  void SetItemNameAndLabel(const std::string& name) { itemName_ = itemLabel_ = name; }
  void SetStatement(TSourceStatement statement) { statement_ = std::move(statement); }
  void SetSelectedNames(std::vector<std::string> names) {
    selectedNames_ = std::move(names);
    chosen_.reset();
  }
  // Turns the statement of the chosen columns into the read of the rows
  // whose key is above the position, ordered by the key, and sets the key's
  // column in the reader of the statement (SetKeyColumn). By default the
  // source cannot do it and says so.
  virtual void ApplyIncrementalRead(const TIncrementalRead& read);
  void SetKeyColumn(int column) { keyColumn_ = column; }
  // Sets the statement to `select` (a statement that reads the key as
  // `key`) filtered by the key above the position (or not NULL, on a first
  // run), the position bound as a parameter, ordered by the key.
  void SetKeyFilteredStatement(std::string select, const std::string& key, const TIncrementalRead& read);
  // A reader that shows the first count columns of the reader.
  TDataReader* ShowFirstColumns(TDataReader* reader, int count);
  // The name as an SQL identifier in double quotes ("" inside doubled): the
  // exact name, whatever it holds.
  static std::string QuoteIdentifier(std::string_view name);
  // How messages name the source: "Table \"orders\"", "The query".
  virtual std::string SourceLabel() const { return "The source"; }
  // The message for chosen column names the source does not have.
  virtual std::string MissingColumnsMessage(const std::vector<std::string>& missing) const;

private:
  std::string setType_ = "SetType1To1";
  std::string itemName_;
  std::string itemLabel_;
  std::vector<int> selectedPositions_;  // 0-based, in output order
  std::vector<std::string> selectedNames_;
  std::vector<std::string> allColumns_;
  std::vector<std::vector<std::string>> sampleRows_;
  // The selection as the session chose it, kept while PrepareConvert has
  // completed or fitted it.
  struct TSelection {
    std::vector<int> Positions;
    std::vector<std::string> Names;
  };
  std::optional<TSelection> chosen_;
  TSourceStatement statement_;
  std::optional<TIncrementalRead> incremental_;
  int keyColumn_ = -1;
  std::unique_ptr<TTableStruct> tableStruct_;
  std::unique_ptr<TDataReader> reader_;
  TSourceStatement readerStatement_;
  std::vector<std::string> columnIndexes_;  // selected positions as text
  TPartColumnDataReaderAdapter columnAdapter_;
};

// The schema of the source table(s) and whether views are listed.
class TSourceSchemaOptions : public TDataConvertModel {
public:
  // The schema starts as the dictionary's current schema, else its default
  // schema; the name list is filled (when a source database is installed).
  TSourceSchemaOptions();

  std::string Schema;
  bool ShowViews = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  // Re-reads the schema's tables, and views when ShowViews is set.
  void RefreshNames();
  const std::vector<std::string>& Names() const { return names_; }

private:
  std::string initialSchema_;
  std::vector<std::string> names_;
};

// The source table.
class TSourceTableOptions : public TDataConvertModel {
public:
  std::string TableName;
  std::string Schema;      // copy of the schema options' schema
  bool ShowViews = false;  // copy

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

// The source query.
class TSourceQueryOptions : public TDataConvertModel {
public:
  std::string Sql;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

}  // namespace qb
