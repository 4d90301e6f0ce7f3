#pragma once
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertController.h"
#include "session/QuerySourceOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SessionControllers.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"
#include "ui/DataConvertView.h"
#include "ui/SourceTableArea.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace qb {

// ------------------------------------------------------------------ schema

// The schema area of a source page: lblSourceSchema, cbbSourceSchema,
// chkShowViews.
class TSourceSchemaUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QLabel* lblSourceSchema = nullptr;
  QComboBox* cbbSourceSchema = nullptr;
  QCheckBox* chkShowViews = nullptr;
};

// Lists the schemas of the logged-on database; a database without schemas
// (SQLite) hides the label and the box, and Show Views takes their place.
class TSourceSchemaView : public TWidgetView {
public:
  explicit TSourceSchemaView(TSourceSchemaUIPackage& package);

  // "Choose or enter a schema name." when schemas are listed and none is chosen.
  bool Validate() override;
  // Chooses the schema; a name not listed shows "Source DB Schema: " + the
  // name in double quotes + " does not exist.".
  void SelectSchema(const std::string& name);
  void SetShowViews(bool showViews);

  std::string Schema() const;
  bool ShowViews() const;

private:
  QLabel* label_;
  QComboBox* schemaBox_;
  QCheckBox* showViewsBox_;
};

// Moves the schema options (schema, show-views flag) to and from the area.
class TSourceSchemaController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TSourceSchemaView* SchemaView() const { return view_; }
  TSourceSchemaOptions& Options() const { return *options_; }

private:
  TSourceSchemaView* view_ = nullptr;
  TSourceSchemaOptions* options_ = nullptr;
};

// ------------------------------------------------------------ source areas

// Base of the source-area packages: the set type word ("SetType1To1").
class TSourceUIPackage : public TPartUIPackage {
public:
  void Configure(const TSessionPartArgs& args) override;
  const std::string& SetTypeWord() const { return setType_; }

private:
  std::string setType_ = "SetType1To1";
};

// The table source: the schema area and the table area.
class TTableSourceUIPackage : public TSourceUIPackage {
public:
  void BindControls(TUIPage& page) override;

  TSourceSchemaUIPackage Schema;
  TSourceTableUIPackage Table;
};

// A table of the database: a new schema refills the table list; a chosen
// table becomes the item's name and reads the source's sample.
class TTableSourceController : public TSourceController {
public:
  TTableSourceController();

  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  void SelectItem(const std::string& itemName) override;

  TTableSourceOptions& Options() const { return *options_; }
  TSourceSchemaController& SchemaController() const { return *schema_; }
  TSourceTableController& TableController() const { return *table_; }

private:
  TSourceSchemaController* schema_;
  TSourceTableController* table_;
  TTableSourceOptions* options_ = nullptr;
};

// The query area of a source page: edtSql (SQL editor); btnGetFields and
// btnRun (buttons, optional).
class TSourceQueryUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QPlainTextEdit* edtSql = nullptr;
  QAbstractButton* btnGetFields = nullptr;
  QAbstractButton* btnRun = nullptr;
};

// The query text. Typing does not report a change; Show Data does.
class TSourceQueryView : public TWidgetView {
public:
  explicit TSourceQueryView(TSourceQueryUIPackage& package);
  // "Please enter a query." when the trimmed text is empty.
  bool Validate() override;

  std::string Sql() const;
  void SetSql(const std::string& sql);

private:
  QPlainTextEdit* editor_;
};

class TSourceQueryController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TSourceQueryView* QueryView() const { return view_; }

private:
  TSourceQueryView* view_ = nullptr;
  TSourceQueryOptions* options_ = nullptr;
};

// The query source: the query area.
class TQuerySourceUIPackage : public TSourceUIPackage {
public:
  void BindControls(TUIPage& page) override;
  TSourceQueryUIPackage Query;
};

// The query: Show Data reads the query's sample.
class TQuerySourceController : public TSourceController {
public:
  TQuerySourceController();

  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  // A query has one item, "Data": nothing to choose.
  void SelectItem(const std::string&) override {}
  // A query typed since the last Show Data reaches the source options (its
  // sample is read) as if Show Data had been pressed.
  void CommitPendingQuery();

private:
  TSourceQueryController* query_;
  TSourceQueryOptions* queryOptions_ = nullptr;
};

// --------------------------------------------------------------- data grid

// Shows the sample of the source options in a grid: the field names as the
// column titles, the row numbers as the row titles, at most ten rows.
class TSourceDataGridMapper {
public:
  TSourceDataGridMapper(QTableWidget* grid, TSourceOptions& source) : grid_(grid), source_(source) {}
  // Fills the grid from the source's field names and sample rows.
  void Fill();

private:
  QTableWidget* grid_;
  TSourceOptions& source_;
};

// The source area that shows data: the origin package of its source type,
// then grdData (string grid, optional).
class TShowDataSourceUIPackage : public TSourceUIPackage {
public:
  // Makes the origin package of args.Word ("Table_Origin").
  void Configure(const TSessionPartArgs& args) override;
  void BindControls(TUIPage& page) override;

  TUIPackage& Origin() const { return *origin_; }
  QTableWidget* grdData = nullptr;

private:
  std::unique_ptr<TUIPackage> origin_;
};

// The origin controller of its source type; when the origin changes (its
// sample was read) the grid shows the sample, and the change goes up.
class TShowDataSourceController : public TSourceController {
public:
  // Makes the origin controller of args.Word ("Table_Origin").
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void CreateView() override;
  void InitUIForSubControllers() override;
  // The loaded sample into the grid.
  void LoadOwnOptions() override;
  void SelectItem(const std::string& itemName) override;

  TSourceController& Origin() const { return *origin_; }

private:
  void FillGrid();

  TSourceController* origin_ = nullptr;
  TSourceOptions* source_ = nullptr;
  std::unique_ptr<TSourceDataGridMapper> mapper_;
};

// ------------------------------------------------------------- items area

// The table list of a table-set page: grdTableList (else grdCollectionList),
// btnSelectAll, btnSelectNone.
class TSourceItemsUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QTableWidget* grdItems = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

// The item grid: column 0 the include check box, column 1 the name.
class TSourceItemsView : public TWidgetView {
public:
  explicit TSourceItemsView(TSourceItemsUIPackage& package);

  // "Please select items." when no row is checked.
  bool Validate() override;
  // One checked row per name.
  void Fill(const std::vector<std::string>& names);
  void CheckAll(bool checked);
  // Checks the rows whose name is chosen (letter case ignored), clears the others.
  void CheckChosen(const std::vector<std::string>& chosen);
  // The names of the checked rows, in grid order.
  std::vector<std::string> Checked() const;
  QTableWidget* Grid() const { return grid_; }

private:
  QTableWidget* grid_;
};

class TSourceItemsController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TSourceItemsView* ItemsView() const { return view_; }

private:
  TSourceItemsView* view_ = nullptr;
  TSourceItemsOptions* options_ = nullptr;
};

// The schema and its tables.
class TSchemaChoiceUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  TSourceSchemaUIPackage Schema;
  TSourceItemsUIPackage Items;
};

// A new schema or a new Show Views state lists the schema's tables (and
// views) anew, every one checked; a change of the items goes up.
class TSchemaChoiceController : public TDataConvertController {
public:
  TSchemaChoiceController();

  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  // Lists the schema's names before the chosen ones are checked.
  void LoadOwnOptions() override;

  TSourceItemsController& ItemsController() const { return *items_; }
  TSourceSchemaController& SchemaController() const { return *schema_; }

private:
  void FillItems();

  TSourceSchemaController* schema_;
  TSourceItemsController* items_;
  TSchemaChoiceOptions* options_ = nullptr;
};

// ---------------------------------------------------------------- source sets

// The choice package of the set's source word.
class TNItemSourceSetUIPackage : public TPartUIPackage {
public:
  void Configure(const TSessionPartArgs& args) override;
  void BindControls(TUIPage& page) override;

  TUIPackage& Choice() const { return *choice_; }

private:
  std::unique_ptr<TUIPackage> choice_;
};

// One table or one query: the source type's controller on the item's source
// options.
class T1ItemSourceSetController : public TSourceSetController {
public:
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;

  TSourceController& Source() const { return *source_; }

private:
  TSourceController* source_ = nullptr;
};

// Several tables: the choice controller of the source type on the set's
// choice options.
class TNItemSourceSetController : public TSourceSetController {
public:
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  // The chosen tables become the set's choice.
  void CommitChoice();

  TDataConvertController& Choice() const { return *choice_; }

private:
  TDataConvertController* choice_ = nullptr;
};

}  // namespace qb
