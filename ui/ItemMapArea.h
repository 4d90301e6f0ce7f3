#pragma once
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "session/ItemMapOptions.h"
#include "session/SessionControllers.h"
#include "ui/DataConvertView.h"

class QAbstractButton;
class QLabel;
class QTableWidget;

namespace qb {

class TDataReader;

// The positions of the item map grid's columns.
struct TItemMapColumnConfig {
  int SourceItem = 1;
  int Result = 4;
  int Rows = 5;
  int DestItem = 2;
  int Fields = 3;
};

// The item map of the map page: grdTables (grid), btnSelectAll,
// btnSelectNone. Grid columns: 0 "Include", 1 "Source Item", 2 "Destination
// Item", 3 "Fields", 4 "Result", 5 "Rows".
class TItemMapUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QTableWidget* grdTables = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
  TItemMapColumnConfig ColumnConfig;
};

// The source item column: one row per item with its include box.
class TItemMapSourceColumnView : public TWidgetView {
public:
  explicit TItemMapSourceColumnView(TItemMapUIPackage& package);

  // "Please select items." when no row is included.
  bool Validate() override;
  // One included row per name.
  virtual void Fill(const std::vector<std::string>& names);
  void CheckChosen(const std::vector<std::string>& names);
  std::vector<std::string> Included() const;
  int RowCount() const;
  std::string ItemName(int row) const;
  QTableWidget* Grid() const { return grid_; }

protected:
  TItemMapUIPackage& Package() const { return package_; }

private:
  TItemMapUIPackage& package_;
  QTableWidget* grid_;
};

// Tables: every row's "..." shows the table's data; the include column and
// the two buttons are hidden (every chosen table is written).
class TTableItemMapSourceColumnView : public TItemMapSourceColumnView {
public:
  explicit TTableItemMapSourceColumnView(TItemMapUIPackage& package);
  void Fill(const std::vector<std::string>& names) override;
  // The statement the data window shows for a table.
  static std::string DataSql(const std::string& table);
};

class TItemMapSourceColumnController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TItemMapSourceColumnView* SourceView() const { return view_; }

protected:
  virtual std::unique_ptr<TItemMapSourceColumnView> NewView(TItemMapUIPackage& package);

private:
  TItemMapSourceColumnView* view_ = nullptr;
  TItemMapSourceColumnOptions* options_ = nullptr;
};

class TTableItemMapSourceColumnController : public TItemMapSourceColumnController {
protected:
  std::unique_ptr<TItemMapSourceColumnView> NewView(TItemMapUIPackage& package) override;
};

// The destination item column of files; with both switches on it hides the
// destination and fields columns, so the page lists the source items only.
class TFileItemMapDestColumnView : public TWidgetView {
public:
  TFileItemMapDestColumnView(TItemMapUIPackage& package, bool hideDestColumn, bool hideFieldsColumn);
  TItemMapColumnConfig Columns() const { return {}; }
};

class TFileItemMapDestColumnController : public TDataConvertController {
public:
  void Configure(const TSessionPartArgs& args) override { switchesOn_ = args.ColumnSwitchesOn; }
  void CreateView() override;
  TFileItemMapDestColumnView* DestView() const { return view_; }

private:
  bool switchesOn_ = false;
  TFileItemMapDestColumnView* view_ = nullptr;
};

// The fields configuration column: nothing in this program.
class TNullItemMapFiledsConfigColumnController : public TDataConvertController {};

// The item map of the tables-to-files wizard.
class TNToNItemMapController : public TItemMapController {
public:
  // Makes the source column, destination column and fields configuration
  // controllers of the session kind.
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  // The grid lists the tables chosen on the source page.
  void SourceChanged() override;
  void DestChanged() override {}
  void AfterExecute() override {}

  TItemMapSourceColumnController& SourceColumn() const { return *source_; }

private:
  TItemMapSourceColumnController* source_ = nullptr;
  TFileItemMapDestColumnController* dest_ = nullptr;
  TNToNItemMapOptions* options_ = nullptr;
};

// "View Data": the rows of a table of the source database, read 50 at a
// time as the grid is scrolled or the record navigator moves past the rows
// read so far; the count of rows above them.
class TViewDataForm : public QDialog {
  Q_OBJECT
public:
  static constexpr int kFetchRows = 50;

  explicit TViewDataForm(QWidget* parent = nullptr);
  ~TViewDataForm() override;

  // Opens "select * from " + the table, shows its count (when it can be
  // counted) and its first rows.
  void ShowTable(const std::string& schema, const std::string& table);
  // Reads the next rows; false when there were none.
  bool FetchMore();
  bool AtEnd() const { return !reader_; }

  // The record navigator: the current row moves, reading rows as needed.
  void GoFirst();
  void GoPrior();
  void GoNext();
  // Reads every remaining row (the window stays responsive meanwhile).
  void GoLast();

  QTableWidget* Grid() const { return grid_; }
  QLabel* CountLabel() const { return count_; }

private:
  void CloseReader();
  void GoTo(int row);

  QTableWidget* grid_;
  QLabel* count_;
  std::unique_ptr<TDataReader> reader_;
  int fields_ = 0;
};

}  // namespace qb
