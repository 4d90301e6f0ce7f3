#pragma once
#include <string>

#include "ui/DataConvertView.h"
#include "ui/DestAreas.h"
#include "writer/XmlExportOptions.h"

class QComboBox;
class QLineEdit;

namespace qb {

// The XML area: cbbFieldNodeType; edtRootName and edtRecordName (optional:
// the folder page has neither).
class TXmlExportUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QComboBox* cbbFieldNodeType = nullptr;
  QLineEdit* edtRootName = nullptr;
  QLineEdit* edtRecordName = nullptr;
};

// The node type of the fields and the names of the document and record
// elements. A page without the name edits keeps the names in the view.
class TXmlExportView : public TWidgetView {
public:
  explicit TXmlExportView(TXmlExportUIPackage& package);

  // In order: "Choose Node Type", "Enter Root Name", "Enter Record Name".
  bool Validate() override;

  // Chooses the entry; for a value that is no entry shows "Cannot set Node
  // Type to " + the value in double quotes + "." and keeps the choice.
  void SetNodeType(const std::string& nodeType);
  std::string NodeType() const;
  std::string RootName() const;
  void SetRootName(const std::string& name);
  std::string RecordName() const;
  void SetRecordName(const std::string& name);

private:
  TXmlExportUIPackage& package_;
  std::string rootName_;
  std::string recordName_;
};

// Moves the XML export options to and from the area.
class TXmlExportController : public TFileExportController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;
  // The names derived from the source's name.
  void SourceChanged(TSourceOptions& source) override;

  TXmlExportView* XmlView() const { return view_; }

private:
  TXmlExportView* view_ = nullptr;
  TXmlExportOptions* options_ = nullptr;
};

}  // namespace qb
