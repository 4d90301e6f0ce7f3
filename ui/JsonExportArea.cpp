/*
 * Runs the JSON export area. The view shows the array-name edit only for the "Array With Name"
 * format. The controller copies the format and name between TJsonExportOptions and the two
 * controls, and sets the array name to the source's item label when the source changes.
 */
#include "ui/JsonExportArea.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

void TJsonExportUIPackage::BindControls(TUIPage& page) {
  cbbJsonFormat = page.Control<QComboBox>("cbbJsonFormat");
  edtArrayName = page.Control<QLineEdit>("edtArrayName");
}

TJsonExportView::TJsonExportView(TJsonExportUIPackage& package) : package_(package) {
  // Visibility is updated before the change is reported.
  Connect(package.cbbJsonFormat, &QComboBox::currentIndexChanged, [this] {
    ShowArrayName();
    DoChange(package_.cbbJsonFormat);
  });
  ConnectChange(package.edtArrayName, &QLineEdit::textChanged);
  // Sets the initial visibility for the format shown at construction.
  ShowArrayName();
}

bool TJsonExportView::Validate() {
  if (package_.cbbJsonFormat->currentText().isEmpty()) return Refuse(package_.cbbJsonFormat, "Choose JSON Format");
  return true;
}

void TJsonExportView::ShowArrayName() {
  // A disabled edit stays hidden even when named arrays are chosen.
  package_.edtArrayName->setVisible(package_.edtArrayName->isEnabled() &&
                                    package_.cbbJsonFormat->currentText() == "Array With Name");
}

void TJsonExportView::SetFormat(const std::string& format) {
  // The match is exact and case-sensitive; an unknown format leaves the current choice as it is.
  const int found = package_.cbbJsonFormat->findText(Q(format), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (found < 0) return;
  {
    // Loading emits no change, so ShowArrayName is called by hand below.
    const QSignalBlocker quiet(package_.cbbJsonFormat);
    package_.cbbJsonFormat->setCurrentIndex(found);
  }
  ShowArrayName();
}

void TJsonExportView::SetArrayName(const std::string& name) {
  const QSignalBlocker quiet(package_.edtArrayName);
  package_.edtArrayName->setText(Q(name));
}

void TJsonExportController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TJsonExportOptions>(model);
  TFileExportController::SetOptions(model);
}

void TJsonExportController::CreateView() {
  auto view = std::make_unique<TJsonExportView>(PackageAs<TJsonExportUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TJsonExportController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  view_->SetFormat(options_->JsonFormat);
  view_->SetArrayName(options_->ArrayName);
}

void TJsonExportController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  options_->JsonFormat = view_->Package().cbbJsonFormat->currentText().toStdString();
  options_->ArrayName = view_->Package().edtArrayName->text().toStdString();
}

void TJsonExportController::SourceChanged(TSourceOptions& source) {
  // Replaces any name typed earlier.
  if (view_) view_->SetArrayName(source.ItemLabel());
}

}  // namespace qb
