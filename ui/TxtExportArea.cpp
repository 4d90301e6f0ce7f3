/*
 * Fills the delimited-text export area and moves its choices between the page and the model's
 * TTxtExportOptions. BindControls looks up the named controls on the page, three of them only when
 * present. The view wires the custom buttons, takes the file type word from the page's preset
 * delimiter, restores remembered choices and saves them again when it is destroyed. The controller
 * creates that view, keeps pointers to it and to the typed options, and copies values both ways;
 * it does nothing until both pointers are set.
 */
#include "ui/TxtExportArea.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Adds the text only when no item matches it exactly, case included, then selects that item.
// Entering ";" twice therefore leaves a single ";" item in the list.
void AddAndChoose(QComboBox* box, const QString& text) {
  if (box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) box->addItem(text);
  box->setCurrentIndex(box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  box->setCurrentText(text);
}
}  // namespace

void TTxtExportUIPackage::BindControls(TUIPage& page) {
  cbbDelimiter = page.Control<QComboBox>("cbbDelimiter");
  cbbQuote = page.Control<QComboBox>("cbbQuote");
  chkHeader = page.Control<QCheckBox>("chkHeader");
  chkReplaceCRLF = page.Control<QCheckBox>("chkReplaceCRLF");
  btnDelimiterCustom = page.Control<QAbstractButton>("btnDelimiterCustom");
  btnQuoteCustom = page.Control<QAbstractButton>("btnQuoteCustom");
  // These three use OptionalControl, so they may be null; LoadOwnOptions and SaveOwnOptions test
  // the two boxes before touching them.
  chkQuotedNumber = page.OptionalControl<QCheckBox>("chkQuotedNumber");
  chkAppendTrailing = page.OptionalControl<QCheckBox>("chkAppendTrailing");
  btnBlobFieldSetting = page.OptionalControl<QAbstractButton>("btnBlobFieldSetting");
}

TTxtExportView::TTxtExportView(TTxtExportUIPackage& package) : package_(package) {
  Connect(package.btnDelimiterCustom, &QAbstractButton::clicked, [this] { AskCustomDelimiter(); });
  Connect(package.btnQuoteCustom, &QAbstractButton::clicked, [this] { AskCustomQuote(); });
  Connect(package.btnBlobFieldSetting, &QAbstractButton::clicked,
          [this, &package] { DoChange(package.btnBlobFieldSetting); });
  // The page's preset delimiter names the file type.
  const std::string preset = package.cbbDelimiter->currentText().toStdString();
  // The file type is fixed from the preset text before any remembered delimiter replaces it, and
  // it is never recomputed. A TXT page therefore stays "txt" even when the remembered delimiter is
  // a comma.
  fileType_ = TxtFileTypeOfDelimiter(preset);
  if (fileType_ == "txt") {
    const std::string remembered = RememberedTxtDelimiter();
    if (!remembered.empty()) package.cbbDelimiter->setCurrentText(Q(remembered));
  }
  const std::string quote = RememberedTxtQuotedBy();
  if (!quote.empty()) package.cbbQuote->setCurrentText(Q(quote));
}

TTxtExportView::~TTxtExportView() {
  // An exception leaving a destructor ends the program, so every failure while remembering is
  // swallowed here.
  try {
    RememberTxtChoices(package_.cbbDelimiter->currentText().toStdString(),
                       package_.cbbQuote->currentText().toStdString());
  } catch (...) {
    // Remembering the choice for the next page is no reason to fail closing.
  }
}

void TTxtExportView::AskCustomDelimiter() {
  QString text;
  // A cancelled or empty answer leaves the list and its selection unchanged.
  if (AskText("Custom Delimiter", "Delimiter", text) && !text.isEmpty()) AddAndChoose(package_.cbbDelimiter, text);
}

void TTxtExportView::AskCustomQuote() {
  QString text;
  if (AskText("Custom Quote", "Quote", text) && !text.isEmpty()) AddAndChoose(package_.cbbQuote, text);
}

void TTxtExportController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TTxtExportOptions>(model);
  TFileExportController::SetOptions(model);
}

void TTxtExportController::CreateView() {
  // view_ keeps a plain pointer to the view, while SetView takes ownership of it.
  auto view = std::make_unique<TTxtExportView>(PackageAs<TTxtExportUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TTxtExportController::LoadOwnOptions() {
  // Nothing happens until both CreateView and SetOptions have run.
  if (!view_ || !options_) return;
  TTxtExportUIPackage& package = view_->Package();
  package.cbbDelimiter->setCurrentText(Q(options_->Delimiter));
  package.cbbQuote->setCurrentText(Q(options_->QuotedBy));
  package.chkHeader->setChecked(options_->Header);
  package.chkReplaceCRLF->setChecked(options_->ReplaceCRLF);
  if (package.chkQuotedNumber) package.chkQuotedNumber->setChecked(options_->QuotedNumber);
  if (package.chkAppendTrailing) package.chkAppendTrailing->setChecked(options_->Trailing);
}

void TTxtExportController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  TTxtExportUIPackage& package = view_->Package();
  options_->Delimiter = package.cbbDelimiter->currentText().toStdString();
  options_->QuotedBy = package.cbbQuote->currentText().toStdString();
  options_->Header = package.chkHeader->isChecked();
  options_->ReplaceCRLF = package.chkReplaceCRLF->isChecked();
  // A page without the optional boxes saves fixed values, true for QuotedNumber and false for
  // Trailing, instead of keeping the old ones.
  options_->QuotedNumber = package.chkQuotedNumber ? package.chkQuotedNumber->isChecked() : true;
  options_->Trailing = package.chkAppendTrailing ? package.chkAppendTrailing->isChecked() : false;
  // This is the word chosen when the view was built, not one derived from the delimiter now
  // selected.
  options_->FileType = view_->FileType();
}

void TTxtExportController::SourceChanged(TSourceOptions& source) {
  if (!view_) return;
  // The header box is set while the view's events are disabled, and they are enabled again right
  // after. A source that matches by names gets a header; one that does not loses it.
  view_->DisableEvents();
  view_->Package().chkHeader->setChecked(source.MatchByNames());
  view_->EnableEvents();
}

}  // namespace qb
