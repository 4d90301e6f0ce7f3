#pragma once
#include <QObject>
#include <string>
#include <utility>
#include <vector>

#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DataConvertController.h"
#include "ui/DataConvertView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qb {

class TFileNameEdit;

// The row selection of the summary page: cbbConvertRows ("All", "Part"),
// edtConvertRows and edtSkipRows (spin edits), lblSkipRows; chkIncremental
// ("Only rows added since the last run"), cbbIncrementalKey (the key column,
// "rowid" or a name typed), lblIncrementalPosition (where the next run
// starts) and btnResetPosition.
class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QComboBox* cbbConvertRows = nullptr;
  QSpinBox* edtConvertRows = nullptr;
  QSpinBox* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
  QCheckBox* chkIncremental = nullptr;
  QComboBox* cbbIncrementalKey = nullptr;
  QLabel* lblIncrementalPosition = nullptr;
  QPushButton* btnResetPosition = nullptr;
};

// "Part" shows the row count and the rows to skip; "All" hides them.
class TConvertRowsSelectView : public TWidgetView {
public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);

  // Chooses the entry equal to the type (letter case ignored); "Part" shows
  // the count and skip fields.
  void SetRowsType(const std::string& type);
  std::string RowsType() const;
  // The key column and the stored positions (item, position; an empty item
  // is the session's one item); an empty key leaves the box unchecked.
  void SetIncremental(const std::string& key, const std::vector<std::pair<std::string, std::string>>& positions);
  // The key column, empty while the box is unchecked.
  std::string IncrementalKey() const;
  // True once the user reset the positions since SetIncremental or the last
  // call: a reset is applied once, so positions a later run stores stay.
  bool TakePositionsReset() { return std::exchange(reset_, false); }
  TConvertRowsSelectUIPackage& Package() const { return package_; }

private:
  void ShowPart();
  void ShowIncremental();
  void ShowPositions(const std::vector<std::pair<std::string, std::string>>& positions);

  TConvertRowsSelectUIPackage& package_;
  bool reset_ = false;
  bool hasPositions_ = false;
};

class TConvertRowsSelectController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TConvertRowsSelectView* RowsView() const { return view_; }

private:
  TConvertRowsSelectView* view_ = nullptr;
  TConvertRowsSelectOptions* options_ = nullptr;
};

// The errors to allow and the run's log file: edtErrorsToAllow (spin edit),
// edtLogFile (file-name edit).
class TConvertMiscUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QSpinBox* edtErrorsToAllow = nullptr;
  TFileNameEdit* edtLogFile = nullptr;
};

// Works on the two controls itself. The log file is chosen with its file
// dialog only; every new name is checked by writing to the file, and a file
// that cannot be written shows "Cannot create log file " + the name in
// double quotes + ": " + the reason + ". Please select another file." and
// empties the field. It proposes the day's log file in the per-user folder.
class TConvertMiscController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  // "yyyymmdd.log" of today in the per-user folder "Quillbarrow".
  static std::string DefaultLogFile();

private:
  void CheckLogFile(const QString& fileName);

  TConvertMiscUIPackage* package_ = nullptr;
  TConvertMiscOptions* options_ = nullptr;
  QObject context_;
};

}  // namespace qb
