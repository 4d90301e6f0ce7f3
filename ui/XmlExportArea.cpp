/*
 * Connects the XML export options to the page's controls. The package binds the node-type combo
 * box and, when the page has them, the root and record name edits. The view reads and writes those
 * controls, and keeps the names in its own strings when an edit is absent. The controller holds
 * the model's XML options and copies them into the view on load and back out on save. CreateView
 * and SetOptions must both have run first: load, save and source-change return at once while
 * either pointer is null.
 */
#include "ui/XmlExportArea.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

void TXmlExportUIPackage::BindControls(TUIPage& page) {
  cbbFieldNodeType = page.Control<QComboBox>("cbbFieldNodeType");
  // These two edits may stay null, so every view method checks them before use.
  edtRootName = page.OptionalControl<QLineEdit>("edtRootName");
  edtRecordName = page.OptionalControl<QLineEdit>("edtRecordName");
}

TXmlExportView::TXmlExportView(TXmlExportUIPackage& package) : package_(package) {}

bool TXmlExportView::Validate() {
  if (package_.cbbFieldNodeType->currentText().isEmpty()) return Refuse(package_.cbbFieldNodeType, "Choose Node Type");
  if (package_.edtRootName && package_.edtRootName->text().isEmpty())
    return Refuse(package_.edtRootName, "Enter Root Name");
  if (package_.edtRecordName && package_.edtRecordName->text().isEmpty())
    return Refuse(package_.edtRecordName, "Enter Record Name");
  return true;
}

void TXmlExportView::SetNodeType(const std::string& nodeType) {
  // Matching is exact and case-sensitive, so an entry that differs only in letter case is not
  // found.
  const int found = package_.cbbFieldNodeType->findText(Q(nodeType), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (found < 0) {
    ShowPlainMessage("Cannot set Node Type to \"" + Q(nodeType) + "\".");
    return;
  }
  // Blocks the combo box's signals for this change only, so handlers of its change signals do not
  // run while options are loaded.
  const QSignalBlocker quiet(package_.cbbFieldNodeType);
  package_.cbbFieldNodeType->setCurrentIndex(found);
}

std::string TXmlExportView::NodeType() const { return package_.cbbFieldNodeType->currentText().toStdString(); }

std::string TXmlExportView::RootName() const {
  // Without the edit, the result is the name last given to SetRootName, or empty before any.
  return package_.edtRootName ? package_.edtRootName->text().toStdString() : rootName_;
}

void TXmlExportView::SetRootName(const std::string& name) {
  if (!package_.edtRootName) {
    rootName_ = name;
    return;
  }
  const QSignalBlocker quiet(package_.edtRootName);
  package_.edtRootName->setText(Q(name));
}

std::string TXmlExportView::RecordName() const {
  return package_.edtRecordName ? package_.edtRecordName->text().toStdString() : recordName_;
}

void TXmlExportView::SetRecordName(const std::string& name) {
  if (!package_.edtRecordName) {
    recordName_ = name;
    return;
  }
  const QSignalBlocker quiet(package_.edtRecordName);
  package_.edtRecordName->setText(Q(name));
}

void TXmlExportController::SetOptions(TDataConvertModel& model) {
  // ModelAs gives the model as XML options; the pointer is kept for the load, save and
  // source-change steps.
  options_ = &ModelAs<TXmlExportOptions>(model);
  TFileExportController::SetOptions(model);
}

void TXmlExportController::CreateView() {
  auto view = std::make_unique<TXmlExportView>(PackageAs<TXmlExportUIPackage>(*Package()));
  // The raw pointer is taken before the unique_ptr is moved into SetView, after which view is
  // empty.
  view_ = view.get();
  SetView(std::move(view));
}

void TXmlExportController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  view_->SetNodeType(options_->FieldNodeType);
  view_->SetRootName(options_->RootName);
  view_->SetRecordName(options_->RecordName);
}

void TXmlExportController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  options_->FieldNodeType = view_->NodeType();
  options_->RootName = view_->RootName();
  options_->RecordName = view_->RecordName();
}

void TXmlExportController::SourceChanged(TSourceOptions& source) {
  if (!view_ || !options_) return;
  // The options derive their root and record names from the source's label. Both names are then
  // written into the view, replacing whatever was typed there.
  options_->SetSourceName(source.ItemLabel());
  view_->SetRootName(options_->RootName);
  view_->SetRecordName(options_->RecordName);
}

}  // namespace qb
