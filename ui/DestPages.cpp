/*
 * Builds the destination pages of the conversion wizards in code, row by row. TDestPageBase lays
 * out a two-column grid with labels on the left and fields on the right. At the top it places
 * either a file-name edit or, on set pages, a folder edit, followed by the encoding list; each
 * page then adds its format rows, and the column map comes last and takes the spare height. Rows
 * appear in the order the constructors add them, because row_ only grows. Every control receives
 * an object name, and code that looks controls up by name depends on those names: HideEncoding and
 * PresetTxtControls here, and for example the file-area binding of "edtDataFile" and
 * "cbbEncoding". TItemMapDlg lays out its own table of the items to write.
 */
#include "ui/DestPages.h"

#include <QRegularExpression>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "ui/DestFileArea.h"
#include "ui/FileNameEdit.h"

namespace qb {

namespace {
QLabel* NewLabel(QWidget& parent, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, &parent);
  label->setObjectName(name);
  if (buddy) SetFieldLabel(*label, *buddy);
  return label;
}

// The button shows only "...", so its purpose is carried by its accessible name and tool tip.
QToolButton* NewCustomButton(QWidget& parent, const char* name, const QString& what) {
  auto* button = new QToolButton(&parent);
  button->setObjectName(name);
  button->setText("...");
  button->setAccessibleName(what);
  button->setToolTip(what);
  return button;
}
}  // namespace

// -------------------------------------------------------------- TDestPageBase

TDestPageBase::TDestPageBase(bool fileEdit, bool setPage) : setPage_(setPage) {
  QWidget& work = WorkArea();
  grid_ = new QGridLayout(&work);
  grid_->setContentsMargins(12, 12, 12, 12);
  grid_->setVerticalSpacing(6);
  // Only the field column stretches, so labels keep their own width and fields take the rest of
  // the row.
  grid_->setColumnStretch(1, 1);
  // File pages get "edtDataFile", and SetFileKind works only for them; set pages write one file
  // per table and get a folder edit instead.
  if (fileEdit) {
    fileEdit_ = new TFileNameEdit(&work);
    fileEdit_->setObjectName("edtDataFile");
    AddRow("lblDataFile", "&Filename:", fileEdit_);
  } else {
    auto* folder = new TFolderEdit(&work);
    folder->setObjectName("edtDataFolder");
    AddRow("lblDataFolder", "Data &Folder:", folder);
  }
  auto* encoding = new QComboBox(&work);
  encoding->setObjectName("cbbEncoding");
  FillEncodingList(*encoding);
  // The encoding of a Linux desktop; "ANSI" stays offered.
  ChooseEncoding(*encoding, "UTF-8");
  AddRow("lblEncoding", "&Encoding:", encoding);
}

// The field goes in column 1. When there is an extra control, the field and the extra share a
// horizontal line in which only the field stretches, so the extra keeps its natural size.
void TDestPageBase::AddRow(const char* labelName, const QString& caption, QWidget* field, QWidget* extra) {
  grid_->addWidget(NewLabel(WorkArea(), labelName, caption, field), row_, 0);
  if (extra) {
    auto* line = new QHBoxLayout;
    line->addWidget(field, 1);
    line->addWidget(extra);
    grid_->addLayout(line, row_, 1);
  } else {
    // A field of fixed width stays at the start of its row.
    const bool fixed = field->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
    grid_->addWidget(field, row_, 1, fixed ? Qt::AlignLeft : Qt::Alignment());
  }
  ++row_;
}

void TDestPageBase::AddWide(QWidget* control) {
  // Spans both columns, for controls that have no label of their own.
  grid_->addWidget(control, row_, 0, 1, 2);
  ++row_;
}

void TDestPageBase::AddTxtControls() {
  QWidget& work = WorkArea();
  auto* delimiter = new QComboBox(&work);
  delimiter->setObjectName("cbbDelimiter");
  // The lists are editable, so a delimiter or quote that is not listed can be typed. The presets
  // "|" and "'" stay for TXT; PresetTxtControls changes them for CSV and TSV.
  delimiter->setEditable(true);
  delimiter->addItems({",", "|", "#", "TAB", "WHITESPACE"});
  delimiter->setCurrentText("|");
  AddRow("lblDelimiter", "&Delimiter:", delimiter, NewCustomButton(work, "btnDelimiterCustom", "Custom Delimiter"));
  auto* quote = new QComboBox(&work);
  quote->setObjectName("cbbQuote");
  quote->setEditable(true);
  quote->addItems({"\"", "'", "None"});
  quote->setCurrentText("'");
  AddRow("lblQuote", "&Quoted By:", quote, NewCustomButton(work, "btnQuoteCustom", "Custom Quote"));
  auto* header = new QCheckBox("Field Name In File &Header", &work);
  header->setObjectName("chkHeader");
  header->setChecked(false);
  auto* replace = new QCheckBox("&Replace CRLF With Space", &work);
  replace->setObjectName("chkReplaceCRLF");
  replace->setChecked(true);
  auto* boxes = new QWidget(&work);
  auto* line = new QHBoxLayout(boxes);
  line->setContentsMargins(0, 0, 0, 0);
  // Both check boxes are moved into one container so that they share a single wide row; the
  // trailing stretch keeps them at the left.
  header->setParent(boxes);
  replace->setParent(boxes);
  line->addWidget(header);
  line->addWidget(replace);
  line->addStretch(1);
  AddWide(boxes);
}

void TDestPageBase::AddColumnMap(TNumericColumn numeric) {
  QWidget& work = WorkArea();
  // A set page always has the IsNumeric column: None becomes Editable there, while an explicit
  // ReadOnly is kept.
  if (setPage_ && numeric == TNumericColumn::None) numeric = TNumericColumn::Editable;
  const bool withNumeric = numeric != TNumericColumn::None;
  // IsNumeric, when present, is column index 5. ReadOnly implies withNumeric, so the header item
  // read below always exists.
  auto* grid = new QTableWidget(0, withNumeric ? 6 : 5, &work);
  grid->setObjectName("grdFields");
  QStringList titles{"Include", "Source Column", "Destination Column", "Date Format", "NullIf"};
  if (withNumeric) titles << "IsNumeric";
  grid->setHorizontalHeaderLabels(titles);
  // The column map reads this mark: its numeric boxes are for show only.
  if (numeric == TNumericColumn::ReadOnly) grid->horizontalHeaderItem(5)->setData(Qt::UserRole, "ReadOnly");
  grid->verticalHeader()->hide();
  // The names take the width the page has; the other columns what they need.
  QHeaderView* header = grid->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::Stretch);
  header->setMinimumSectionSize(40);
  // Where six columns share the page, a long title takes two lines.
  if (withNumeric) {
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) | Qt::Alignment(Qt::TextWordWrap));
    // Leaves room for two lines of header text plus 8 pixels, because the titles wrap.
    header->setMinimumHeight(2 * header->fontMetrics().lineSpacing() + 8);
  }
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  // Editing starts on a double click, on the platform's edit key, or as soon as any key is typed
  // into a cell.
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grid->setAccessibleName("Columns Map");
  auto* label = NewLabel(work, "lblColumnsMap", "Columns &Map", grid);
  auto* all = new QPushButton("Select &All", &work);
  all->setObjectName("btnSelectAll");
  auto* none = new QPushButton("Select N&one", &work);
  none->setObjectName("btnSelectNone");
  auto* head = new QHBoxLayout;
  head->addWidget(label);
  if (setPage_) {
    auto* map = new QCheckBox("Map &Columns For Similar Files", &work);
    map->setObjectName("cbMapColumns");
    head->addSpacing(12);
    head->addWidget(map);
  }
  head->addStretch(1);
  for (QPushButton* button : {all, none}) {
    // Keeps the buttons from becoming the dialog's default button, which would capture Enter.
    button->setAutoDefault(false);
    head->addWidget(button);
  }
  // The heading line takes one row and the grid the next; only the grid's row stretches, so the
  // grid takes the page's spare height.
  grid_->addLayout(head, row_++, 0, 1, 2);
  grid_->addWidget(grid, row_, 0, 1, 2);
  grid_->setRowStretch(row_, 1);
  ++row_;
}

void TDestPageBase::HideEncoding() {
  // Finds the controls by object name anywhere below the page and does nothing for a control that
  // is missing.
  if (auto* encoding = findChild<QComboBox*>("cbbEncoding")) encoding->hide();
  if (auto* label = findChild<QLabel*>("lblEncoding")) label->hide();
}

namespace {
// The filter with its compressed forms after it: "CSV file (*.csv)|*.csv"
// also offers "*.csv.gz" and "*.csv.zst", written compressed.
QString WithCompressedForms(const QString& filter) {
  // For example, "CSV file (*.csv)|*.csv" becomes "CSV file (*.csv)|*.csv|CSV file, gzip or zstd
  // compressed|*.csv.gz;*.csv.zst". Only the first description and pattern pair gets compressed
  // forms, and a filter without "|" is returned unchanged.
  const QStringList parts = filter.split('|');
  if (parts.size() < 2) return filter;
  QStringList patterns;
  for (const QString& pattern : parts[1].split(';', Qt::SkipEmptyParts))
    patterns << pattern.trimmed() + ".gz" << pattern.trimmed() + ".zst";
  QString description = parts[0];
  // Drops the final parenthesised pattern list and the spaces around it, so the added description
  // reads "CSV file, ..." rather than repeating "(*.csv)".
  description.remove(QRegularExpression("\\s*\\([^()]*\\)\\s*$"));
  return filter + "|" + description + ", gzip or zstd compressed|" + patterns.join(';');
}
}  // namespace

void TDestPageBase::SetFileKind(const QString& extension, const QString& filter) {
  // On set pages there is no file edit, so the call changes nothing.
  if (!fileEdit_) return;
  fileEdit_->SetDefaultExt(extension);
  fileEdit_->SetFilter(WithCompressedForms(filter));
}

// ---------------------------------------------------------------- TSaveTxtDlg

TSaveTxtDlg::TSaveTxtDlg() : TDestPageBase(true, false) {
  setObjectName("SaveTxtDlg");
  // The page starts as TXT; Configure can switch it to CSV or TSV later.
  SetFileKind("txt", "Text file (*.txt)|*.txt");
  AddTxtControls();
  AddColumnMap();
}

void TSaveTxtDlg::Configure(const TSessionPartArgs& args) {
  // Any other word keeps the current file kind and, through PresetTxtControls, the current
  // presets.
  if (args.Word == "Txt") {
    SetFileKind("txt", "Text file (*.txt)|*.txt");
  } else if (args.Word == "Csv") {
    SetFileKind("csv", "CSV file (*.csv)|*.csv");
  } else if (args.Word == "Tsv") {
    SetFileKind("tsv", "TSV file (*.tsv)|*.tsv");
  }
  PresetTxtControls(args.Word);
}

// CSV and TSV start with their delimiter and the double quote that their
// readers expect; TXT keeps the page's own presets.
void TDestPageBase::PresetTxtControls(const std::string& word) {
  auto* delimiter = findChild<QComboBox*>("cbbDelimiter");
  auto* quote = findChild<QComboBox*>("cbbQuote");
  // Both lists are used without a check, so this needs a page that called AddTxtControls.
  if (word != "Csv" && word != "Tsv") return;
  delimiter->setCurrentText(word == "Csv" ? "," : "TAB");
  quote->setCurrentText("\"");
}

// ------------------------------------------------------------- TSaveTxtSetDlg

TSaveTxtSetDlg::TSaveTxtSetDlg() : TDestPageBase(false, true) {
  setObjectName("SaveTxtSetDlg");
  AddTxtControls();
  AddColumnMap();
}

// A set page has no file kind, so only the delimiter and quote follow the word.
void TSaveTxtSetDlg::Configure(const TSessionPartArgs& args) { PresetTxtControls(args.Word); }

// --------------------------------------------------------------- HTML pages

TSaveHtmlDlg::TSaveHtmlDlg() : TDestPageBase(true, false) {
  setObjectName("SaveHtmlDlg");
  SetFileKind("html", "Html file (*.html)|*.html");
  AddColumnMap();
}

TSaveFileSetDlg::TSaveFileSetDlg() : TDestPageBase(false, true) {
  setObjectName("SaveFileSetDlg");
  AddColumnMap();
}

// ------------------------------------------------------ other format pages

namespace {
QComboBox* NewList(QWidget& parent, const char* name, const QStringList& items, bool editable) {
  auto* box = new QComboBox(&parent);
  box->setObjectName(name);
  box->setEditable(editable);
  box->addItems(items);
  return box;
}

QLineEdit* NewEdit(QWidget& parent, const char* name) {
  auto* edit = new QLineEdit(&parent);
  edit->setObjectName(name);
  return edit;
}

QSpinBox* NewRecordsPerSheet(QWidget& parent) {
  auto* spin = new QSpinBox(&parent);
  spin->setObjectName("edtRecordsPerSheet");
  // Any count may be typed: the Excel areas correct what a sheet cannot
  // hold, with a message; 0 means as many as a sheet holds.
  spin->setRange(0, std::numeric_limits<int>::max());
  spin->setValue(65536);
  // As wide as its largest count, not as the page.
  spin->setSizePolicy(QSizePolicy::Fixed, spin->sizePolicy().verticalPolicy());
  return spin;
}

const QStringList kJsonFormats{"Array With Name", "Array Without Name", "MongoDB Export Format", "JSON Lines",
                               "One By One"};
const QStringList kDBTypes{"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"};
}  // namespace

TSaveExcelDlg::TSaveExcelDlg() : TDestPageBase(true, false) {
  setObjectName("SaveExcelDlg");
  // Both patterns get compressed forms, so the filter offers *.xls.gz, *.xls.zst, *.xlsx.gz and
  // *.xlsx.zst as well.
  SetFileKind("xls", "Excel files (*.xls,*.xlsx)|*.xls;*.xlsx");
  HideEncoding();
  QWidget& work = WorkArea();
  auto* newFile = new QCheckBox("Re&place Existing File", &work);
  newFile->setObjectName("chkNewFile");
  newFile->setEnabled(false);
  AddWide(newFile);
  auto* newSheet = new QPushButton("Ne&w Sheet", &work);
  newSheet->setObjectName("btnNewSheet");
  newSheet->setAutoDefault(false);
  // The sheet name can be typed or picked, with "New Sheet" next to it on the same row.
  AddRow("lblSheetName", "S&heet Name:", NewList(work, "cbbSheetName", {}, true), newSheet);
  AddRow("lblRecordsPerSheet", "&Records Per Sheet:", NewRecordsPerSheet(work));
  AddColumnMap();
}

TSaveXmlDlg::TSaveXmlDlg() : TDestPageBase(true, false) {
  setObjectName("SaveXmlDlg");
  SetFileKind("xml", "XML files (*.xml)|*.xml");
  QWidget& work = WorkArea();
  AddRow("lblRootName", "Roo&t Name:", NewEdit(work, "edtRootName"));
  AddRow("lblRecordName", "Re&cord Name:", NewEdit(work, "edtRecordName"));
  AddRow("lblFieldNodeType", "Node T&ype:", NewList(work, "cbbFieldNodeType", {"Child Element", "Attribute"}, false));
  AddColumnMap();
}

TSaveJsonDlg::TSaveJsonDlg() : TDestPageBase(true, false) {
  setObjectName("SaveJsonDlg");
  SetFileKind("json", "Json files (*.json)|*.json");
  QWidget& work = WorkArea();
  QLineEdit* arrayName = NewEdit(work, "edtArrayName");
  arrayName->setAccessibleName("Array Name");
  AddRow("lblJsonFormat", "&JSON Format:", NewList(work, "cbbJsonFormat", kJsonFormats, false), arrayName);
  AddColumnMap(TNumericColumn::Editable);
}

TSaveSqlDlg::TSaveSqlDlg() : TDestPageBase(true, false) {
  setObjectName("SaveSqlDlg");
  SetFileKind("sql", "SQL files (*.sql)|*.sql");
  QWidget& work = WorkArea();
  QComboBox* dbType = NewList(work, "cbbDBType", kDBTypes, true);
  // Clearing both the index and the edit text makes the editable list start blank rather than
  // showing "Access".
  dbType->setCurrentIndex(-1);
  dbType->setEditText(QString());
  AddRow("lblDBType", "DB T&ype:", dbType);
  AddRow("lblTable", "&Table Name:", NewEdit(work, "edtTable"));
  AddRow("lblMode", "&Convert Mode:", NewList(work, "cbbMode", {"Insert", "Update", "Upsert"}, false));
  QLineEdit* key = NewEdit(work, "edtUpdateKey");
  QComboBox* keyList = NewList(work, "cbbUpdateKey", {}, false);
  keyList->setAccessibleName("Update Key");
  // The key edit and the key list share one row; the list starts hidden, so the edit is the one
  // shown.
  AddRow("lblUpdateKey", "Update &Key:", key, keyList);
  keyList->hide();
  // The SQL page shows IsNumeric but marks it read-only.
  AddColumnMap(TNumericColumn::ReadOnly);
}

TSaveExcelSetDlg::TSaveExcelSetDlg() : TDestPageBase(false, true) {
  setObjectName("SaveExcelSetDlg");
  HideEncoding();
  QWidget& work = WorkArea();
  auto* fileType = new QGroupBox(&work);
  fileType->setObjectName("rgFileType");
  fileType->setAccessibleName("File Type");
  auto* radios = new QHBoxLayout(fileType);
  for (const char* item : {"Xls (Excel)", "Xlsx (Excel 2007)"}) {
    auto* radio = new QRadioButton(item, fileType);
    radios->addWidget(radio);
  }
  radios->addStretch(1);
  // Checks the first radio found, so the file type never starts unchosen.
  fileType->findChildren<QRadioButton*>().front()->setChecked(true);
  AddRow("lblFileType", "File &Type:", fileType);
  AddRow("lblRecordsPerSheet", "&Records Per Sheet:", NewRecordsPerSheet(work));
  AddColumnMap();
}

TSaveXmlSetDlg::TSaveXmlSetDlg() : TDestPageBase(false, true) {
  setObjectName("SaveXmlSetDlg");
  AddRow("lblFieldNodeType", "Node T&ype:",
         NewList(WorkArea(), "cbbFieldNodeType", {"Child Element", "Attribute"}, false));
  AddColumnMap();
}

TSaveJsonSetDlg::TSaveJsonSetDlg() : TDestPageBase(false, true) {
  setObjectName("SaveJsonSetDlg");
  QWidget& work = WorkArea();
  QLineEdit* arrayName = NewEdit(work, "edtArrayName");
  arrayName->setAccessibleName("Array Name");
  AddRow("lblJsonFormat", "&JSON Format:", NewList(work, "cbbJsonFormat", kJsonFormats, false), arrayName);
  // The set page builds the same row as the JSON file page but disables and hides the array name.
  arrayName->setEnabled(false);
  arrayName->hide();
  AddColumnMap();
}

TSaveSqlSetDlg::TSaveSqlSetDlg() : TDestPageBase(false, true) {
  setObjectName("SaveSqlSetDlg");
  // Unlike the SQL file page, this list cannot be typed into, and it also starts with no type
  // chosen.
  QComboBox* dbType = NewList(WorkArea(), "cbbDBType", kDBTypes, false);
  dbType->setCurrentIndex(-1);
  AddRow("lblDBType", "DB T&ype:", dbType);
  AddColumnMap();
}

// ----------------------------------------------------------------- TItemMapDlg

TItemMapDlg::TItemMapDlg() {
  setObjectName("ItemMapDlg");
  QWidget& work = WorkArea();
  auto* layout = new QVBoxLayout(&work);
  layout->setContentsMargins(12, 12, 12, 12);
  // Six columns: Result and Rows start hidden, and cells cannot be edited, with clicks selecting
  // whole rows. Fixed widths are set for the first four columns, and the last visible one
  // stretches to the edge.
  auto* grid = new QTableWidget(0, 6, &work);
  grid->setObjectName("grdTables");
  grid->setHorizontalHeaderLabels({"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"});
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(1, 200);
  grid->setColumnWidth(2, 120);
  grid->setColumnWidth(3, 60);
  grid->setColumnHidden(4, true);
  grid->setColumnHidden(5, true);
  grid->horizontalHeader()->setStretchLastSection(true);
  // Rows are the font height plus 8 pixels, slightly taller than the column map's 6.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  grid->setAccessibleName("Tables");
  layout->addWidget(grid, 1);
  auto* buttons = new QHBoxLayout;
  auto* all = new QPushButton("Select &All", &work);
  all->setObjectName("btnSelectAll");
  auto* none = new QPushButton("Select N&one", &work);
  none->setObjectName("btnSelectNone");
  for (QPushButton* button : {all, none}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

}  // namespace qb
