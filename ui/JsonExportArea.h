#pragma once
#include <string>

#include "ui/DataConvertView.h"
#include "ui/DestAreas.h"
#include "writer/JsonExportOptions.h"

class QComboBox;
class QLineEdit;

namespace qb {

// The JSON area: cbbJsonFormat, edtArrayName.
class TJsonExportUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QComboBox* cbbJsonFormat = nullptr;
  QLineEdit* edtArrayName = nullptr;
};

// The layout of the JSON file and the name of its array; the name is shown
// while it is enabled and the layout is "Array With Name".
class TJsonExportView : public TWidgetView {
public:
  explicit TJsonExportView(TJsonExportUIPackage& package);

  // Refuses an empty format with "Choose JSON Format".
  bool Validate() override;

  // Chooses the entry equal to the format when there is one.
  void SetFormat(const std::string& format);
  void SetArrayName(const std::string& name);
  // Shows the array name exactly when it is enabled and named arrays are
  // chosen.
  void ShowArrayName();

  TJsonExportUIPackage& Package() const { return package_; }

private:
  TJsonExportUIPackage& package_;
};

// Moves the JSON export options to and from the area.
class TJsonExportController : public TFileExportController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;
  // The array takes the source's name.
  void SourceChanged(TSourceOptions& source) override;

  TJsonExportView* JsonView() const { return view_; }

private:
  TJsonExportView* view_ = nullptr;
  TJsonExportOptions* options_ = nullptr;
};

}  // namespace qb
