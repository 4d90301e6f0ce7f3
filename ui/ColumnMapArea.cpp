/*
 * Builds and runs the column map grid of a destination page, where each row pairs one source
 * column with a destination name, a date format, a NullIf text and, where the grid has it, a
 * numeric mark. TFieldMapView reads and writes the grid cells and the map check box, and validates
 * the included rows. TFileColumnMapView adds the "Not A Date" entry and the numeric column.
 * TFileColumnMapController fills the rows from the source options and guesses date formats and
 * numeric columns from the sample rows. On save it copies the included rows into the source
 * selection and destination fields, and on load it copies them back; each of these returns early
 * until a view and source options exist.
 */
#include "ui/ColumnMapArea.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

#include "format/DateFormatMatcher.h"
#include "format/DateFormatParser.h"
#include "platform/Utf8.h"
#include "session/SessionObjectFactory.h"
#include "source/TableStruct.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The "Date Format" cells are chosen from the view's list.
class TDateFormatDelegate : public QStyledItemDelegate {
public:
  TDateFormatDelegate(const TFieldMapView& view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

  // Each edit opens a fresh combo box filled from the view's current DateFormats, so a list set
  // later by SetDateFormats appears in the next edit without rebuilding the delegate.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->addItems(view_.DateFormats());
    box->setAccessibleName("Date Format");
    // The list shows whole format names even where the column is narrow.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The popup list gets the width of its widest entry plus a scroll bar and 8 pixels of margin,
    // so long names are not cut off when the list needs to scroll.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) +
                                 box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    return box;
  }
  // The editor is at least as wide as its longest entry; it may cover the
  // next cell while it is open, as a drop-down list does.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    QRect rect = option.rect;
    // For example, a 90-pixel cell with an editor whose size hint is 140 gets a 140-pixel editor
    // starting at the cell's left edge, while a 200-pixel cell keeps its own width.
    rect.setWidth(std::max(rect.width(), editor->sizeHint().width()));
    editor->setGeometry(rect);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // An exact, case-sensitive match selects the stored format; any other text, including an empty
    // cell, falls back to entry 0, which in a TFileColumnMapView is "Not A Date".
    const int found = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    box->setCurrentIndex(found >= 0 ? found : 0);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The chosen text is written back as is, so picking "Not A Date" stores that text, and
    // DateFormat returns it.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

private:
  const TFieldMapView& view_;
};

// Without editable the user cannot toggle the box, but the given state is still shown and code can
// still change it.
QTableWidgetItem* CheckItem(bool checked, bool editable) {
  auto* item = new QTableWidgetItem();
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsUserCheckable;
  item->setFlags(flags);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}
}  // namespace

// --------------------------------------------------------- TFieldMapUIPackage

void TFieldMapUIPackage::BindControls(TUIPage& page) {
  // Only the map check box is looked up with OptionalControl, and the view treats it as possibly
  // null everywhere.
  cbMapColumns = page.OptionalControl<QCheckBox>("cbMapColumns");
  grdFields = page.Control<QTableWidget>("grdFields");
  btnSelectAll = page.Control<QAbstractButton>("btnSelectAll");
  btnSelectNone = page.Control<QAbstractButton>("btnSelectNone");
}

// -------------------------------------------------------------- TFieldMapView

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package)
    : mapBox_(package.cbMapColumns),
      grid_(package.grdFields),
      selectAll_(package.btnSelectAll),
      selectNone_(package.btnSelectNone) {
  // The delegate's QObject parent is the grid, and the delegate keeps a reference to this view for
  // the format list.
  grid_->setItemDelegateForColumn(colDateFormat, new TDateFormatDelegate(*this, grid_));
  // Select All and Select None tick or clear every row's Include box and then report a change with
  // the pressed button as the sender.
  Connect(selectAll_, &QAbstractButton::clicked, [this] {
    CheckAll(true);
    DoChange(selectAll_);
  });
  Connect(selectNone_, &QAbstractButton::clicked, [this] {
    CheckAll(false);
    DoChange(selectNone_);
  });
  // Without a map box the grid stays as it is; with one, ShowMap runs now for the initial state
  // and again on every toggle.
  if (mapBox_) {
    Connect(mapBox_, &QCheckBox::toggled, [this] { ShowMap(); });
    ShowMap();
  }
  dateColumnWidth_ = grid_->columnWidth(colDateFormat);
}

void TFieldMapView::ShowMap() {
  // A missing map box counts as checked, so the grid and buttons are hidden only when a present
  // box is unchecked; MapOff is the same test negated.
  const bool visible = !mapBox_ || mapBox_->isChecked();
  grid_->setVisible(visible);
  selectAll_->setVisible(visible);
  selectNone_->setVisible(visible);
}

bool TFieldMapView::MapOff() const { return mapBox_ && !mapBox_->isChecked(); }

void TFieldMapView::SetMapColumns(bool on) {
  // setChecked emits toggled only when the state changes, so ShowMap is called directly to cover
  // an unchanged state and pages without a box.
  if (mapBox_) mapBox_->setChecked(on);
  ShowMap();
}

bool TFieldMapView::Validate() {
  // With the map off nothing is checked; otherwise only rows whose Include box is ticked take
  // part.
  if (MapOff()) return true;
  std::vector<int> included;
  for (int row = 0; row < RowCount(); ++row)
    if (Included(row)) included.push_back(row);
  if (included.empty()) return Refuse(grid_, "Please select table fields.");
  // FillDateFormats turns this check off, so after it runs two included rows with empty names are
  // caught by the duplicate test below.
  if (emptyNameCheck_)
    for (int row : included)
      if (DestName(row).empty()) return Refuse(grid_, "Please enter a name for field #" + QString::number(row + 1));
  // The first included row i that has a duplicate is reported together with its first later
  // duplicate j: rows 0, 2 and 5 included with names A, B, A report "Field #6 should not be the
  // same as field #1".
  for (int i : included) {
    for (int j : included) {
      if (i == j || DestName(i) != DestName(j)) continue;
      const QString message = "Field #" + QString::number(j + 1) + " should not be the same as field #" +
                              QString::number(i + 1) + "; please change it.";
      ShowPlainMessage(message);
      grid_->setFocus(Qt::OtherFocusReason);
      grid_->selectRow(j);
      // Scrolls to the Source cell of the duplicate row so the user sees which column it is.
      grid_->scrollToItem(grid_->item(j, colSource));
      return false;
    }
  }
  return true;
}

std::string TFieldMapView::Text(int row, int column) const {
  // Columns past the grid's column count read as empty, so pages without NullIf or IsNumeric
  // return "" for them, as does a cell with no item.
  const QTableWidgetItem* item = column < grid_->columnCount() ? grid_->item(row, column) : nullptr;
  return item ? item->text().toStdString() : std::string();
}

void TFieldMapView::SetText(int row, int column, const std::string& text) {
  // Writes to columns the grid lacks are dropped, and a cell with no item gets a new one.
  if (column >= grid_->columnCount()) return;
  if (QTableWidgetItem* item = grid_->item(row, column))
    item->setText(Q(text));
  else
    grid_->setItem(row, column, new QTableWidgetItem(Q(text)));
}

std::string TFieldMapView::DestName(int row) const { return Text(row, colDest); }

void TFieldMapView::SetDestName(int row, const std::string& name) { SetText(row, colDest, name); }

void TFieldMapView::SetDateFormats(const QStringList& formats) {
  dateFormats_ = formats;
  AfterDateFormatsSet();
  // The column is hidden at most once, because the isColumnHidden test stops a second empty list
  // from widening the others again. For example, a 101-pixel date column gives half = 51, which is
  // added to both Source and Dest.
  if (dateFormats_.isEmpty() && !grid_->isColumnHidden(colDateFormat)) {
    // The other two columns share the width of the hidden one.
    const int half = (grid_->columnWidth(colDateFormat) + 1) / 2;
    grid_->setColumnHidden(colDateFormat, true);
    grid_->setColumnWidth(colSource, grid_->columnWidth(colSource) + half);
    grid_->setColumnWidth(colDest, grid_->columnWidth(colDest) + half);
  }
}

// Setting the row count to zero deletes every row's items.
void TFieldMapView::ClearRows() { grid_->setRowCount(0); }

int TFieldMapView::AddRow(const std::string& sourceName) {
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  // Each new row starts included, with empty Dest, Date Format and NullIf items so that later
  // reads find an item rather than none; the numeric cell is made only by SetNumericMark.
  grid_->setItem(row, colInclude, CheckItem(true, true));
  auto* source = new QTableWidgetItem(Q(sourceName));
  // The source cell lacks ItemIsEditable, so the user can select it but not rename it.
  source->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  grid_->setItem(row, colSource, source);
  grid_->setItem(row, colDest, new QTableWidgetItem());
  if (colDateFormat < grid_->columnCount()) grid_->setItem(row, colDateFormat, new QTableWidgetItem());
  if (colNullIf < grid_->columnCount()) grid_->setItem(row, colNullIf, new QTableWidgetItem());
  return row;
}

int TFieldMapView::RowCount() const { return grid_->rowCount(); }

bool TFieldMapView::Included(int row) const {
  const QTableWidgetItem* item = grid_->item(row, colInclude);
  // A row whose Include cell has no item counts as not included.
  return item && item->checkState() == Qt::Checked;
}

void TFieldMapView::SetIncluded(int row, bool included) {
  if (QTableWidgetItem* item = grid_->item(row, colInclude)) item->setCheckState(included ? Qt::Checked : Qt::Unchecked);
}

void TFieldMapView::CheckAll(bool checked) {
  for (int row = 0; row < RowCount(); ++row) SetIncluded(row, checked);
}

std::string TFieldMapView::SourceName(int row) const { return Text(row, colSource); }

std::string TFieldMapView::DateFormat(int row) const { return Text(row, colDateFormat); }

void TFieldMapView::SetDateFormat(int row, const std::string& format) { SetText(row, colDateFormat, format); }

std::string TFieldMapView::NullIf(int row) const { return Text(row, colNullIf); }

void TFieldMapView::SetNullIf(int row, const std::string& text) { SetText(row, colNullIf, text); }

// --------------------------------------------------------- TFileColumnMapView

void TFileColumnMapView::AfterDateFormatsSet() {
  // Only a non-empty list gets the entry, which becomes entry 0, the delegate's fallback; an empty
  // list stays empty so that SetDateFormats still hides the column.
  if (!DateFormatList().isEmpty()) DateFormatList().prepend("Not A Date");
}

bool TFileColumnMapView::NumericMark(int row) const {
  // A grid with six or fewer columns has no numeric mark, so reads give false and writes below are
  // ignored.
  if (Grid()->columnCount() <= colNumeric) return false;
  const QTableWidgetItem* item = Grid()->item(row, colNumeric);
  return item && item->checkState() == Qt::Checked;
}

void TFileColumnMapView::SetNumericMark(int row, bool mark) {
  if (Grid()->columnCount() <= colNumeric) return;
  // On pages whose numeric column is read-only the header says so.
  const bool editable = !Grid()->horizontalHeaderItem(colNumeric) ||
                        Grid()->horizontalHeaderItem(colNumeric)->data(Qt::UserRole).toString() != "ReadOnly";
  Grid()->setItem(row, colNumeric, CheckItem(mark, editable));
}

// --------------------------------------------------- TFileColumnMapController

TFileColumnMapController::TFileColumnMapController()
    : parser_(CreateDateFormatParser()),
      matcher_(std::make_unique<TFileDateFormatMatcher>([this] { return parser_.get(); })) {}

TFileColumnMapController::~TFileColumnMapController() = default;

void TFileColumnMapController::SetOptions(TDataConvertModel& model) {
  // The model is kept only as its source options; later reads of columns and sample rows go
  // through source_.
  source_ = &ModelAs<TSourceOptions>(model);
  TFieldMapController::SetOptions(model);
}

void TFileColumnMapController::SetDestOptions(TDestOptions& destOptions) {
  dest_ = &destOptions;
  // Every column of a file may hold dates.
  dest_->SetDateColumnMatcher([](std::string_view) { return true; });
  // This does nothing until CreateView has made the view, which calls it again.
  FillDateFormats();
}

void TFileColumnMapController::Configure(const TSessionPartArgs& args) {
  TFieldMapController::Configure(args);
  // Without a factory the NullIf column is shown.
  showNullIf_ = !args.Factory || args.Factory->ShowNullIfColumn();
}

void TFileColumnMapController::CreateView() {
  auto view = std::make_unique<TFileColumnMapView>(PackageAs<TFieldMapUIPackage>(*Package()));
  // SetView receives ownership of the view; view_ is a non-owning pointer to it.
  view_ = view.get();
  if (!showNullIf_) view_->Grid()->setColumnHidden(TFieldMapView::colNullIf, true);
  SetView(std::move(view));
  FillDateFormats();
}

void TFileColumnMapController::FillDateFormats() {
  // With the matcher disabled, the date list and the empty-name check are left as they were.
  if (!view_ || !matcher_->Enabled()) return;
  QStringList formats;
  if (TDateFormatParser* parser = matcher_->Parser())
    for (const std::string& name : parser->FormatNames()) formats << Q(name);
  view_->SetDateFormats(formats);
  view_->SetEmptyNameCheck(false);
}

std::string TFileColumnMapController::DetectDateFormat(const std::string& columnName, int columnPosition) {
  // Any failed precondition gives an empty format, so the cell starts empty.
  if (!matcher_->Enabled() || !matcher_->IsDateColumn(columnName) || !matcher_->Parser() || !source_ ||
      columnPosition < 0)
    return {};
  std::string format = matcher_->DetectColumn(static_cast<std::size_t>(columnPosition), source_->SampleRows());
  // These two detected formats are dropped, so such columns start with an empty format like
  // non-date columns.
  if (format == "yyyymm" || format == "yymmdd") format.clear();
  return format;
}

bool TFileColumnMapController::DetectNumeric(int columnPosition) const {
  if (!source_ || columnPosition < 0) return false;
  const auto& rows = source_->SampleRows();
  // The first sample row decides whether the column exists at all; later rows too short for it are
  // skipped. For example, "", "1.5", "n/a", "3" give true, while "", "N/A" give false because no
  // value was seen.
  if (rows.empty() || rows.front().size() < static_cast<std::size_t>(columnPosition) + 1) return false;
  bool seen = false;
  for (const auto& row : rows) {
    if (row.size() <= static_cast<std::size_t>(columnPosition)) continue;
    const std::string& value = row[columnPosition];
    if (value.empty() || AsciiUpper(value) == "N/A") continue;
    if (!IsFloatText(value)) return false;
    seen = true;
  }
  return seen;
}

void TFileColumnMapController::RebuildRows() {
  if (!view_ || !source_) return;
  // Grid signals are blocked while rows are rebuilt, so the cells set here do not reach listeners
  // one by one.
  const QSignalBlocker blocker(view_->Grid());
  view_->ClearRows();
  const std::vector<std::string>& columns = source_->AllColumns();
  for (int p = 0; p < static_cast<int>(columns.size()); ++p) {
    const std::string& name = columns[p];
    const int row = view_->AddRow(name);
    // Names default to the 1-based position, so the third column becomes Column_3. When the source
    // matches by names, the source name is used with '.', ':' and '\\' turned into '_', so "a.b:c"
    // becomes "a_b_c".
    std::string dest = "Column_" + std::to_string(p + 1);
    if (source_->MatchByNames()) {
      dest = name;
      std::replace_if(dest.begin(), dest.end(), [](char ch) { return ch == '.' || ch == ':' || ch == '\\'; }, '_');
    }
    view_->SetDestName(row, dest);
    // Every row starts with NullIf "NULL".
    view_->SetNullIf(row, "NULL");
    view_->SetDateFormat(row, DetectDateFormat(name, p));
    view_->SetNumericMark(row, DetectNumeric(p));
  }
}

void TFileColumnMapController::SourceChanged() {
  RebuildRows();
  AfterRebuildRows();
}

void TFileColumnMapController::DestChanged() {
  FillDateFormats();
  if (!view_) return;
  // Refills the date list, then re-detects each row's format from the row's destination name,
  // using the row number as the column position. This overwrites formats already in the grid.
  for (int row = 0; row < view_->RowCount(); ++row) view_->SetDateFormat(row, DetectDateFormat(view_->DestName(row), row));
}

void TFileColumnMapController::SaveOwnOptions() {
  if (!view_ || !source_) return;
  // MapColumns is stored even when nothing else is; with the map off or no destination options,
  // the earlier selection and fields are left untouched.
  source_->MapColumns = !view_->MapOff();
  if (!source_->MapColumns || !dest_) return;
  // Both lists are rebuilt from scratch: each included row adds its row number and source name to
  // the selection and one field to the destination, so the nth field belongs to the nth included
  // row.
  source_->ClearSelection();
  dest_->ClearFields();
  for (int row = 0; row < view_->RowCount(); ++row) {
    if (!view_->Included(row)) continue;
    source_->AddSelectedColumn(row, view_->SourceName(row));
    TDestItemInfo info;
    info.Name = view_->DestName(row);
    info.DateFormat = view_->DateFormat(row);
    info.NullText = view_->NullIf(row);
    info.Mark = view_->NumericMark(row);
    dest_->AddMappedField(info);
  }
}

void TFileColumnMapController::LoadOwnOptions() {
  if (!view_ || !source_) return;
  // Pages without a map box always show the map, whatever MapColumns says.
  view_->SetMapColumns(source_->MapColumns || !view_->HasMapBox());
  if (view_->MapOff()) return;
  RebuildRows();
  AfterRebuildRows();
  // The selection by name, placed in the current table.
  std::vector<int> positions;
  // A selection saved by name is resolved again against the current columns, and names no longer
  // present are dropped. For example, names B and D over columns A, B, C, D give positions 1 and
  // 3.
  if (!source_->SelectedNames().empty()) {
    const std::vector<std::string> names = source_->SelectedNames();
    source_->ClearSelection();
    for (const std::string& name : names) {
      const int position = source_->IndexOfColumn(name);
      if (position < 0) continue;
      source_->AddSelectedColumn(position, name);
    }
  }
  positions = source_->SelectedPositions();
  const int entries = dest_ ? dest_->GetFieldCount() : 0;
  const QSignalBlocker blocker(view_->Grid());
  int kept = 0;
  for (int row = 0; row < view_->RowCount(); ++row) {
    const bool selected = std::find(positions.begin(), positions.end(), row) != positions.end();
    // With a non-empty selection, rows outside it are unticked and lose their destination name;
    // with no selection at all every row is included.
    if (!positions.empty() && !selected) {
      view_->SetIncluded(row, false);
      view_->SetDestName(row, "");
      continue;
    }
    view_->SetIncluded(row, true);
    // kept counts the included rows so far, so the kept-th included row normally takes field entry
    // kept, the order SaveOwnOptions wrote. When there are at least as many fields as rows, the
    // entry is instead the index in positions of the value kept, or -1 if it is absent.
    if (entries > 0) {
      int entry = kept;
      if (entries >= view_->RowCount()) {
        const auto found = std::find(positions.begin(), positions.end(), kept);
        entry = found == positions.end() ? -1 : static_cast<int>(found - positions.begin());
      }
      // An entry of -1 or one past the field count leaves the row with its rebuilt values.
      if (entry >= 0 && entry < entries) {
        view_->SetDestName(row, dest_->GetFieldName(entry));
        view_->SetDateFormat(row, dest_->GetFieldDateFormat(entry));
        view_->SetNullIf(row, dest_->GetFieldNullText(entry));
        view_->SetNumericMark(row, dest_->IsFieldMarked(entry));
      }
    }
    ++kept;
  }
}

}  // namespace qb
