#pragma once
#include <QObject>
#include <string>

#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DataConvertController.h"
#include "ui/DataConvertView.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace qb {

class TFileNameEdit;

// The row selection of the summary page: cbbConvertRows ("All", "Part"),
// edtConvertRows and edtSkipRows (spin edits), lblSkipRows.
class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QComboBox* cbbConvertRows = nullptr;
  QSpinBox* edtConvertRows = nullptr;
  QSpinBox* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
};

// "Part" shows the row count and the rows to skip; "All" hides them.
class TConvertRowsSelectView : public TWidgetView {
public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);

  // Chooses the entry equal to the type (letter case ignored); "Part" shows
  // the count and skip fields.
  void SetRowsType(const std::string& type);
  std::string RowsType() const;
  TConvertRowsSelectUIPackage& Package() const { return package_; }

private:
  void ShowPart();

  TConvertRowsSelectUIPackage& package_;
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
