/*
 * Binds the source table area's controls, fills its combo box with the tables, and when asked the
 * views, of one schema of the source database, and moves the table options between that box and
 * the session's options. The controller builds the view from its package and keeps a non-owning
 * pointer to it, and reads and writes the options through a typed pointer taken in SetOptions. On
 * load, the schema and the show-views flag are applied before the table, so the name is looked up
 * in the list those two settings produce. Each setter refills the list only when its value
 * changes.
 */
#include "ui/SourceTableArea.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "source/SourceDatabase.h"
#include "ui/UIPage.h"

namespace qb {

// ------------------------------------------------------ TSourceTableUIPackage

void TSourceTableUIPackage::BindControls(TUIPage& page) {
  lblSourceTable = page.Control<QLabel>("lblSourceTable");
  cbbSourceTable = page.Control<QComboBox>("cbbSourceTable");
  // The data button is optional: it stays null when the page has none.
  btnShowSourceTableData = page.OptionalControl<QAbstractButton>("btnShowSourceTableData");
}

// ---------------------------------------------------------- TSourceTableView

TSourceTableView::TSourceTableView(TSourceTableUIPackage& package)
    : label_(package.lblSourceTable),
      tableBox_(package.cbbSourceTable),
      dataButton_(package.btnShowSourceTableData) {
  ConnectChange(tableBox_, &QComboBox::currentTextChanged);
  RegisterEvent(tableBox_, "OnChange");
  // Filling the list changes the box's text, so events are off during this first fill and no
  // OnChange fires from the constructor.
  DisableEvents();
  FillTables();
  EnableEvents();
}

bool TSourceTableView::Validate() {
  if (TableName().empty()) return Refuse(tableBox_, "Choose or enter a table name.");
  return true;
}

void TSourceTableView::FillTables() {
  // The text is read before clear() so that a chosen name can be chosen again in the refilled
  // list.
  const QString remembered = tableBox_->currentText();
  TSourceDatabase& database = RequireSourceDatabase();
  // The schema is resolved only while none is known: a set schema wins, then the database's
  // current schema, then its default one; the result is kept for later refills.
  if (schema_.empty()) {
    schema_ = database.CurrentSchema();
    if (schema_.empty()) schema_ = database.DefaultSchema();
  }
  QStringList names;
  for (const std::string& table : database.GetTables(schema_)) names << QString::fromStdString(table);
  if (showViews_)
    for (const std::string& view : database.GetViews(schema_)) names << QString::fromStdString(view);
  tableBox_->clear();
  tableBox_->addItems(names);
  // An exact, case-sensitive match: "Orders" does not find "orders". A name no longer listed gives
  // -1, which leaves nothing chosen.
  tableBox_->setCurrentIndex(tableBox_->findText(remembered, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  // In an editable box the typed text would otherwise stay; clearing it makes TableName empty, so
  // Validate refuses until a listed or new name is entered.
  if (tableBox_->isEditable() && tableBox_->currentIndex() < 0) tableBox_->setEditText(QString());
}

void TSourceTableView::SetSchema(const std::string& schema) {
  // An unchanged schema keeps the list and the current choice as they are.
  if (schema == schema_) return;
  schema_ = schema;
  FillTables();
}

void TSourceTableView::SetShowViews(bool showViews) {
  if (showViews == showViews_) return;
  showViews_ = showViews;
  FillTables();
}

void TSourceTableView::SelectTable(const std::string& name) {
  const QString text = QString::fromStdString(name);
  // An empty name skips the search and goes straight to -1, so it never produces the "does not
  // exist" message.
  const int index = text.isEmpty() ? -1 : tableBox_->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  tableBox_->setCurrentIndex(index);
  if (index < 0 && tableBox_->isEditable()) tableBox_->setEditText(QString());
  if (index < 0 && !text.isEmpty()) ShowPlainMessage("Source DB Table: \"" + text + "\" does not exist.");
}

std::string TSourceTableView::TableName() const { return tableBox_->currentText().toStdString(); }

// ---------------------------------------------------- TSourceTableController

void TSourceTableController::SetOptions(TDataConvertModel& model) {
  // The typed pointer lets the load and save below reach the table fields directly.
  options_ = &ModelAs<TSourceTableOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceTableController::CreateView() {
  auto view = std::make_unique<TSourceTableView>(PackageAs<TSourceTableUIPackage>(*Package()));
  // The raw pointer does not own the view; ownership moves to the base through SetView.
  view_ = view.get();
  SetView(std::move(view));
}

void TSourceTableController::LoadOwnOptions() {
  // Without a view or options there is nothing to load, and the call does nothing.
  if (!view_ || !options_) return;
  view_->SetSchema(options_->Schema);
  view_->SetShowViews(options_->ShowViews);
  // Selected last, after any refill the two calls above caused, so the lookup runs against the
  // final list.
  view_->SelectTable(options_->TableName);
}

void TSourceTableController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  // Only the table and the flag are written back; the schema stays as the options hold it.
  options_->TableName = view_->TableName();
  options_->ShowViews = view_->ShowViews();
}

}  // namespace qb
