/*
 * Two parts of the summary page bind to named controls of a TUIPage and move values between those
 * controls and their option models. For row selection, the view keeps the combo box, the spin
 * edits and the incremental controls consistent with each other. The controller copies options in
 * and out through the view, and a position reset is held in the view until SaveOwnOptions takes
 * it. For errors and the log, the controller works on the two controls directly and checks each
 * new log file name by opening the file for appending. Neither controller loads or saves anything
 * until SetOptions and CreateView have both run.
 */
#include "ui/SummaryAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDate>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/Log.h"
#include "ui/FileNameEdit.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
// Clamps a stored 64-bit count into the range a QSpinBox holds: -5 gives 0, 5000000000 gives
// 2147483647, and 42 stays 42.
int SpinValue(long long value) {
  if (value < 0) return 0;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}
}  // namespace

// ------------------------------------------------------------ row selection

void TConvertRowsSelectUIPackage::BindControls(TUIPage& page) {
  // Each control is looked up by its object name on the page; the view and controllers dereference
  // these pointers without a null check.
  cbbConvertRows = page.Control<QComboBox>("cbbConvertRows");
  edtConvertRows = page.Control<QSpinBox>("edtConvertRows");
  edtSkipRows = page.Control<QSpinBox>("edtSkipRows");
  lblSkipRows = page.Control<QLabel>("lblSkipRows");
  chkIncremental = page.Control<QCheckBox>("chkIncremental");
  cbbIncrementalKey = page.Control<QComboBox>("cbbIncrementalKey");
  lblIncrementalPosition = page.Control<QLabel>("lblIncrementalPosition");
  btnResetPosition = page.Control<QPushButton>("btnResetPosition");
}

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package) : package_(package) {
  // Switching between "All" and "Part" shows or hides the count and skip fields before the change
  // is reported.
  Connect(package.cbbConvertRows, &QComboBox::currentIndexChanged, [this, &package] {
    ShowPart();
    DoChange(package.cbbConvertRows);
  });
  ConnectChange(package.edtConvertRows, &QSpinBox::valueChanged);
  ConnectChange(package.edtSkipRows, &QSpinBox::valueChanged);
  Connect(package.chkIncremental, &QCheckBox::toggled, [this, &package] {
    ShowIncremental();
    DoChange(package.chkIncremental);
  });
  ConnectChange(package.cbbIncrementalKey, &QComboBox::currentTextChanged);
  // A reset only sets reset_ and clears the shown positions, which also disables the reset button
  // because ShowPositions clears hasPositions_; the stored positions stay until SaveOwnOptions
  // takes the flag.
  Connect(package.btnResetPosition, &QPushButton::clicked, [this, &package] {
    reset_ = true;
    ShowPositions({});
    DoChange(package.btnResetPosition);
  });
  RegisterEvent(package.chkIncremental, "OnClick");
  RegisterEvent(package.cbbIncrementalKey, "OnChange");
  RegisterEvent(package.btnResetPosition, "OnClick");
  RegisterEvent(package.cbbConvertRows, "OnChange");
  RegisterEvent(package.edtConvertRows, "OnChange");
  RegisterEvent(package.edtSkipRows, "OnChange");
  // The starting state is set while events are disabled: "All" selected, no positions shown, and
  // the incremental controls enabled to match the check box.
  DisableEvents();
  package.cbbConvertRows->setCurrentIndex(package.cbbConvertRows->findText("All"));
  ShowPart();
  ShowPositions({});
  ShowIncremental();
  EnableEvents();
}

void TConvertRowsSelectView::ShowIncremental() {
  const bool on = package_.chkIncremental->isChecked();
  package_.cbbIncrementalKey->setEnabled(on);
  package_.lblIncrementalPosition->setEnabled(on);
  // Reset is offered only while incremental export is on and at least one non-empty position is
  // shown.
  package_.btnResetPosition->setEnabled(on && hasPositions_);
}

void TConvertRowsSelectView::ShowPositions(const std::vector<std::pair<std::string, std::string>>& positions) {
  QString text;
  hasPositions_ = false;
  // Example: {("", "120")} shows "Last run ended at 120"; {("orders", "57"), ("items", "")} shows
  // only "orders: last run ended at 57", because the empty position is skipped.
  for (const auto& [item, position] : positions) {
    if (position.empty()) continue;
    hasPositions_ = true;
    if (!text.isEmpty()) text += "\n";
    text += item.empty() ? "Last run ended at " + QString::fromStdString(position)
                         : QString::fromStdString(item) + ": last run ended at " + QString::fromStdString(position);
  }
  // With no positions, or only empty ones, hasPositions_ stays false and the label says every row
  // is exported.
  if (!hasPositions_) text = "No position stored: the next run exports every row.";
  package_.lblIncrementalPosition->setText(text);
  ShowIncremental();
}

void TConvertRowsSelectView::SetIncremental(const std::string& key,
                                            const std::vector<std::pair<std::string, std::string>>& positions) {
  // Loading options discards any reset that was not yet saved.
  reset_ = false;
  // An empty key still puts "rowid" into the box, so checking the box later proposes that key; the
  // box itself stays unchecked.
  package_.cbbIncrementalKey->setCurrentText(QString::fromStdString(key.empty() ? "rowid" : key));
  package_.chkIncremental->setChecked(!key.empty());
  ShowPositions(positions);
}

std::string TConvertRowsSelectView::IncrementalKey() const {
  if (!package_.chkIncremental->isChecked()) return {};
  const std::string key = package_.cbbIncrementalKey->currentText().trimmed().toStdString();
  // A checked box with empty or blank key text yields kRowidKey, so an enabled incremental export
  // never saves an empty key.
  return key.empty() ? TConvertRowsSelectOptions::kRowidKey : key;
}

void TConvertRowsSelectView::ShowPart() {
  // Index 1 is taken as "Part"; any other index, including -1 for an empty combo box, hides the
  // three fields.
  const bool part = package_.cbbConvertRows->currentIndex() == 1;
  package_.edtConvertRows->setVisible(part);
  package_.lblSkipRows->setVisible(part);
  package_.edtSkipRows->setVisible(part);
}

void TConvertRowsSelectView::SetRowsType(const std::string& type) {
  // An unknown type leaves the current entry as it is, and ShowPart then follows that entry.
  const int index = package_.cbbConvertRows->findText(QString::fromStdString(type), Qt::MatchFixedString);
  if (index >= 0) package_.cbbConvertRows->setCurrentIndex(index);
  ShowPart();
}

std::string TConvertRowsSelectView::RowsType() const { return package_.cbbConvertRows->currentText().toStdString(); }

void TConvertRowsSelectController::SetOptions(TDataConvertModel& model) {
  // The typed options are kept for LoadOwnOptions and SaveOwnOptions, which do nothing until both
  // this and CreateView have run.
  options_ = &ModelAs<TConvertRowsSelectOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TConvertRowsSelectController::CreateView() {
  // SetView takes ownership of the view; view_ is a non-owning pointer to it for the option
  // methods.
  auto view = std::make_unique<TConvertRowsSelectView>(PackageAs<TConvertRowsSelectUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TConvertRowsSelectController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  view_->SetRowsType(options_->LoadRowsType);
  view_->Package().edtConvertRows->setValue(SpinValue(options_->LoadRows));
  view_->Package().edtSkipRows->setValue(SpinValue(options_->SkipRows));
  view_->SetIncremental(options_->IncrementalKey, options_->Positions());
}

void TConvertRowsSelectController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  options_->LoadRowsType = view_->RowsType();
  // With "All", the count is saved as 0 whatever the spin edit shows; the skip count is saved in
  // both cases.
  options_->LoadRows = options_->LoadRowsType != "All" ? view_->Package().edtConvertRows->value() : 0;
  options_->SkipRows = view_->Package().edtSkipRows->value();
  options_->IncrementalKey = view_->IncrementalKey();
  // TakePositionsReset clears the flag, so one reset click resets the positions only once and a
  // later save keeps positions stored since.
  if (view_->TakePositionsReset()) options_->ResetPositions();
}

// ---------------------------------------------------------- errors and log

void TConvertMiscUIPackage::BindControls(TUIPage& page) {
  edtErrorsToAllow = page.Control<QSpinBox>("edtErrorsToAllow");
  edtLogFile = page.Control<TFileNameEdit>("edtLogFile");
}

// The name is today's date as eight digits (year, month, day) plus ".log", appended directly to
// what GetUserFolder returns.
std::string TConvertMiscController::DefaultLogFile() {
  return GetUserFolder("Quillbarrow") + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
}

void TConvertMiscController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TConvertMiscOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TConvertMiscController::CreateView() {
  package_ = &PackageAs<TConvertMiscUIPackage>(*Package());
  // With typing switched off, names come only from the edit's file dialog.
  package_->edtLogFile->SetTypingEnabled(false);
  // context_ is the connection's context object, so the connection ends when the controller, and
  // context_ with it, is destroyed.
  QObject::connect(package_->edtLogFile, &TFileNameEdit::FileNameChanged, &context_,
                   [this](const QString& fileName) { CheckLogFile(fileName); });
  package_->edtLogFile->SetFileName(QString::fromStdString(DefaultLogFile()));
}

void TConvertMiscController::CheckLogFile(const QString& fileName) {
  // An empty name is not checked; an empty name is also what the field holds after a failed check.
  if (fileName.isEmpty()) return;
  const std::string name = fileName.toStdString();
  std::error_code error;
  // Checked before opening, because append mode creates the file; if the check itself fails,
  // exists returns false and the file counts as new.
  const bool existed = std::filesystem::exists(name, error);
  // An existing log keeps its lines: it only has to open for appending. A
  // new one is made with one empty line.
  std::FILE* file = std::fopen(name.c_str(), "ab");
  // reason records the first failure among opening, writing the line and closing; a close error is
  // used only when nothing failed before it.
  std::string reason;
  if (!file) {
    reason = std::strerror(errno);
  } else {
    if (!existed && std::fputs("\r\n", file) < 0) reason = std::strerror(errno);
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  }
  // A file that opens, takes its line and closes leaves the chosen name in place.
  if (reason.empty()) return;
  ShowPlainMessage("Cannot create log file \"" + fileName + "\": " + QString::fromStdString(reason) +
                   ". Please select another file.");
  // The edit's signals are blocked while it is emptied, so clearing it sends nothing to
  // CheckLogFile or to anything else connected.
  const QSignalBlocker blocker(package_->edtLogFile);
  package_->edtLogFile->SetFileName(QString());
}

void TConvertMiscController::LoadOwnOptions() {
  if (!package_ || !options_) return;
  // Stored values pass through SpinValue, so a negative error count shows as 0.
  package_->edtErrorsToAllow->setValue(SpinValue(options_->ErrorsToAllow));
  package_->edtLogFile->SetFileName(QString::fromStdString(options_->LogFile));
}

void TConvertMiscController::SaveOwnOptions() {
  if (!package_ || !options_) return;
  options_->ErrorsToAllow = package_->edtErrorsToAllow->value();
  // The saved log file is whatever the field holds, which is empty after a failed check.
  options_->LogFile = package_->edtLogFile->FileName().toStdString();
}

}  // namespace qb
