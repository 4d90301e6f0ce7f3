/*
 * Provides the dialog for designing a new table, or for viewing an existing table read-only: a
 * form for schema, table name and field-type mode above two grids (columns and indexes), which can
 * be swapped for a read-only SQL view. Rows come in through LoadSuggestedColumns or LoadTableInfo,
 * and ReadTableInfo turns the grids back into a TTableInfo. That TTableInfo is lent to the table
 * creator only while BuildStatements or CreateTable runs, then the creator's pointer is cleared
 * again. SetTableCreator should come before loading, because it supplies the type list, the hidden
 * columns, the mode list and the name cleaning. TNewTableCreator::Run wires a command, helper,
 * dictionary and creator for the factory's database, runs the dialog modally and reports whether a
 * table was created.
 */
#include "ui/FileNameEdit.h"
#include "ui/CreateTableDlg.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/TableCreator.h"
#include "db/UniSqlExecutor.h"
#include "platform/Utf8.h"
#include "ui/BackgroundWork.h"
#include "ui/Prompts.h"
#include "ui/SyntaxHighlighters.h"

namespace qb {

namespace {

// Q and S convert between std::string and QString in both directions, so every creator and
// dictionary value passes through them.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The first entry of the field-type mode box; choosing it puts back each row's remembered type
// instead of one type for all rows.
constexpr const char* kAutoDetect = "Auto Detect";
// The order matters: element 1 (NON_UNIQUE) is the type of a new index row, and LoadTableInfo maps
// catalogue flags to these entries by position.
const QStringList kIndexTypes = {"UNIQUE", "NON_UNIQUE"};

// A drop-down list as the editor of a grid cell; `editable` lets the user
// type a value that is not in the list.
class TComboDelegate : public QStyledItemDelegate {
public:
  // Editability is fixed here; the items come later through SetItems (the creator's column types,
  // or kIndexTypes for the index grid).
  TComboDelegate(QObject* parent, bool editable) : QStyledItemDelegate(parent), editable_(editable) {}
  void SetItems(QStringList items) { items_ = std::move(items); }

  // Each editor gets a copy of the items as they are when it opens, so SetItems only affects edits
  // that start afterwards.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(editable_);
    box->addItems(items_);
    return box;
  }
  // Matching ignores case, so a cell holding "varchar" selects a list item "VARCHAR". With no
  // match, an editable box shows the text as typed; a non-editable box stays on its first item,
  // and that item is written back if the edit is committed.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int at = box->findText(text, Qt::MatchFixedString);
    if (at >= 0)
      box->setCurrentIndex(at);
    else if (editable_)
      box->setEditText(text);
    // Typing replaces the value.
    if (box->lineEdit()) box->lineEdit()->selectAll();
  }
  // currentText is stored, so in an editable box a value that is not in the list is kept exactly
  // as typed.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

private:
  QStringList items_;
  bool editable_;
};

// column must be a valid index into the chosen table: 0 to 5 for columns, 0 to 2 for indexes, in
// the clm* order.
QString HeaderName(int column, bool indexes) {
  static const char* const columnNames[] = {"clmFieldName", "clmDataType", "clmDefaultValue",
                                            "clmNotNull",   "clmPK",       "clmAutoInc"};
  static const char* const indexNames[] = {"clmIndexName", "clmColumns", "clmIndexType"};
  return indexes ? indexNames[column] : columnNames[column];
}

// The value of a default as the catalogue gives it: a string literal loses
// its quotes (its doubled quotes become one), anything else stays.
QString DefaultFromCatalogue(const std::string& text) {
  QString value = Q(text);
  // Only a value quoted at both ends is unwrapped: "'it''s'" becomes "it's", while "0", "now()"
  // and a lone "'" are returned unchanged.
  if (value.size() >= 2 && value.startsWith('\'') && value.endsWith('\''))
    value = value.mid(1, value.size() - 2).replace("''", "'");
  return value;
}

}  // namespace

// ----------------------------------------------------------- TSqlMessageForm

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
  // A small modal report: a message line above read-only, highlighted SQL; OKBtnClick uses it to
  // show the statements that created the table.
  setObjectName("SqlMessageForm");
  setWindowTitle("Sql Message");
  resize(560, 320);
  txtMessage_ = new QLabel(this);
  txtMessage_->setObjectName("txtMessage");
  QPalette palette = txtMessage_->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  txtMessage_->setPalette(palette);
  edtSql_ = new QPlainTextEdit(this);
  edtSql_->setObjectName("edtSql");
  edtSql_->setReadOnly(true);
  edtSql_->setAccessibleName("SQL text");
  edtSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edtSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtSql_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  // The highlighter is built on the editor's document and not stored in a member.
  new TSqlHighlighter(edtSql_->document());
  btnClose_ = new QPushButton("Close", this);
  btnClose_->setObjectName("btnClose");
  btnClose_->setDefault(true);
  // Close ends exec() through accept, which lets OKBtnClick carry on.
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtMessage_);
  layout->addWidget(edtSql_, 1);
  layout->addLayout(buttons);
}

// Replaces both the message and the SQL, so nothing from an earlier report is left over.
void TSqlMessageForm::SetMessage(const QString& message, const QString& sql) {
  txtMessage_->setText(message);
  edtSql_->setPlainText(sql);
}

QString TSqlMessageForm::Message() const { return txtMessage_->text(); }
QString TSqlMessageForm::Sql() const { return edtSql_->toPlainText(); }

// ----------------------------------------------------------- TCreateTableDlg

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle("Create Table");
  // The controls must exist before anything else touches the grids; the message form is created
  // after them as a child of this dialog.
  CreateControls();
  messageForm_ = new TSqlMessageForm(this);
  resize(680, 480);
}

TCreateTableDlg::~TCreateTableDlg() = default;

// Builds the design panel (form plus the Columns and Indexes tabs), the SQL panel and the button
// row, and connects every handler. The SQL panel starts hidden, so the dialog opens on the form.
void TCreateTableDlg::CreateControls() {
  QStyle* s = style();
  pnlDesign_ = new QWidget(this);
  pnlDesign_->setObjectName("pnlDesign");

  lblSchema_ = new QLabel("S&chema", pnlDesign_);
  lblSchema_->setObjectName("lblSchema");
  cbbSchema_ = new QComboBox(pnlDesign_);
  cbbSchema_->setObjectName("cbbSchema");
  SetFieldLabel(*lblSchema_, *cbbSchema_);
  lblTableName_ = new QLabel("&Table Name", pnlDesign_);
  lblTableName_->setObjectName("lblTableName");
  edtTableName_ = new QLineEdit(pnlDesign_);
  edtTableName_->setObjectName("edtTableName");
  SetFieldLabel(*lblTableName_, *edtTableName_);
  lblFieldTypeMode_ = new QLabel("&Field Type ", pnlDesign_);
  lblFieldTypeMode_->setObjectName("lblFieldTypeMode");
  cbbFieldTypeMode_ = new QComboBox(pnlDesign_);
  cbbFieldTypeMode_->setObjectName("cbbFieldTypeMode");
  SetFieldLabel(*lblFieldTypeMode_, *cbbFieldTypeMode_);
  // activated fires only when the user picks an entry, not when code changes the index, so filling
  // or resetting the box never rewrites the type column.
  connect(cbbFieldTypeMode_, &QComboBox::activated, this, [this] { cbbFieldTypeModeChange(); });

  auto* form = new QGridLayout;
  form->addWidget(lblSchema_, 0, 0);
  form->addWidget(cbbSchema_, 0, 1);
  form->addWidget(lblTableName_, 1, 0);
  form->addWidget(edtTableName_, 1, 1);
  form->addWidget(lblFieldTypeMode_, 1, 2);
  form->addWidget(cbbFieldTypeMode_, 1, 3);
  form->setColumnStretch(1, 1);

  pcTable_ = new QTabWidget(pnlDesign_);
  pcTable_->setObjectName("pcTable");

  // The tooltip carries the shortcut in native form, for example "Insert Column (Alt+Ins)"; the
  // accessible name leaves it out.
  auto toolButton = [](QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                       const QKeySequence& key) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setToolTip(hint + " (" + key.toString(QKeySequence::NativeText) + ")");
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    b->setShortcut(key);
    return b;
  };
  // Grids select whole rows, one at a time; AllEditTriggers lets any click or key start editing.
  // Row height is the font height plus 10 pixels.
  auto grid = [](QWidget* parent, const char* name, const QString& accessible, const QStringList& titles) {
    auto* g = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    g->setObjectName(name);
    g->setAccessibleName(accessible);
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 10);
    g->horizontalHeader()->setStretchLastSection(false);
    return g;
  };

  tsColumns_ = new QWidget(pcTable_);
  tsColumns_->setObjectName("tsColumns");
  btnInsertColumn_ = toolButton(tsColumns_, "btnInsertColumn", "Insert Column",
                                s->standardIcon(QStyle::SP_FileDialogNewFolder), QKeySequence("Alt+Ins"));
  btnDeleteColumn_ = toolButton(tsColumns_, "btnDeleteColumn", "Delete Column",
                                s->standardIcon(QStyle::SP_DialogDiscardButton), QKeySequence("Alt+Del"));
  connect(btnInsertColumn_, &QToolButton::clicked, this, [this] { btnInsertColumnClick(); });
  connect(btnDeleteColumn_, &QToolButton::clicked, this, [this] { btnDeleteColumnClick(); });
  grdColumns_ = grid(tsColumns_, "grdColumns", "Columns",
                     {"Field Name", "Data Type", "Default", "Not Null", "Primary Key", "Auto Increment"});
  // The type editor is editable so a type the creator does not list can still be typed; its list
  // is filled later by SetTableCreator.
  auto* typeDelegate = new TComboDelegate(grdColumns_, true);
  grdColumns_->setItemDelegateForColumn(clmDataType, typeDelegate);
  // The name takes the room the others leave; the boxes are as wide as
  // their titles.
  QHeaderView* columnsHeader = grdColumns_->horizontalHeader();
  columnsHeader->setSectionResizeMode(clmFieldName, QHeaderView::Stretch);
  // Wide enough for "NVARCHAR(255)" plus 40 pixels; the three check columns size themselves to
  // their titles.
  grdColumns_->setColumnWidth(clmDataType, grdColumns_->fontMetrics().horizontalAdvance("NVARCHAR(255)") + 40);
  grdColumns_->setColumnWidth(clmDefaultValue, grdColumns_->fontMetrics().horizontalAdvance("Default") + 40);
  for (int c : {clmNotNull, clmPK, clmAutoInc}) columnsHeader->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  // Only user edits are meant to reach ColumnsCellChanged: code that fills cells blocks this
  // grid's signals first.
  connect(grdColumns_, &QTableWidget::cellChanged, this, &TCreateTableDlg::ColumnsCellChanged);
  auto* columnButtons = new QHBoxLayout;
  columnButtons->addWidget(btnInsertColumn_);
  columnButtons->addWidget(btnDeleteColumn_);
  columnButtons->addStretch(1);
  auto* columnsLayout = new QVBoxLayout(tsColumns_);
  columnsLayout->setContentsMargins(4, 4, 4, 4);
  columnsLayout->addLayout(columnButtons);
  columnsLayout->addWidget(grdColumns_, 1);
  pcTable_->addTab(tsColumns_, "&Columns");

  tsIndexes_ = new QWidget(pcTable_);
  tsIndexes_->setObjectName("tsIndexes");
  btnInsertIndex_ = toolButton(tsIndexes_, "btnInsertIndex", "Insert Index",
                               s->standardIcon(QStyle::SP_FileDialogNewFolder), QKeySequence("Alt+Ins"));
  btnDeleteIndex_ = toolButton(tsIndexes_, "btnDeleteIndex", "Delete Index",
                               s->standardIcon(QStyle::SP_DialogDiscardButton), QKeySequence("Alt+Del"));
  connect(btnInsertIndex_, &QToolButton::clicked, this, [this] { btnInsertIndexClick(); });
  connect(btnDeleteIndex_, &QToolButton::clicked, this, [this] { btnDeleteIndexClick(); });
  grdIndexes_ = grid(tsIndexes_, "grdIndexes", "Indexes", {"Index Name", "Columns", "Index Type"});
  // The index type editor is not editable, so only UNIQUE or NON_UNIQUE can be chosen.
  auto* indexTypeDelegate = new TComboDelegate(grdIndexes_, false);
  indexTypeDelegate->SetItems(kIndexTypes);
  grdIndexes_->setItemDelegateForColumn(clmIndexType, indexTypeDelegate);
  QHeaderView* indexesHeader = grdIndexes_->horizontalHeader();
  grdIndexes_->setColumnWidth(clmIndexName, 200);
  indexesHeader->setSectionResizeMode(clmColumns, QHeaderView::Stretch);
  grdIndexes_->setColumnWidth(clmIndexType, grdIndexes_->fontMetrics().horizontalAdvance("NON_UNIQUE") + 50);
  auto* indexButtons = new QHBoxLayout;
  indexButtons->addWidget(btnInsertIndex_);
  indexButtons->addWidget(btnDeleteIndex_);
  indexButtons->addStretch(1);
  auto* indexesLayout = new QVBoxLayout(tsIndexes_);
  indexesLayout->setContentsMargins(4, 4, 4, 4);
  indexesLayout->addLayout(indexButtons);
  indexesLayout->addWidget(grdIndexes_, 1);
  pcTable_->addTab(tsIndexes_, "&Indexes");

  // The header items carry the columns' names.
  for (int c = 0; c < grdColumns_->columnCount(); ++c)
    grdColumns_->horizontalHeaderItem(c)->setData(Qt::UserRole, HeaderName(c, false));
  // The index grid's header items get their names the same way.
  for (int c = 0; c < grdIndexes_->columnCount(); ++c)
    grdIndexes_->horizontalHeaderItem(c)->setData(Qt::UserRole, HeaderName(c, true));

  auto* design = new QVBoxLayout(pnlDesign_);
  design->setContentsMargins(0, 0, 0, 0);
  design->addLayout(form);
  design->addWidget(pcTable_, 1);

  pnlSql_ = new QWidget(this);
  pnlSql_->setObjectName("pnlSql");
  synSql_ = new QPlainTextEdit(pnlSql_);
  synSql_->setObjectName("synSql");
  synSql_->setAccessibleName("SQL statements");
  synSql_->setReadOnly(true);
  synSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  synSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  synSql_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  new TSqlHighlighter(synSql_->document());
  auto* sqlLayout = new QVBoxLayout(pnlSql_);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  sqlLayout->addWidget(synSql_);
  // SqlShown reads this hidden flag, so the dialog starts in form view.
  pnlSql_->setVisible(false);

  btnChangeView_ = new QToolButton(this);
  btnChangeView_->setObjectName("btnChangeView");
  btnChangeView_->setText("View Form");
  btnChangeView_->setToolTip("View SQL or View Form (Alt+Down for the choice)");
  // The main part of the button switches views, and its arrow opens the menu with both choices.
  btnChangeView_->setPopupMode(QToolButton::MenuButtonPopup);
  btnChangeView_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnChangeView_->setFocusPolicy(Qt::StrongFocus);
  pmChangeView_ = new QMenu(btnChangeView_);
  pmChangeView_->setObjectName("pmChangeView");
  pmiViewSQL_ = pmChangeView_->addAction("View SQL");
  pmiViewSQL_->setObjectName("pmiViewSQL");
  pmiViewSQL_->setShortcut(QKeySequence("Ctrl+Shift+S"));
  pmiViewForm_ = pmChangeView_->addAction("View Form");
  pmiViewForm_->setObjectName("pmiViewForm");
  pmiViewForm_->setShortcut(QKeySequence("Ctrl+Shift+F"));
  // The actions are also added to the dialog, so Ctrl+Shift+S and Ctrl+Shift+F work while the menu
  // is closed.
  addAction(pmiViewSQL_);
  addAction(pmiViewForm_);
  btnChangeView_->setMenu(pmChangeView_);
  // View SQL goes through ViewSqlGuarded, so a failed build returns to the form with a warning
  // instead of leaving an empty SQL pane.
  connect(pmiViewSQL_, &QAction::triggered, this, [this] { ViewSqlGuarded(); });
  connect(pmiViewForm_, &QAction::triggered, this, [this] { pmiViewFormClick(); });
  // The button itself switches to the other view.
  connect(btnChangeView_, &QToolButton::clicked, this, [this] {
    if (SqlShown())
      pmiViewFormClick();
    else
      ViewSqlGuarded();
  });

  OKBtn_ = new QPushButton("OK", this);
  OKBtn_->setObjectName("OKBtn");
  OKBtn_->setDefault(true);
  // OK is the default button and Cancel is not auto-default, so Enter outside an editor presses
  // OK.
  OKBtn_->setAutoDefault(true);
  connect(OKBtn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  CancelBtn_ = new QPushButton("Cancel", this);
  CancelBtn_->setObjectName("CancelBtn");
  CancelBtn_->setAutoDefault(false);
  connect(CancelBtn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnChangeView_);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn_);
  buttons->addWidget(CancelBtn_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlDesign_, 1);
  layout->addWidget(pnlSql_, 1);
  layout->addLayout(buttons);

  // Tab order runs schema, table name, field type mode, then the tabs.
  setTabOrder(cbbSchema_, edtTableName_);
  setTabOrder(edtTableName_, cbbFieldTypeMode_);
  setTabOrder(cbbFieldTypeMode_, pcTable_);
}

// Read-only mode hides the insert/delete buttons and Cancel, turns off grid editing, locks the
// name and the mode box, and changes the title. OKBtnClick then only accepts; the schema box stays
// enabled.
void TCreateTableDlg::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  for (QToolButton* button : {btnInsertColumn_, btnDeleteColumn_, btnInsertIndex_, btnDeleteIndex_})
    button->setVisible(!readOnly);
  const auto triggers = readOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers;
  grdColumns_->setEditTriggers(triggers);
  grdIndexes_->setEditTriggers(triggers);
  edtTableName_->setReadOnly(readOnly);
  cbbFieldTypeMode_->setEnabled(!readOnly);
  CancelBtn_->setVisible(!readOnly);
  setWindowTitle(readOnly ? "View Table Structure" : "Create Table");
}

void TCreateTableDlg::SetTableCreator(TTableCreator* creator) {
  creator_ = creator;
  // A null creator only clears creator_; the type list, hidden columns and mode entries from an
  // earlier creator stay as they are.
  if (!creator) return;
  QStringList types;
  for (const std::string& type : creator->ColumnTypes()) types << Q(type);
  // The data-type column always has the TComboDelegate set in CreateControls, so this static_cast
  // holds.
  static_cast<TComboDelegate*>(grdColumns_->itemDelegateForColumn(clmDataType))->SetItems(types);
  // Columns and the Indexes tab that the creator does not support are hidden, but their cells are
  // still read by ReadTableInfo.
  grdColumns_->setColumnHidden(clmAutoInc, !creator->SupportsAutoIncrement());
  grdColumns_->setColumnHidden(clmDefaultValue, !creator->SupportsDefault());
  grdColumns_->setColumnHidden(clmNotNull, !creator->SupportsNotNull());
  pcTable_->setTabVisible(pcTable_->indexOf(tsIndexes_), creator->SupportsIndexes());
  // Signals are blocked while the list is rebuilt; afterwards Auto Detect is the first entry,
  // followed by the creator's modes.
  const QSignalBlocker blocker(cbbFieldTypeMode_);
  cbbFieldTypeMode_->clear();
  cbbFieldTypeMode_->addItem(kAutoDetect);
  for (const std::string& mode : creator->FieldTypeModes()) cbbFieldTypeMode_->addItem(Q(mode));
}

void TCreateTableDlg::SetDictionary(TDBDictionary* dictionary) {
  // The schema row is shown only for a server database. Otherwise the box is left empty, so
  // ReadTableInfo reads an empty schema.
  const bool server = dictionary && dictionary->IsServerDatabase();
  lblSchema_->setVisible(server);
  cbbSchema_->setVisible(server);
  const QSignalBlocker blocker(cbbSchema_);
  cbbSchema_->clear();
  if (!server) return;
  for (const std::string& schema : dictionary->GetSchemas()) cbbSchema_->addItem(Q(schema));
  // The dictionary's current schema is preferred; when it is empty, the default schema is selected
  // instead.
  SelectSchema(Q(dictionary->CurrentSchema.empty() ? dictionary->GetDefaultSchema() : dictionary->CurrentSchema));
}

void TCreateTableDlg::SelectSchema(const QString& name) {
  // A name that is not in the list leaves the current selection unchanged.
  const int at = cbbSchema_->findText(name);
  if (at >= 0) cbbSchema_->setCurrentIndex(at);
}

void TCreateTableDlg::SetTableName(const QString& name) {
  // With a creator, the name passes through CleanTableName first; without one, it is shown as
  // given.
  edtTableName_->setText(creator_ ? Q(creator_->CleanTableName(S(name))) : name);
}

QString TCreateTableDlg::TableName() const { return edtTableName_->text(); }

// ---------------------------------------------------------------- cells

QString TCreateTableDlg::Cell(const QTableWidget* grid, int row, int column) const {
  // A cell that has no item yet reads as an empty string.
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// The item is created on first write; creating or changing it raises cellChanged unless the caller
// blocks the grid's signals.
void TCreateTableDlg::SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

bool TCreateTableDlg::Checked(int row, int column) const {
  const QTableWidgetItem* item = grdColumns_->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

void TCreateTableDlg::SetCheck(int row, int column, bool checked) {
  QTableWidgetItem* item = grdColumns_->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // New check items are checkable but have no editable flag, so the user toggles them and never
    // types into them. Items that already exist keep their flags.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    grdColumns_->setItem(row, column, item);
  }
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCreateTableDlg::InitColumnRow(int row) {
  // Blocked so that clearing Not Null here does not reach ColumnsCellChanged while the row is
  // still half built.
  const QSignalBlocker blocker(grdColumns_);
  for (int c : {clmFieldName, clmDataType, clmDefaultValue}) SetCell(grdColumns_, row, c, QString());
  for (int c : {clmNotNull, clmPK, clmAutoInc}) SetCheck(row, c, false);
}

// No blocking is needed here: nothing is connected to the index grid's cellChanged.
void TCreateTableDlg::InitIndexRow(int row) {
  SetCell(grdIndexes_, row, clmIndexName, QString());
  SetCell(grdIndexes_, row, clmColumns, QString());
  SetCell(grdIndexes_, row, clmIndexType, kIndexTypes[1]);
}

void TCreateTableDlg::ColumnsCellChanged(int row, int column) {
  // A column that accepts NULL is no key and counts nothing.
  if (column != clmNotNull || Checked(row, clmNotNull)) return;
  const QSignalBlocker blocker(grdColumns_);
  SetCheck(row, clmPK, false);
  SetCheck(row, clmAutoInc, false);
}

// ------------------------------------------------------------- loading

void TCreateTableDlg::LoadSuggestedColumns() {
  // Both grids are emptied first, so earlier rows are lost; with no suggestions the dialog starts
  // with no columns.
  grdColumns_->setRowCount(0);
  grdIndexes_->setRowCount(0);
  if (!suggested_) return;
  // Suggested names and types go in unchanged, with no cleaning or renaming of duplicates, unlike
  // LoadTableInfo.
  for (const auto& [name, type] : *suggested_) {
    const int row = grdColumns_->rowCount();
    grdColumns_->insertRow(row);
    InitColumnRow(row);
    const QSignalBlocker blocker(grdColumns_);
    SetCell(grdColumns_, row, clmFieldName, Q(name));
    SetCell(grdColumns_, row, clmDataType, Q(type));
  }
}

// Makes a name differ, ignoring case, from every name in taken. A suffix "_" plus three digits is
// added; the name is cut to limit−4 characters first so the result fits in limit. Example with
// limit 30: "ID", with "id" taken, becomes "ID_001". "ABCDEFGHIJKLMNOPQRSTUVWXYZ_001", if taken,
// has a rest "_001" past character 26 and becomes "..._002".
QString TCreateTableDlg::UniqueDisplayName(const QString& given, const QStringList& taken) const {
  const int limit = creator_ ? creator_->MaxFieldNameLength() : 255;
  const int keep = limit - 4;
  QString name = given;
  while (taken.contains(name, Qt::CaseInsensitive)) {
    const QString kept = name.left(keep);
    int number = 1;
    // A numeric suffix is only read back when the name is longer than keep. A short name such as
    // "ID_001", if taken, becomes "ID_001_001".
    if (name.size() > keep) {
      const QString rest = name.mid(keep);
      bool isNumber = false;
      const int value = rest.startsWith('_') ? rest.mid(1).toInt(&isNumber) : 0;
      // A rest that is not "_" followed by digits, such as "_abc" or "xyz", starts again at 1.
      if (isNumber && !rest.mid(1).isEmpty()) number = value + 1;
    }
    name = kept + "_" + QString::number(number).rightJustified(3, '0');
  }
  return name;
}

// Replaces the dialog's contents with an existing table: cleaned, de-duplicated column names,
// their types and flags, and the indexes. The type of each shown name is also remembered for Auto
// Detect.
void TCreateTableDlg::LoadTableInfo(const TTableInfo& info) {
  SelectSchema(Q(info.Schema));
  edtTableName_->setText(creator_ ? Q(creator_->CleanTableName(info.Table)) : Q(info.Table));
  grdColumns_->setRowCount(0);
  grdIndexes_->setRowCount(0);
  rememberedTypes_.Clear();
  // The grid stays blocked for the whole load, so a primary-key or auto-increment flag from the
  // catalogue survives even where Not Null is unchecked.
  const QSignalBlocker blocker(grdColumns_);
  QStringList shown;
  for (const std::string& column : info.Columns) {
    const QString cleaned = creator_ ? Q(creator_->CleanFieldName(column)) : Q(column);
    const QString display = UniqueDisplayName(cleaned, shown);
    shown << display;
    std::string type = info.Types.Get(column);
    // A column with no type in the catalogue gets the creator's default type, both in the grid and
    // in the remembered types.
    if (type.empty() && creator_) type = creator_->DefaultColumnType();
    rememberedTypes_.Set(S(display), type);
    const int row = grdColumns_->rowCount();
    grdColumns_->insertRow(row);
    InitColumnRow(row);
    SetCell(grdColumns_, row, clmFieldName, display);
    SetCell(grdColumns_, row, clmDataType, Q(type));
    SetCell(grdColumns_, row, clmDefaultValue, DefaultFromCatalogue(info.Defaults.Get(column)));
    SetCheck(row, clmNotNull, TableInfoBool(info.NotNull.Get(column)));
    SetCheck(row, clmPK, TableInfoBool(info.PrimaryKey.Get(column)));
    SetCheck(row, clmAutoInc, TableInfoBool(info.AutoIncrement.Get(column)));
  }
  {
    const QSignalBlocker modeBlocker(cbbFieldTypeMode_);
    // The rows now show catalogue types, so the mode box is reset to match them without firing
    // cbbFieldTypeModeChange.
    cbbFieldTypeMode_->setCurrentIndex(cbbFieldTypeMode_->findText(kAutoDetect));
  }
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const int row = grdIndexes_->rowCount();
    grdIndexes_->insertRow(row);
    InitIndexRow(row);
    const std::string& name = info.IndexColumns.Name(i);
    SetCell(grdIndexes_, row, clmIndexName, Q(name));
    const std::string columns = info.IndexColumns.Value(i);
    SetCell(grdIndexes_, row, clmColumns, Q(creator_ ? creator_->AdjustName(columns) : columns));
    // A flag that is neither UNIQUE nor NON_UNIQUE gives −1 and an empty type cell; ReadTableInfo
    // later reads that as NON_UNIQUE.
    const int type = static_cast<int>(kIndexTypes.indexOf(Q(info.Flags.Get(name))));
    SetCell(grdIndexes_, row, clmIndexType, type >= 0 ? kIndexTypes[type] : QString());
  }
  // Loading always ends on the Columns tab.
  pcTable_->setCurrentWidget(tsColumns_);
}

// Appends the form's values to info, trimmed, with one entry per grid row; callers pass a fresh
// TTableInfo. Check boxes go through TableInfoBoolText.
void TCreateTableDlg::ReadTableInfo(TTableInfo& info) const {
  info.Schema = S(cbbSchema_->currentText());
  info.Table = S(edtTableName_->text().trimmed());
  for (int r = 0; r < grdColumns_->rowCount(); ++r) {
    const std::string name = S(Cell(grdColumns_, r, clmFieldName).trimmed());
    info.Columns.Add(name);
    info.Types.Set(name, S(Cell(grdColumns_, r, clmDataType).trimmed()));
    info.NotNull.Set(name, TableInfoBoolText(Checked(r, clmNotNull)));
    info.PrimaryKey.Set(name, TableInfoBoolText(Checked(r, clmPK)));
    info.AutoIncrement.Set(name, TableInfoBoolText(Checked(r, clmAutoInc)));
    info.Defaults.Set(name, S(Cell(grdColumns_, r, clmDefaultValue).trimmed()));
  }
  for (int r = 0; r < grdIndexes_->rowCount(); ++r) {
    const std::string name = S(Cell(grdIndexes_, r, clmIndexName).trimmed());
    info.IndexColumns.Set(name, S(Cell(grdIndexes_, r, clmColumns).trimmed()));
    // Only the exact text "UNIQUE" counts as unique; an empty or any other cell is written as
    // NON_UNIQUE.
    info.Flags.Set(name, Cell(grdIndexes_, r, clmIndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
}

// ------------------------------------------------------------ handlers

void TCreateTableDlg::cbbFieldTypeModeChange() {
  // A named mode writes that text into every row's type. Auto Detect looks up each row's current
  // field name in the remembered types, so a renamed or newly inserted row gets whatever that
  // lookup gives for an unknown name.
  const QString mode = cbbFieldTypeMode_->currentText();
  const QSignalBlocker blocker(grdColumns_);
  for (int r = 0; r < grdColumns_->rowCount(); ++r) {
    if (mode == kAutoDetect)
      SetCell(grdColumns_, r, clmDataType, Q(rememberedTypes_.Get(S(Cell(grdColumns_, r, clmFieldName)))));
    else
      SetCell(grdColumns_, r, clmDataType, mode);
  }
}

void TCreateTableDlg::InsertRow(QTableWidget* grid) {
  // The new row goes just below the current row, or at the top when there is no current row or the
  // grid is empty. Example: 3 rows with row 1 current gives a new row 2; with no current row it
  // goes at row 0.
  int selected = grid->currentRow();
  if (selected >= grid->rowCount()) selected = grid->rowCount() - 1;
  int row = 0;
  if (grid->rowCount() > 0) row = selected >= 0 ? selected + 1 : 0;
  grid->insertRow(row);
  if (grid == grdColumns_) {
    InitColumnRow(row);
    // A new column starts with the default type.
    const QSignalBlocker blocker(grdColumns_);
    // Without a creator, a new column's type cell stays empty.
    if (creator_) SetCell(grdColumns_, row, clmDataType, Q(creator_->DefaultColumnType()));
  } else {
    InitIndexRow(row);
  }
  // Typing goes into the new row's first cell.
  grid->setCurrentCell(row, 0);
  grid->setFocus();
}

// An empty grid is left alone without a message. Otherwise both a current row and a selection are
// needed, or the given message is shown.
void TCreateTableDlg::DeleteRow(QTableWidget* grid, const QString& message) {
  if (grid->rowCount() == 0) return;
  int selected = grid->currentRow();
  if (selected >= grid->rowCount()) selected = grid->rowCount() - 1;
  if (selected < 0 || grid->selectedItems().isEmpty()) {
    ShowMessage(this, message);
    return;
  }
  grid->removeRow(selected);
}

void TCreateTableDlg::btnInsertColumnClick() { InsertRow(grdColumns_); }
void TCreateTableDlg::btnInsertIndexClick() { InsertRow(grdIndexes_); }
void TCreateTableDlg::btnDeleteColumnClick() {
  DeleteRow(grdColumns_, "Please select the column you want to delete.");
}
void TCreateTableDlg::btnDeleteIndexClick() { DeleteRow(grdIndexes_, "Please select the index you want to delete."); }

// isHidden reflects the panel's own flag, so the answer is right even while the dialog itself is
// not on screen.
bool TCreateTableDlg::SqlShown() const { return !pnlSql_->isHidden(); }
QString TCreateTableDlg::SqlShownText() const { return synSql_->toPlainText(); }

void TCreateTableDlg::pmiViewSQLClick() {
  // Without a creator, nothing happens and the view stays as it is.
  if (!creator_) return;
  btnChangeView_->setText("View SQL");
  pnlDesign_->setVisible(false);
  pnlSql_->setVisible(true);
  // info lives only in this call, so the creator's pointer to it is cleared on both the success
  // and the failure path, before info goes away.
  TTableInfo info;
  ReadTableInfo(info);
  creator_->SetTableInfo(&info);
  try {
    creator_->BuildStatements();
    synSql_->setPlainText(Q(creator_->SqlText()));
  } catch (...) {
    creator_->SetTableInfo(nullptr);
    synSql_->clear();
    // The view has already switched to the SQL panel; it is emptied before the exception goes on
    // to the caller.
    throw;
  }
  creator_->SetTableInfo(nullptr);
}

void TCreateTableDlg::ViewSqlGuarded() {
  // Only std::exception is caught here; any other exception still propagates from the click.
  try {
    pmiViewSQLClick();
  } catch (const std::exception& error) {
    // A value that makes no statement (a type that is none) is the user's
    // to correct in the form.
    pmiViewFormClick();
    ShowMessage(this, QString::fromStdString(error.what()), TMessageKind::mkWarning);
  }
}

void TCreateTableDlg::pmiViewFormClick() {
  btnChangeView_->setText("View Form");
  pnlSql_->setVisible(false);
  pnlDesign_->setVisible(true);
}

void TCreateTableDlg::Refuse(QWidget* tab, QTableWidget* grid, int row, int column, const QString& message) {
  // Switches back to the form so the refused field can be seen, picks the tab, then focuses the
  // grid and the cell (when row ≥ 0) before the message.
  if (!pnlDesign_->isVisible() && isVisible()) pmiViewFormClick();
  pnlSql_->setVisible(false);
  pnlDesign_->setVisible(true);
  if (tab) pcTable_->setCurrentWidget(tab);
  if (grid) {
    grid->setFocus();
    if (row >= 0) grid->setCurrentCell(row, column);
  }
  ShowMessage(this, message);
}

// Checks in a fixed order and stops at the first failure: table name, the creator's name check, at
// least one column; then for each column its name, the creator's check, its type, the creator's
// type check, no primary key on a LOB type, and no earlier row with the same name; then each index
// likewise. creator_ must not be null.
bool TCreateTableDlg::Validate() {
  const QString table = edtTableName_->text().trimmed();
  if (table.isEmpty()) {
    Refuse(nullptr, nullptr, -1, 0, "Please enter a table name.");
    edtTableName_->setFocus();
    return false;
  }
  if (const std::string message = creator_->CheckTableName(S(table)); !message.empty()) {
    edtTableName_->setFocus();
    Refuse(nullptr, nullptr, -1, 0, Q(message));
    edtTableName_->setFocus();
    return false;
  }
  if (grdColumns_->rowCount() == 0) {
    Refuse(tsColumns_, grdColumns_, -1, 0, "There are no fields; please add one.");
    return false;
  }
  for (int r = 0; r < grdColumns_->rowCount(); ++r) {
    const QString row = QString::number(r + 1);
    const QString name = Cell(grdColumns_, r, clmFieldName).trimmed();
    if (name.isEmpty()) {
      Refuse(tsColumns_, grdColumns_, r, clmFieldName, "Please enter the field name of row " + row + ".");
      return false;
    }
    if (const std::string message = creator_->CheckFieldName(S(name)); !message.empty()) {
      Refuse(tsColumns_, grdColumns_, r, clmFieldName, Q(message) + " Row: " + row);
      return false;
    }
    const QString type = Cell(grdColumns_, r, clmDataType).trimmed();
    if (type.isEmpty()) {
      Refuse(tsColumns_, grdColumns_, r, clmDataType, "Please select the data type of row " + row + ".");
      return false;
    }
    if (const std::string message = creator_->CheckTypeName(S(type)); !message.empty()) {
      Refuse(tsColumns_, grdColumns_, r, clmDataType, Q(message) + ", Row: " + row);
      return false;
    }
    // The primary-key check is cleared before the message, so on the next OK this row passes this
    // test.
    if (creator_->IsLobType(S(type)) && Checked(r, clmPK)) {
      {
        const QSignalBlocker blocker(grdColumns_);
        SetCheck(r, clmPK, false);
      }
      Refuse(tsColumns_, grdColumns_, r, clmPK, "can not set primary key to data type " + type);
      return false;
    }
    // Duplicates are compared after trimming, with case, and only against earlier rows; the
    // message names both rows, numbered from 1.
    for (int k = 0; k < r; ++k)
      if (Cell(grdColumns_, k, clmFieldName).trimmed() == name) {
        Refuse(tsColumns_, grdColumns_, r, clmFieldName,
               "Duplicate column name \"" + name + "\" at row " + QString::number(k + 1) + " and row " + row);
        return false;
      }
  }
  for (int r = 0; r < grdIndexes_->rowCount(); ++r) {
    const QString row = QString::number(r + 1);
    const QString name = Cell(grdIndexes_, r, clmIndexName).trimmed();
    if (name.isEmpty()) {
      Refuse(tsIndexes_, grdIndexes_, r, clmIndexName, "Please enter the index name of row " + row + ".");
      return false;
    }
    if (const std::string message = creator_->CheckIndexName(S(name)); !message.empty()) {
      Refuse(tsIndexes_, grdIndexes_, r, clmIndexName, Q(message) + " Row: " + row);
      return false;
    }
    // The columns of an index only have to be non-empty; they are not compared with the column
    // grid here.
    if (Cell(grdIndexes_, r, clmColumns).trimmed().isEmpty()) {
      Refuse(tsIndexes_, grdIndexes_, r, clmColumns, "Please enter the columns of row " + row + ".");
      return false;
    }
    for (int k = 0; k < r; ++k)
      if (Cell(grdIndexes_, k, clmIndexName).trimmed() == name) {
        Refuse(tsIndexes_, grdIndexes_, r, clmIndexName,
               "Duplicate index name \"" + name + "\" at row " + QString::number(k + 1) + " and row " + row);
        return false;
      }
  }
  return true;
}

void TCreateTableDlg::OKBtnClick() {
  // In read-only mode OK only closes the dialog, with created_ unchanged.
  if (readOnly_) {
    accept();
    return;
  }
  created_ = false;
  // With no creator, or a failed check, the dialog stays open and created_ stays false.
  if (!creator_ || !Validate()) return;
  TTableInfo info;
  ReadTableInfo(info);
  creator_->SetTableInfo(&info);
  bool created = false;
  try {
    TWaitCursor wait;
    TTableCreator* creator = creator_;
    // The lambda captures the creator pointer and created by reference; created is read as soon as
    // RunInBackground returns.
    RunInBackground([creator, &created] { created = creator->CreateTable(); });
  } catch (const std::exception& error) {
    creator_->SetTableInfo(nullptr);
    // The dialog stays open with what the user typed.
    ReportError(error.what());
    return;
  }
  creator_->SetTableInfo(nullptr);
  // A CreateTable that returns false leaves the dialog open with no message.
  if (!created) return;
  // On success the creator's SQL text is shown, the report is closed, and only then is created_
  // set and the dialog accepted.
  messageForm_->SetMessage("Table created.", Q(creator_->SqlText()));
  messageForm_->exec();
  created_ = true;
  accept();
}

void TCreateTableDlg::CancelBtnClick() {
  // created_ is reset so a cancelled dialog never reports an earlier creation.
  created_ = false;
  reject();
}

// ------------------------------------------------------- TCreateTableCommand

TCreateTableCommand::TCreateTableCommand(QWidget* parent) : dialog_(std::make_unique<TCreateTableDlg>(parent)) {}
TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetHelper(TTableCreateHelper* helper) {
  helper_ = helper;
  // The helper's columns are copied in; a null helper leaves an empty list.
  suggested_ = helper ? helper->Columns : TSuggestedColumns();
}

// ---------------------------------------------------------- TNewTableCreator

TNewTableCreator::TNewTableCreator(TDBObjectFactory* factory, QWidget* parent) : factory_(factory), parent_(parent) {}
TNewTableCreator::~TNewTableCreator() = default;

// Returns false without a factory. The creator and helper are locals that outlive exec(), so the
// dialog's pointers to them stay valid while it runs. tableName_ is taken from the dialog even
// when it was cancelled.
bool TNewTableCreator::Run() {
  if (!factory_) return false;
  TCreateTableCommand command(parent_);
  TTableCreateHelper helper;
  command.SetDictionary(&factory_->Dictionary());
  command.SetHelper(&helper);
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(factory_->DBType());
  creator->SetExecutor(&factory_->SqlExecutor());
  command.SetTableCreator(creator.get());
  TCreateTableDlg& dialog = command.Dialog();
  dialog.SetTableCreator(creator.get());
  dialog.SetDictionary(command.Dictionary());
  dialog.SetTableName(QString());
  dialog.SetSuggestedColumns(&command.SuggestedColumns());
  dialog.LoadSuggestedColumns();
  dialog.exec();
  tableName_ = dialog.TableName();
  return dialog.Created();
}

}  // namespace qb
