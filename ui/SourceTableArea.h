#pragma once
#include <string>

#include "session/DataConvertController.h"
#include "session/SourceOptions.h"
#include "ui/DataConvertView.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace qb {

// The table area of a source page: lblSourceTable (label), cbbSourceTable
// (combo box), btnShowSourceTableData (button, optional).
class TSourceTableUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QLabel* lblSourceTable = nullptr;
  QComboBox* cbbSourceTable = nullptr;
  QAbstractButton* btnShowSourceTableData = nullptr;
};

// Lists the tables of a schema of the logged-on database (and its views when
// asked) and checks that one is chosen.
class TSourceTableView : public TWidgetView {
public:
  // Registers the table box's change and fills the list.
  explicit TSourceTableView(TSourceTableUIPackage& package);

  // "Choose or enter a table name." when no table is chosen.
  bool Validate() override;

  // Refills the list: the tables of the schema (when none is known, the
  // database's current schema, else its default schema), then its views when
  // views are shown; a chosen name that is still listed stays chosen.
  void FillTables();
  // Both refill the list only when the value changes.
  void SetSchema(const std::string& schema);
  void SetShowViews(bool showViews);
  // Chooses the table; a name not in the list shows "Source DB Table: " +
  // the name in double quotes + " does not exist." and leaves the box empty. An
  // empty name empties the box.
  void SelectTable(const std::string& name);

  std::string TableName() const;
  const std::string& Schema() const { return schema_; }
  bool ShowViews() const { return showViews_; }
  QComboBox* TableBox() const { return tableBox_; }

private:
  QLabel* label_;
  QComboBox* tableBox_;
  QAbstractButton* dataButton_;
  std::string schema_;
  bool showViews_ = false;
};

// Moves the source table options (table, schema, show-views flag) to and from
// the table area.
class TSourceTableController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  // The schema, then the show-views flag, then the table.
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TSourceTableView* TableView() const { return view_; }
  TSourceTableOptions& Options() const { return *options_; }

private:
  TSourceTableView* view_ = nullptr;
  TSourceTableOptions* options_ = nullptr;
};

}  // namespace qb
