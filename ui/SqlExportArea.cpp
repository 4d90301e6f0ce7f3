/*
 * Binds the SQL export controls, keeps the statement modes in step with the chosen database kind,
 * shows the update key controls only for modes that update rows, and moves the SQL export options
 * to and from the view. Every control but the kind box may be absent; the view then keeps the
 * table, mode or key in a member so a session's values still come back out on save. A change of
 * kind runs DBTypeChanged, which edits the mode list and then calls ModeChanged, before the change
 * is reported. The controller loads the kind, table, mode and key in an order the view's resets
 * require, and copies the source's label into the table when the source changes.
 */
#include "ui/SqlExportArea.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include "ui/UIPage.h"

namespace qb {

namespace {
// Converts a standard string to a QString.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The column map's columns this area reads.
constexpr int kIncludeColumn = 0;
// Column 0 holds the include check box, column 2 the destination name; column 1 is not read here.
constexpr int kDestColumn = 2;

// Accepts a null control, since most controls of the package are optional.
void SetShown(QWidget* control, bool shown) {
  if (control) control->setVisible(shown);
}
}  // namespace

void TSqlExportUIPackage::BindControls(TUIPage& page) {
  cbbDBType = page.Control<QComboBox>("cbbDBType");
  edtTable = page.OptionalControl<QLineEdit>("edtTable");
  cbbMode = page.OptionalControl<QComboBox>("cbbMode");
  lblUpdateKey = page.OptionalControl<QLabel>("lblUpdateKey");
  edtUpdateKey = page.OptionalControl<QLineEdit>("edtUpdateKey");
  cbbUpdateKey = page.OptionalControl<QComboBox>("cbbUpdateKey");
  grdFields = page.OptionalControl<QTableWidget>("grdFields");
}

TSqlExportView::TSqlExportView(TSqlExportUIPackage& package) : package_(package) {
  // The mode list is brought up to date before DoChange reports the change, so listeners see the
  // new modes.
  Connect(package.cbbDBType, &QComboBox::currentTextChanged, [this] {
    DBTypeChanged();
    DoChange(package_.cbbDBType);
  });
  Connect(package.cbbMode, &QComboBox::currentIndexChanged, [this] { ModeChanged(); });
  // The key controls start hidden; only ModeChanged shows them, for updates and upserts.
  SetShown(package.lblUpdateKey, false);
  SetShown(package.edtUpdateKey, false);
  SetShown(package.cbbUpdateKey, false);
  // The key is picked from the destination names when they cannot be edited.
  keyFromList_ = package.grdFields && package.grdFields->editTriggers() == QAbstractItemView::NoEditTriggers;
}

bool TSqlExportView::UpdatesRows() const {
  // Letter case is ignored: "UPDATE" and "Upsert" both count. Without a mode list the kept mode_,
  // "insert" by default, is tested.
  const QString mode = Q(Mode()).toLower();
  return mode == "update" || mode == "upsert";
}

void TSqlExportView::DBTypeChanged() {
  QComboBox* modes = package_.cbbMode;
  if (!modes) return;
  const QString kind = Q(DBType()).toLower();
  // -1 when the list does not hold exactly "Upsert".
  const int upsert = modes->findText("Upsert", Qt::MatchFixedString | Qt::MatchCaseSensitive);
  {
    // Removing the current item or adding one would otherwise emit index changes while the list is
    // half edited; ModeChanged runs once below instead.
    const QSignalBlocker quiet(modes);
    if (kind == "access" || kind == "dbf") {
      if (upsert >= 0) {
        // The statements never fall back to a mode nobody chose.
        if (modes->currentIndex() == upsert) modes->setCurrentIndex(modes->findText("Insert"));
        modes->removeItem(upsert);
      }
    } else if (upsert < 0) {
      // A kind that allows upserts gets "Upsert" back, appended at the end of the list.
      modes->addItem("Upsert");
    }
  }
  // Called directly because the blocked signals did not run it.
  ModeChanged();
}

void TSqlExportView::ModeChanged() {
  // Insert mode, or any mode other than update and upsert, hides all three key controls.
  if (!UpdatesRows()) {
    SetShown(package_.lblUpdateKey, false);
    SetShown(package_.edtUpdateKey, false);
    SetShown(package_.cbbUpdateKey, false);
    return;
  }
  // The label shows for both ways of giving the key.
  SetShown(package_.lblUpdateKey, true);
  if (keyFromList_ && package_.cbbUpdateKey) {
    // The list is filled only while empty, from each grid row that has an item in the destination
    // column; SetTableName empties it so the next showing reads the current names.
    if (package_.cbbUpdateKey->count() == 0 && package_.grdFields) {
      // Filling the list without signals keeps its first item from counting as a user's choice.
      const QSignalBlocker quiet(package_.cbbUpdateKey);
      for (int row = 0; row < package_.grdFields->rowCount(); ++row)
        if (const QTableWidgetItem* item = package_.grdFields->item(row, kDestColumn))
          package_.cbbUpdateKey->addItem(item->text());
    }
    SetShown(package_.cbbUpdateKey, true);
  } else {
    SetShown(package_.edtUpdateKey, true);
  }
}

void TSqlExportView::SetTableName(const std::string& name) {
  // Without a table field the name is kept in tableName_, which TableName returns.
  if (!package_.edtTable) {
    tableName_ = name;
    return;
  }
  {
    const QSignalBlocker quiet(package_.edtTable);
    // Blocked so setting the name does not report a change of its own.
    package_.edtTable->setText(Q(name));
  }
  if (keyFromList_ && package_.cbbUpdateKey) {
    const QSignalBlocker quiet(package_.cbbUpdateKey);
    // Emptied so ModeChanged reloads the key list from the grid's current destination names.
    package_.cbbUpdateKey->clear();
  }
  if (package_.cbbMode) {
    // The mode goes back to Insert when the list has it, which makes ModeChanged hide the key
    // controls.
    const int insert = package_.cbbMode->findText("Insert", Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (insert >= 0) {
      const QSignalBlocker quiet(package_.cbbMode);
      package_.cbbMode->setCurrentIndex(insert);
    }
    // Called directly because the mode change above was made with signals blocked.
    ModeChanged();
  }
}

bool TSqlExportView::Validate() {
  if (DBType().empty()) return Refuse(package_.cbbDBType, "Choose DB Type");
  if (package_.edtTable && package_.edtTable->text().isEmpty()) return Refuse(package_.edtTable, "Enter Table Name");
  // Without a mode list the statements are inserts, and inserts need no key.
  if (!package_.cbbMode || !UpdatesRows()) return true;
  const QString key = Q(UpdateKey());
  // A listed key only needs to be chosen: the list's items already come from the destination
  // names.
  if (keyFromList_) return key.isEmpty() ? Refuse(package_.cbbUpdateKey, "Choose Update Key") : true;
  if (key.isEmpty()) return Refuse(package_.edtUpdateKey, "Enter Update Key");
  // A typed key must equal, case-sensitively, the destination name of a row whose include box is
  // checked: key "id" passes with a checked row named "id" but fails with "ID" or with an
  // unchecked "id".
  QTableWidget* grid = package_.grdFields;
  // Without the grid there is nothing to check the typed key against, and it is accepted.
  if (!grid) return true;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QTableWidgetItem* include = grid->item(row, kIncludeColumn);
    const QTableWidgetItem* dest = grid->item(row, kDestColumn);
    if (include && include->checkState() == Qt::Checked && dest && dest->text() == key) return true;
  }
  return Refuse(package_.edtUpdateKey, "The update key must be one of the selected destination columns.");
}

std::string TSqlExportView::DBType() const { return package_.cbbDBType->currentText().toStdString(); }

void TSqlExportView::SetDBType(const std::string& kind) {
  QComboBox* box = package_.cbbDBType;
  // Signals are blocked, so DBTypeChanged and DoChange do not run for a kind set here.
  const QSignalBlocker quiet(box);
  const int found = box->findText(Q(kind), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  // An exact match is chosen; otherwise an editable box takes the text, and a fixed box keeps its
  // previous choice.
  if (found >= 0)
    box->setCurrentIndex(found);
  else if (box->isEditable())
    // A kind the list does not offer stays as the session names it.
    box->setEditText(Q(kind));
}

std::string TSqlExportView::TableName() const {
  return package_.edtTable ? package_.edtTable->text().toStdString() : tableName_;
}

// Without a mode list the kept mode_ is reported, "insert" unless a session set another.
std::string TSqlExportView::Mode() const { return package_.cbbMode ? package_.cbbMode->currentText().toStdString() : mode_; }

void TSqlExportView::SetMode(const std::string& mode) {
  if (!package_.cbbMode) {
    // A session's mode is kept when the page cannot show it.
    if (!mode.empty()) mode_ = mode;
    return;
  }
  // MatchFixedString alone ignores letter case: "upsert" finds "Upsert". A mode the list lacks
  // leaves the current choice.
  const int found = package_.cbbMode->findText(Q(mode), Qt::MatchFixedString);
  if (found < 0) return;
  // Blocked, so ModeChanged does not run here; the controller calls it after setting the mode.
  const QSignalBlocker quiet(package_.cbbMode);
  package_.cbbMode->setCurrentIndex(found);
}

std::string TSqlExportView::UpdateKey() const {
  // A page without the key label has no key controls at all, and the key lives in updateKey_.
  if (!package_.lblUpdateKey) return updateKey_;
  // The list or the text field, whichever way ModeChanged shows; an absent control gives an empty
  // key.
  if (keyFromList_) return package_.cbbUpdateKey ? package_.cbbUpdateKey->currentText().toStdString() : std::string();
  return package_.edtUpdateKey ? package_.edtUpdateKey->text().toStdString() : std::string();
}

void TSqlExportView::SetUpdateKey(const std::string& key) {
  if (!package_.lblUpdateKey) {
    updateKey_ = key;
    return;
  }
  if (keyFromList_) {
    if (!package_.cbbUpdateKey) return;
    // A key not in the list is dropped and the current choice stays; the list holds items only
    // after ModeChanged filled it.
    const int found = package_.cbbUpdateKey->findText(Q(key), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (found < 0) return;
    const QSignalBlocker quiet(package_.cbbUpdateKey);
    package_.cbbUpdateKey->setCurrentIndex(found);
  } else if (package_.edtUpdateKey) {
    const QSignalBlocker quiet(package_.edtUpdateKey);
    package_.edtUpdateKey->setText(Q(key));
  }
}

void TSqlExportController::SetOptions(TDataConvertModel& model) {
  // The typed pointer lets the load and save below reach the SQL fields directly.
  options_ = &ModelAs<TSqlExportOptions>(model);
  TFileExportController::SetOptions(model);
}

void TSqlExportController::CreateView() {
  auto view = std::make_unique<TSqlExportView>(PackageAs<TSqlExportUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TSqlExportController::LoadOwnOptions() {
  if (!view_ || !options_) return;
  // SetTableName resets the mode to Insert and empties the key list, so the mode is set after it;
  // ModeChanged then shows the key controls and fills the list before SetUpdateKey looks the key
  // up there.
  view_->SetDBType(options_->DestDBType);
  view_->SetTableName(options_->DestTable);
  view_->SetMode(options_->DestMode);
  view_->ModeChanged();
  view_->SetUpdateKey(options_->DestUpdateKey);
}

void TSqlExportController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  // All four values are read from the view, which falls back to its kept members for controls the
  // page lacks.
  options_->SetDestDBType(view_->DBType());
  options_->DestTable = view_->TableName();
  options_->DestMode = view_->Mode();
  options_->DestUpdateKey = view_->UpdateKey();
}

void TSqlExportController::SourceChanged(TSourceOptions& source) {
  if (!view_ || !options_) return;
  // The view and the options both take the label, so the options hold the new table even before
  // the next save.
  view_->SetTableName(source.ItemLabel());
  options_->DestTable = source.ItemLabel();
}

}  // namespace qb
