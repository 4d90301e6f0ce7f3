#pragma once
#include <string>

#include "ui/DataConvertView.h"
#include "ui/DestAreas.h"
#include "writer/SqlExportOptions.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace qb {

// The SQL area: cbbDBType; edtTable, cbbMode, lblUpdateKey, edtUpdateKey,
// cbbUpdateKey and grdFields (the column map's grid), all optional: the
// folder page has only the target kind.
class TSqlExportUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QComboBox* cbbDBType = nullptr;
  QLineEdit* edtTable = nullptr;
  QComboBox* cbbMode = nullptr;
  QLabel* lblUpdateKey = nullptr;
  QLineEdit* edtUpdateKey = nullptr;
  QComboBox* cbbUpdateKey = nullptr;
  QTableWidget* grdFields = nullptr;
};

// The target kind, table, statement mode and update key of the SQL file.
// Without a mode list the statements are inserts. The key is chosen from a
// list of the destination columns when the column map's names cannot be
// edited, else typed; it is asked only for updates and upserts.
class TSqlExportView : public TWidgetView {
public:
  explicit TSqlExportView(TSqlExportUIPackage& package);

  // In order: "Choose DB Type", "Enter Table Name", and for updates and
  // upserts "Choose Update Key" (key list) or "Enter Update Key" and "The
  // update key Must in selected Destination Columns" (typed key).
  bool Validate() override;

  // The target kind changed: the kinds without upserts ("Access", "DBF")
  // lose "Upsert" from the modes, the others have it.
  void DBTypeChanged();
  // The mode changed: the key controls show for updates and upserts.
  void ModeChanged();
  // The table to write: the name, the key list emptied, inserts chosen.
  void SetTableName(const std::string& name);

  std::string DBType() const;
  void SetDBType(const std::string& kind);
  std::string TableName() const;
  std::string Mode() const;
  // Chooses the mode equal to the text (letter case ignored) when there is
  // one; without a mode list the text is kept.
  void SetMode(const std::string& mode);
  std::string UpdateKey() const;
  void SetUpdateKey(const std::string& key);
  bool KeyFromList() const { return keyFromList_; }

private:
  bool UpdatesRows() const;

  TSqlExportUIPackage& package_;
  bool keyFromList_ = false;
  std::string tableName_;
  std::string mode_ = "insert";
  std::string updateKey_;
};

// Moves the SQL export options to and from the area.
class TSqlExportController : public TFileExportController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;
  // The table takes the source's name.
  void SourceChanged(TSourceOptions& source) override;

  TSqlExportView* SqlView() const { return view_; }

private:
  TSqlExportView* view_ = nullptr;
  TSqlExportOptions* options_ = nullptr;
};

}  // namespace qb
