/*
 * Builds the item map grid of the map page and the "View Data" window it opens. The controllers
 * create their views over the package's grdTables grid. The source column view puts one row per
 * item name into the grid: an include box in column 0 and the name in ColumnConfig.SourceItem. Its
 * controller copies names between the options and those boxes. TNToNItemMapController builds its
 * source, destination and fields sub-controllers from the factory in Configure, so Configure must
 * run before SetOptions, which dereferences them. The table variant adds a "..." button per row
 * that opens TViewDataForm, which reads a table through a TDataReader kFetchRows rows at a time.
 */
#include "ui/ItemMapArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Utf8.h"
#include "session/SessionObjectFactory.h"
#include "source/SourceDatabase.h"
#include "session/SourceSetOptions.h"
#include "source/DataReader.h"
#include "ui/WizardDlg.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

template <class T>
std::unique_ptr<T> As(std::unique_ptr<TDataConvertController> controller) {
  // Ownership moves into a TObject pointer so TRttiUtil::CastTo can hand it back as T.
  return TRttiUtil::CastTo<T>(std::unique_ptr<TObject>(std::move(controller)));
}
}  // namespace

// ---------------------------------------------------------- TItemMapUIPackage

void TItemMapUIPackage::BindControls(TUIPage& page) {
  grdTables = page.Control<QTableWidget>("grdTables");
  btnSelectAll = page.Control<QAbstractButton>("btnSelectAll");
  btnSelectNone = page.Control<QAbstractButton>("btnSelectNone");
}

// --------------------------------------------------- TItemMapSourceColumnView

TItemMapSourceColumnView::TItemMapSourceColumnView(TItemMapUIPackage& package)
    : package_(package), grid_(package.grdTables) {
  // The blocker keeps the grid from signalling once per changed box; rows without an item in
  // column 0 are skipped.
  auto checkAll = [this](bool checked) {
    const QSignalBlocker blocker(grid_);
    for (int row = 0; row < grid_->rowCount(); ++row)
      if (QTableWidgetItem* include = grid_->item(row, 0)) include->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  };
  // Each lambda copies checkAll, which holds this, so the buttons act on this view's grid.
  Connect(package.btnSelectAll, &QAbstractButton::clicked, [checkAll] { checkAll(true); });
  Connect(package.btnSelectNone, &QAbstractButton::clicked, [checkAll] { checkAll(false); });
}

bool TItemMapSourceColumnView::Validate() {
  // Included() rescans every row, so an empty grid is refused as well as one with every box
  // cleared.
  if (Included().empty()) return Refuse(grid_, "Please select items.");
  return true;
}

void TItemMapSourceColumnView::Fill(const std::vector<std::string>& names) {
  // Blocked so that rebuilding the rows emits no item change for each inserted cell.
  const QSignalBlocker blocker(grid_);
  // Dropping the old rows makes Fill replace the list rather than append to it.
  grid_->setRowCount(0);
  // ItemName reads names from this same column, so both must see the same ColumnConfig.
  const int column = package_.ColumnConfig.SourceItem;
  for (const std::string& name : names) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* include = new QTableWidgetItem();
    // Only column 0 is user-checkable, and every new row starts checked, so a fresh fill includes
    // every name.
    include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    grid_->setItem(row, 0, include);
    auto* item = new QTableWidgetItem(Q(name));
    // The name cell can be selected but not edited or checked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, column, item);
  }
}

// Names are matched exactly; names absent from the grid are ignored, and rows without an include
// item keep no state.
void TItemMapSourceColumnView::CheckChosen(const std::vector<std::string>& names) {
  const QSignalBlocker blocker(grid_);
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const std::string name = ItemName(row);
    // A linear search per row: rows times names comparisons.
    const bool chosen = std::find(names.begin(), names.end(), name) != names.end();
    if (QTableWidgetItem* include = grid_->item(row, 0)) include->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
  }
}

// Names come back in grid row order, whatever order the options held them in.
std::vector<std::string> TItemMapSourceColumnView::Included() const {
  std::vector<std::string> names;
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const QTableWidgetItem* include = grid_->item(row, 0);
    if (include && include->checkState() == Qt::Checked) names.push_back(ItemName(row));
  }
  return names;
}

int TItemMapSourceColumnView::RowCount() const { return grid_->rowCount(); }

// An empty string when the row has no item in the name column.
std::string TItemMapSourceColumnView::ItemName(int row) const {
  const QTableWidgetItem* item = grid_->item(row, package_.ColumnConfig.SourceItem);
  return item ? item->text().toStdString() : std::string();
}

// ---------------------------------------------- TTableItemMapSourceColumnView

TTableItemMapSourceColumnView::TTableItemMapSourceColumnView(TItemMapUIPackage& package)
    : TItemMapSourceColumnView(package) {
  // With the include column hidden, the boxes Fill checks stay checked, so Included returns every
  // row.
  Grid()->setColumnHidden(0, true);
  package.btnSelectAll->hide();
  package.btnSelectNone->hide();
}

std::string TTableItemMapSourceColumnView::DataSql(const std::string& table) {
  // The table name is quoted by the source database; ShowTable builds the same statement when the
  // schema is empty.
  return "select * from " + RequireSourceDatabase().QuoteName(table);
}

void TTableItemMapSourceColumnView::Fill(const std::vector<std::string>& names) {
  // The base fill runs first so that ItemName can read each row's name below.
  TItemMapSourceColumnView::Fill(names);
  // Each table's "..." shows its data.
  const int column = Package().ColumnConfig.SourceItem;
  for (int row = 0; row < Grid()->rowCount(); ++row) {
    const std::string name = ItemName(row);
    // The cell widget sits over the name column; the stretch before the button pushes it to the
    // right edge.
    auto* cell = new QWidget(Grid());
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->addStretch(1);
    auto* button = new QToolButton(cell);
    button->setObjectName("btnViewData");
    button->setText("...");
    button->setAccessibleName(Q("View data of " + name));
    button->setToolTip("View Data");
    layout->addWidget(button);
    // The name is captured by value, and the cell is the context, so the connection ends when the
    // cell is destroyed. The modal form reads the table with an empty schema, and its errors are
    // reported instead of leaving the slot.
    QObject::connect(button, &QToolButton::clicked, cell, [name] {
      try {
        TViewDataForm form(QApplication::activeWindow());
        form.ShowTable(std::string(), name);
        form.exec();
      } catch (const std::exception& error) {
        ReportWizardError(error.what());
      }
    });
    // The name item set by the base Fill stays under the widget, so ItemName still finds it.
    Grid()->setCellWidget(row, column, cell);
  }
}

// --------------------------------------------- TItemMapSourceColumnController

void TItemMapSourceColumnController::SetOptions(TDataConvertModel& model) {
  // Cached as the source column options so that Load and Save need no cast.
  options_ = &ModelAs<TItemMapSourceColumnOptions>(model);
  TDataConvertController::SetOptions(model);
}

std::unique_ptr<TItemMapSourceColumnView> TItemMapSourceColumnController::NewView(TItemMapUIPackage& package) {
  return std::make_unique<TItemMapSourceColumnView>(package);
}

void TItemMapSourceColumnController::CreateView() {
  // The view is owned by SetView; view_ only keeps a pointer to it.
  auto view = NewView(PackageAs<TItemMapUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TItemMapSourceColumnController::LoadOwnOptions() {
  // Nothing is loaded until there is a view, options and a list of map items.
  if (!view_ || !options_ || !options_->MapItems()) return;
  std::vector<std::string> names;
  for (const TItemMapItem& item : *options_->MapItems()) names.push_back(item.SourceItemName);
  // The first load fills the grid from the saved items; later loads only recheck existing rows.
  // With rows A, B and C and saved items A and C, B is unchecked and any saved name missing from
  // the grid is dropped.
  if (view_->RowCount() == 0)
    view_->Fill(names);
  else
    view_->CheckChosen(names);
}

void TItemMapSourceColumnController::SaveOwnOptions() {
  // The options get exactly the names whose box is checked.
  if (view_ && options_) options_->SetItems(view_->Included());
}

std::unique_ptr<TItemMapSourceColumnView> TTableItemMapSourceColumnController::NewView(TItemMapUIPackage& package) {
  return std::make_unique<TTableItemMapSourceColumnView>(package);
}

// ------------------------------------------------- TFileItemMapDestColumnView

TFileItemMapDestColumnView::TFileItemMapDestColumnView(TItemMapUIPackage& package, bool hideDestColumn,
                                                       bool hideFieldsColumn) {
  QTableWidget* grid = package.grdTables;
  const TItemMapColumnConfig columns;
  // An already hidden column is left alone, so its width is not shared twice. Half is rounded up:
  // a width of 101 gives 51 to each neighbour, 102 in all.
  auto hideAndShare = [grid](int hidden, int left, int right) {
    if (grid->isColumnHidden(hidden)) return;
    const int half = (grid->columnWidth(hidden) + 1) / 2;
    grid->setColumnHidden(hidden, true);
    grid->setColumnWidth(left, grid->columnWidth(left) + half);
    grid->setColumnWidth(right, grid->columnWidth(right) + half);
  };
  // Hiding the destination first widens the fields column, which then passes that extra share on
  // to the source and result columns when it is hidden too.
  if (hideDestColumn) hideAndShare(columns.DestItem, columns.SourceItem, columns.Fields);
  if (hideFieldsColumn) hideAndShare(columns.Fields, columns.SourceItem, columns.Result);
}

void TFileItemMapDestColumnController::CreateView() {
  // The single switch drives both flags, so the two columns are hidden together or not at all.
  auto view = std::make_unique<TFileItemMapDestColumnView>(PackageAs<TItemMapUIPackage>(*Package()), switchesOn_,
                                                           switchesOn_);
  view_ = view.get();
  SetView(std::move(view));
}

// ----------------------------------------------------- TNToNItemMapController

void TNToNItemMapController::Configure(const TSessionPartArgs& args) {
  // Both the factory and the session kind are needed to pick the column controllers.
  if (!args.Factory || !args.ConvertTypeOptions)
    throw Exception("TNToNItemMapController needs the session object factory and the session kind");
  TConvertSessionObjectFactory& factory = *args.Factory;
  const TConvertTypeOptions& kind = *args.ConvertTypeOptions;
  // The source and destination controllers come from the factory for the source and destination
  // types; the returned references are kept, while the fields controller is not.
  source_ = &AddSubController(As<TItemMapSourceColumnController>(factory.NewItemMapSourceColumnController(kind.SourceType)));
  dest_ = &AddSubController(As<TFileItemMapDestColumnController>(factory.NewItemMapDestColumnController(kind.DestType)));
  AddSubController(factory.NewItemMapFieldsConfigColumnController());
}

void TNToNItemMapController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TNToNItemMapOptions>(model);
  // The source column gets its own sub-model; the destination gets the whole model.
  source_->SetOptions(options_->SourceColumnOptions());
  dest_->SetOptions(model);
  TItemMapController::SetOptions(model);
}

void TNToNItemMapController::InitUIForSubControllers() {
  auto& package = PackageAs<TItemMapUIPackage>(*Package());
  for (const auto& sub : SubControllers()) sub->InitUI(package);
  package.ColumnConfig = dest_->DestView() ? dest_->DestView()->Columns() : TItemMapColumnConfig();
}

void TNToNItemMapController::SourceChanged() {
  if (!options_ || !source_->SourceView()) return;
  // Only an N-item source set supplies the chosen items; with any other kind of set the grid is
  // left as it is.
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(options_->SourceSet());
  if (!set) return;
  // Fill rebuilds the rows, so every chosen table starts checked again.
  source_->SourceView()->Fill(set->Choice().GetItems());
}

// -------------------------------------------------------------- TViewDataForm

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewDataForm");
  setWindowTitle("View Data");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // The record navigator.
  auto* navigator = new QWidget(this);
  navigator->setObjectName("dbnData");
  auto* buttons = new QHBoxLayout(navigator);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(2);
  // Each navigator button: its object name, its caption (used as tooltip and accessible name), its
  // icon and the move it runs.
  struct TMove {
    const char* name;
    const char* caption;
    QStyle::StandardPixmap icon;
    void (TViewDataForm::*move)();
  } moves[] = {{"btnFirst", "First record", QStyle::SP_MediaSkipBackward, &TViewDataForm::GoFirst},
               {"btnPrior", "Prior record", QStyle::SP_MediaSeekBackward, &TViewDataForm::GoPrior},
               {"btnNextRecord", "Next record", QStyle::SP_MediaSeekForward, &TViewDataForm::GoNext},
               {"btnLast", "Last record", QStyle::SP_MediaSkipForward, &TViewDataForm::GoLast}};
  for (const TMove& move : moves) {
    auto* button = new QToolButton(navigator);
    button->setObjectName(move.name);
    button->setIcon(style()->standardIcon(move.icon));
    button->setToolTip(move.caption);
    button->setAccessibleName(move.caption);
    auto handler = move.move;
    // The member pointer is copied into the slot, and errors while reading are reported instead of
    // leaving the slot.
    connect(button, &QToolButton::clicked, this, [this, handler] {
      try {
        (this->*handler)();
      } catch (const std::exception& error) {
        ReportWizardError(error.what());
      }
    });
    buttons->addWidget(button);
  }
  count_ = new QLabel(this);
  count_->setObjectName("txtCount");
  top->addWidget(navigator);
  top->addSpacing(12);
  top->addWidget(count_, 1);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("grdData");
  // The grid only displays rows: no cell can be edited, and clicks select whole rows.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setAccessibleName("Data");
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Scrolled to the end of what was read: the next rows.
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Fetches only while a reader is open and the bar is at its bottom. On an error the reader is
    // closed, so later scrolls do not retry.
    if (reader_ && value >= grid_->verticalScrollBar()->maximum()) {
      try {
        FetchMore();
      } catch (const std::exception& error) {
        CloseReader();
        ReportWizardError(error.what());
      }
    }
  });
  resize(640, 440);
}

TViewDataForm::~TViewDataForm() { CloseReader(); }

// Safe to call repeatedly; the reader is released even if Close throws, so AtEnd becomes true.
void TViewDataForm::CloseReader() {
  if (!reader_) return;
  try {
    reader_->Close();
  } catch (const std::exception&) {
    // Closing what is read only loses nothing.
  }
  reader_.reset();
}

void TViewDataForm::ShowTable(const std::string& schema, const std::string& table) {
  // Any previous table's reader is closed before the new one opens.
  CloseReader();
  TSourceDatabase& database = RequireSourceDatabase();
  TSourceStatement statement;
  statement.Kind = "Table";
  statement.Schema = schema;
  statement.Table = table;
  // An empty schema gives "select * from " plus the quoted table; otherwise schema and table are
  // each quoted and joined by a dot.
  statement.Sql = "select * from " + (schema.empty() ? std::string() : database.QuoteName(schema) + ".") +
                  database.QuoteName(table);
  std::unique_ptr<TDataReader> reader = database.NewReader(statement);
  // Errors from opening propagate to the caller; the "..." button reports them.
  reader->Open();
  std::int64_t count = -1;
  try {
    // A reader that cannot count gives -1, and the count label is left empty.
    count = reader->RecordCount();
  } catch (const std::exception&) {
    count = -1;
  }
  count_->setText(count >= 0 ? QString::number(count) + " Records" : QString());
  fields_ = reader->FieldCount();
  // clear removes the previous table's items and header labels before the new columns are set.
  grid_->clear();
  grid_->setRowCount(0);
  grid_->setColumnCount(fields_);
  QStringList titles;
  for (int i = 0; i < fields_; ++i) titles << Q(reader->FieldName(i));
  grid_->setHorizontalHeaderLabels(titles);
  if (!reader->IsCountUnknown() && count > 0) reader->GotoIndex(1);
  // The reader is stored before FetchMore, which reads nothing without it.
  reader_ = std::move(reader);
  FetchMore();
  // Columns are sized to the first batch of rows, then capped at 200 pixels.
  grid_->resizeColumnsToContents();
  for (int i = 0; i < fields_; ++i)
    if (grid_->columnWidth(i) > 200) grid_->setColumnWidth(i, 200);
  if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
}

bool TViewDataForm::FetchMore() {
  if (!reader_) return false;
  // Inserting rows moves the scroll bar; blocking it keeps this fetch from triggering another one.
  const QSignalBlocker blocker(grid_->verticalScrollBar());
  int read = 0;
  // A null value becomes an empty cell.
  while (read < kFetchRows && reader_->HasNext()) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    for (int i = 0; i < fields_; ++i)
      grid_->setItem(row, i, new QTableWidgetItem(reader_->IsNull(i) ? QString() : Q(std::string(reader_->Value(i)))));
    reader_->Next();
    ++read;
  }
  // Everything read: the query is closed.
  if (read < kFetchRows || !reader_->HasNext()) CloseReader();
  return read > 0;
}

void TViewDataForm::GoTo(int row) {
  if (row < 0 || row >= grid_->rowCount()) return;
  // Keeps the current column, or column 0 when none is current; rows out of range are ignored.
  grid_->setCurrentCell(row, std::max(0, grid_->currentColumn()));
  grid_->scrollToItem(grid_->item(row, 0));
}

void TViewDataForm::GoFirst() { GoTo(0); }

// On the first row this asks for row -1, which GoTo ignores.
void TViewDataForm::GoPrior() { GoTo(grid_->currentRow() - 1); }

void TViewDataForm::GoNext() {
  const int next = grid_->currentRow() + 1;
  // Past the last row read, the next batch is fetched first; if none comes, GoTo ignores the row.
  if (next >= grid_->rowCount()) FetchMore();
  GoTo(next);
}

void TViewDataForm::GoLast() {
  // The QPointer notices if the dialog is deleted while events are processed during the loop.
  const QPointer<TViewDataForm> alive(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The loop stops once FetchMore returns false, that is, when the reader is gone or nothing was
    // read.
    while (FetchMore()) {
      QCoreApplication::processEvents();
      if (!alive) break;
    }
  } catch (...) {
    // The wait cursor is restored before the error goes on to the navigator's handler.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  if (alive) GoTo(grid_->rowCount() - 1);
}

}  // namespace qb
