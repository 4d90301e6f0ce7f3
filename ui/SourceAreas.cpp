/*
 * The source areas of the export wizards, each built from a UI package, a view and a controller. A
 * package binds the page's named controls in BindControls; a controller's CreateView wraps them in
 * a view, and LoadOwnOptions and SaveOwnOptions move values between that view and its options
 * model. Composite controllers add sub-controllers, give each its part of the model in SetOptions,
 * start their UI in InitUIForSubControllers and chain OnChange callbacks upward, so a change in a
 * sub-area reaches the parent. Show-data and source-set parts are chosen by a word through the
 * session object factory, which the args must carry.
 */
#include "ui/SourceAreas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

#include "platform/Utf8.h"
#include "session/SessionObjectFactory.h"
#include "source/SourceDatabase.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A controller made by the factory, as the class the caller needs.
template <class T>
std::unique_ptr<T> As(std::unique_ptr<TDataConvertController> controller) {
  // The controller is upcast to TObject so that the RTTI helper can cast it to the type the caller
  // needs.
  return TRttiUtil::CastTo<T>(std::unique_ptr<TObject>(std::move(controller)));
}

TConvertSessionObjectFactory& FactoryOf(const TSessionPartArgs& args, const char* part) {
  // Each part passes its own name, so the exception tells which part came without a factory.
  if (!args.Factory) throw Exception(std::string(part) + " needs the session object factory");
  return *args.Factory;
}
}  // namespace

// ------------------------------------------------------------------ schema

void TSourceSchemaUIPackage::BindControls(TUIPage& page) {
  lblSourceSchema = page.Control<QLabel>("lblSourceSchema");
  cbbSourceSchema = page.Control<QComboBox>("cbbSourceSchema");
  chkShowViews = page.Control<QCheckBox>("chkShowViews");
}

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage& package)
    : label_(package.lblSourceSchema), schemaBox_(package.cbbSourceSchema), showViewsBox_(package.chkShowViews) {
  // The schema list and the current schema are read from the source database once, when the view
  // is built.
  TSourceDatabase& database = RequireSourceDatabase();
  {
    // Filling happens under the blocker, and the change connections are made only after this
    // block, so filling never reports a change.
    const QSignalBlocker blocker(schemaBox_);
    schemaBox_->clear();
    if (database.SupportsSchemas()) {
      for (const std::string& schema : database.GetSchemas()) schemaBox_->addItem(Q(schema));
      std::string current = database.CurrentSchema();
      // An empty current schema falls back to the database's default; findText matches without
      // regard to case here, and a name not found gives index -1, leaving no schema selected.
      if (current.empty()) current = database.DefaultSchema();
      schemaBox_->setCurrentIndex(schemaBox_->findText(Q(current), Qt::MatchFixedString));
    } else {
      // Show Views moves into the place of the schema box (the page lays
      // them out in one row).
      label_->hide();
      schemaBox_->hide();
    }
  }
  ConnectChange(schemaBox_, &QComboBox::currentTextChanged);
  RegisterEvent(schemaBox_, "OnChange");
  ConnectChange(showViewsBox_, &QCheckBox::toggled);
  RegisterEvent(showViewsBox_, "OnClick");
}

bool TSourceSchemaView::Validate() {
  // A box with no items (a database without schemas) always passes; otherwise an empty text is
  // refused.
  if (schemaBox_->count() > 0 && schemaBox_->currentText().isEmpty())
    return Refuse(schemaBox_, "Choose or enter a schema name.");
  return true;
}

void TSourceSchemaView::SelectSchema(const std::string& name) {
  // Unlike the constructor this match is case sensitive, so "Sales" does not select "sales".
  const int index = schemaBox_->findText(Q(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index >= 0) {
    schemaBox_->setCurrentIndex(index);
    return;
  }
  // A name not found keeps the current selection; the message appears only for a non-empty name
  // and when there are schemas to choose from.
  if (!name.empty() && schemaBox_->count() > 0)
    ShowPlainMessage("Source DB Schema: \"" + Q(name) + "\" does not exist.");
}

void TSourceSchemaView::SetShowViews(bool showViews) { showViewsBox_->setChecked(showViews); }

std::string TSourceSchemaView::Schema() const {
  // No items means no schemas, so an empty name, which SaveOwnOptions does not store.
  return schemaBox_->count() > 0 ? schemaBox_->currentText().toStdString() : std::string();
}

bool TSourceSchemaView::ShowViews() const { return showViewsBox_->isChecked(); }

void TSourceSchemaController::SetOptions(TDataConvertModel& model) {
  // The options are kept as their concrete type for loading and saving before the base class gets
  // the model.
  options_ = &ModelAs<TSourceSchemaOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceSchemaController::CreateView() {
  auto view = std::make_unique<TSourceSchemaView>(PackageAs<TSourceSchemaUIPackage>(*Package()));
  // view_ is a non-owning pointer; SetView takes ownership of the view.
  view_ = view.get();
  SetView(std::move(view));
}

void TSourceSchemaController::LoadOwnOptions() {
  // Without a view or without options, loading does nothing.
  if (!view_ || !options_) return;
  view_->SelectSchema(options_->Schema);
  view_->SetShowViews(options_->ShowViews);
}

void TSourceSchemaController::SaveOwnOptions() {
  if (!view_ || !options_) return;
  const std::string schema = view_->Schema();
  // A database without schemas keeps the schema the options started with.
  if (!schema.empty()) options_->Schema = schema;
  options_->ShowViews = view_->ShowViews();
}

// ------------------------------------------------------------ source areas

void TSourceUIPackage::Configure(const TSessionPartArgs& args) {
  // An empty SetType leaves the package's set type as it was.
  if (!args.SetType.empty()) setType_ = args.SetType;
}

void TTableSourceUIPackage::BindControls(TUIPage& page) {
  Schema.BindControls(page);
  Table.BindControls(page);
}

TTableSourceController::TTableSourceController() {
  schema_ = &AddSubController(std::make_unique<TSourceSchemaController>());
  table_ = &AddSubController(std::make_unique<TSourceTableController>());
  // A new schema or Show Views state lists the tables anew; it is no change
  // of the source by itself.
  schema_->OnChange = [this](TChangeSender) {
    TSourceTableView* tables = table_->TableView();
    if (!tables) return;
    // The table view is retargeted with its events off, so the switch itself raises nothing; a
    // change is reported through ViewChanged only when the selected table name differs afterwards.
    const std::string before = tables->TableName();
    tables->DisableEvents();
    tables->SetSchema(schema_->Options().Schema);
    tables->SetShowViews(schema_->Options().ShowViews);
    tables->EnableEvents();
    // The table options follow the schema too, so the table is stored together with the schema it
    // came from.
    table_->Options().Schema = schema_->Options().Schema;
    if (tables->TableName() != before) table_->ViewChanged(tables->TableBox());
  };
  // A chosen table is the item: its name, and its sample read.
  table_->OnChange = [this](TChangeSender sender) {
    if (!options_) return;
    options_->SetItemName(table_->Options().TableName);
    // An empty table name clears the item name but reports no change to the parent.
    if (table_->Options().TableName.empty()) return;
    NotifyChanged(sender);
  };
}

void TTableSourceController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TTableSourceOptions>(model);
  // Each sub-controller gets its own part of the same options model before the base class gets the
  // whole.
  schema_->SetOptions(options_->SchemaOptions());
  table_->SetOptions(options_->TableOptions());
  TSourceController::SetOptions(model);
}

void TTableSourceController::InitUIForSubControllers() {
  auto& package = PackageAs<TTableSourceUIPackage>(*Package());
  schema_->InitUI(package.Schema);
  table_->InitUI(package.Table);
  // The table list follows the schema the options start with.
  if (TSourceTableView* tables = table_->TableView()) {
    // The same events-off retargeting as on a schema change, here with the schema the options
    // start with.
    tables->DisableEvents();
    tables->SetSchema(options_->SchemaOptions().Schema);
    tables->SetShowViews(options_->SchemaOptions().ShowViews);
    tables->EnableEvents();
  }
}

void TTableSourceController::SelectItem(const std::string& itemName) {
  // The options take the item name even when the table view is not built yet.
  if (options_) options_->SetItemName(itemName);
  if (TSourceTableView* tables = table_->TableView()) tables->SelectTable(itemName);
}

// ------------------------------------------------------------------ query

void TSourceQueryUIPackage::BindControls(TUIPage& page) {
  edtSql = page.Control<QPlainTextEdit>("edtSql");
  // Both buttons are optional on a page; only Get Fields is connected as a change by the view.
  btnGetFields = page.OptionalControl<QAbstractButton>("btnGetFields");
  btnRun = page.OptionalControl<QAbstractButton>("btnRun");
}

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage& package) : editor_(package.edtSql) {
  ConnectChange(package.btnGetFields, &QAbstractButton::clicked);
}

bool TSourceQueryView::Validate() {
  // Text of blanks and line breaks only counts as empty.
  if (editor_->toPlainText().trimmed().isEmpty()) return Refuse(editor_, "Please enter a query.");
  return true;
}

std::string TSourceQueryView::Sql() const { return editor_->toPlainText().toStdString(); }

void TSourceQueryView::SetSql(const std::string& sql) { editor_->setPlainText(Q(sql)); }

void TSourceQueryController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TSourceQueryOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceQueryController::CreateView() {
  auto view = std::make_unique<TSourceQueryView>(PackageAs<TSourceQueryUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TSourceQueryController::LoadOwnOptions() {
  if (view_ && options_) view_->SetSql(options_->Sql);
}

void TSourceQueryController::SaveOwnOptions() {
  if (view_ && options_) options_->Sql = view_->Sql();
}

void TQuerySourceUIPackage::BindControls(TUIPage& page) { Query.BindControls(page); }

TQuerySourceController::TQuerySourceController() {
  query_ = &AddSubController(std::make_unique<TSourceQueryController>());
  // Show Data: the query's sample is read.
  query_->OnChange = [this](TChangeSender sender) { NotifyChanged(sender); };
}

void TQuerySourceController::CommitPendingQuery() {
  TSourceQueryView* view = query_->QueryView();
  // Nothing is committed without a view or options, or when the editor holds exactly the stored
  // SQL.
  if (!view || !queryOptions_ || view->Sql() == queryOptions_->Sql) return;
  // Blank text is not committed, so a stored query is never replaced by whitespace here.
  if (QString::fromStdString(view->Sql()).trimmed().isEmpty()) return;
  // The commit runs through ViewChanged as if the editor had reported a change, with no sender
  // widget.
  query_->ViewChanged(nullptr);
}

void TQuerySourceController::SetOptions(TDataConvertModel& model) {
  // The query sub-controller works on the query part of the query-source options.
  queryOptions_ = &ModelAs<TQuerySourceOptions>(model).QueryOptions();
  query_->SetOptions(*queryOptions_);
  TSourceController::SetOptions(model);
}

void TQuerySourceController::InitUIForSubControllers() {
  query_->InitUI(PackageAs<TQuerySourceUIPackage>(*Package()).Query);
}

// --------------------------------------------------------------- data grid

void TSourceDataGridMapper::Fill() {
  if (!grid_) return;
  const std::vector<std::string>& names = source_.AllColumns();
  const std::vector<std::vector<std::string>>& rows = source_.SampleRows();
  grid_->clear();
  // The column count follows the names; a sample row with more values is cut at the last named
  // column by the c < widths.size() test.
  grid_->setColumnCount(static_cast<int>(names.size()));
  grid_->setRowCount(static_cast<int>(rows.size()));
  QStringList titles;
  for (const std::string& name : names) titles << Q(name);
  grid_->setHorizontalHeaderLabels(titles);
  QStringList numbers;
  // Row headers count from 1.
  for (int i = 0; i < grid_->rowCount(); ++i) numbers << QString::number(i + 1);
  grid_->setVerticalHeaderLabels(numbers);
  // A column is as wide as its title or its widest value, up to 200 pixels.
  const QFontMetrics metrics(grid_->font());
  const QFontMetrics titleMetrics(grid_->horizontalHeader()->font());
  constexpr int kMaxWidth = 200;
  std::vector<int> widths;
  // Each width starts at the text plus 16 pixels: a 40-pixel title gives 56, a 300-pixel value
  // raises it to 316, and the cap below brings that to 200.
  for (const QString& title : titles) widths.push_back(titleMetrics.horizontalAdvance(title) + 16);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size() && c < widths.size(); ++c) {
      const QString value = Q(rows[r][c]);
      auto* item = new QTableWidgetItem(value);
      // Sample cells are read-only.
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid_->setItem(static_cast<int>(r), static_cast<int>(c), item);
      const int width = metrics.horizontalAdvance(value) + 16;
      if (width > widths[c]) widths[c] = width;
    }
  }
  // The style's own margins of titles and cells count too, so that a short
  // title ("id") is not cut.
  for (std::size_t c = 0; c < widths.size(); ++c) {
    grid_->resizeColumnToContents(static_cast<int>(c));
    // The final width is the larger of the computed width and Qt's own fit, capped at kMaxWidth;
    // if Qt fits "id" at 60 and the text gives 30, 60 is used.
    grid_->setColumnWidth(static_cast<int>(c), std::min(std::max(widths[c], grid_->columnWidth(static_cast<int>(c))), kMaxWidth));
  }
}

void TShowDataSourceUIPackage::Configure(const TSessionPartArgs& args) {
  TSourceUIPackage::Configure(args);
  // The base takes the set type first; the origin package is then chosen by args.Word through the
  // factory.
  origin_ = FactoryOf(args, "TShowDataSourceUIPackage").NewSourceUIPackage(args.Word);
}

void TShowDataSourceUIPackage::BindControls(TUIPage& page) {
  // Configure has to run before BindControls.
  if (!origin_) throw Exception("TShowDataSourceUIPackage has no origin package before it is configured");
  origin_->BindControls(page);
  // The grid is optional and may stay null.
  grdData = page.OptionalControl<QTableWidget>("grdData");
}

void TShowDataSourceController::Configure(const TSessionPartArgs& args) {
  origin_ = &AddSubController(As<TSourceController>(FactoryOf(args, "TShowDataSourceController").NewSourceController(args.Word)));
  // Every change of the origin refreshes the sample grid before it is passed up with the same
  // sender.
  origin_->OnChange = [this](TChangeSender sender) {
    FillGrid();
    if (OnChange) OnChange(sender);
  };
}

void TShowDataSourceController::SetOptions(TDataConvertModel& model) {
  source_ = &ModelAs<TSourceOptions>(model);
  // The origin works on the same options model as this controller.
  if (origin_) origin_->SetOptions(model);
  TSourceController::SetOptions(model);
}

void TShowDataSourceController::CreateView() {
  auto& package = PackageAs<TShowDataSourceUIPackage>(*Package());
  // This controller builds no view of its own; the mapper exists only when SetOptions has supplied
  // the source options, otherwise FillGrid does nothing.
  if (source_) mapper_ = std::make_unique<TSourceDataGridMapper>(package.grdData, *source_);
}

void TShowDataSourceController::InitUIForSubControllers() {
  if (origin_) origin_->InitUI(PackageAs<TShowDataSourceUIPackage>(*Package()).Origin());
}

void TShowDataSourceController::LoadOwnOptions() { FillGrid(); }

void TShowDataSourceController::SelectItem(const std::string& itemName) {
  if (origin_) origin_->SelectItem(itemName);
}

void TShowDataSourceController::FillGrid() {
  if (mapper_) mapper_->Fill();
}

// ------------------------------------------------------------- items area

void TSourceItemsUIPackage::BindControls(TUIPage& page) {
  // grdTableList is tried first, then grdCollectionList; the last lookup uses Control rather than
  // OptionalControl.
  grdItems = page.OptionalControl<QTableWidget>("grdTableList");
  if (!grdItems) grdItems = page.OptionalControl<QTableWidget>("grdCollectionList");
  if (!grdItems) grdItems = page.Control<QTableWidget>("grdTableList");
  btnSelectAll = page.Control<QAbstractButton>("btnSelectAll");
  btnSelectNone = page.Control<QAbstractButton>("btnSelectNone");
}

TSourceItemsView::TSourceItemsView(TSourceItemsUIPackage& package) : grid_(package.grdItems) {
  // Select All and Select None set every check box with signals blocked, then report one change
  // with the button as sender.
  Connect(package.btnSelectAll, &QAbstractButton::clicked, [this, &package] {
    CheckAll(true);
    DoChange(package.btnSelectAll);
  });
  Connect(package.btnSelectNone, &QAbstractButton::clicked, [this, &package] {
    CheckAll(false);
    DoChange(package.btnSelectNone);
  });
  Connect(grid_, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    // Only edits in the check column (0) count as a change; the name column does not.
    if (item && item->column() == 0) DoChange(grid_);
  });
  RegisterEvent(grid_, "OnChange");
}

bool TSourceItemsView::Validate() {
  if (Checked().empty()) return Refuse(grid_, "Please select items.");
  return true;
}

void TSourceItemsView::Fill(const std::vector<std::string>& names) {
  const QSignalBlocker blocker(grid_);
  // Setting the row count to 0 first removes the old items; every new row starts checked, with a
  // read-only name in column 1.
  grid_->setRowCount(0);
  grid_->setRowCount(static_cast<int>(names.size()));
  for (int row = 0; row < static_cast<int>(names.size()); ++row) {
    auto* include = new QTableWidgetItem();
    include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    grid_->setItem(row, 0, include);
    auto* name = new QTableWidgetItem(Q(names[row]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, 1, name);
  }
}

void TSourceItemsView::CheckAll(bool checked) {
  const QSignalBlocker blocker(grid_);
  for (int row = 0; row < grid_->rowCount(); ++row)
    if (QTableWidgetItem* include = grid_->item(row, 0)) include->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TSourceItemsView::CheckChosen(const std::vector<std::string>& chosen) {
  const QSignalBlocker blocker(grid_);
  for (int row = 0; row < grid_->rowCount(); ++row) {
    QTableWidgetItem* include = grid_->item(row, 0);
    QTableWidgetItem* name = grid_->item(row, 1);
    if (!include || !name) continue;
    const std::string text = name->text().toStdString();
    // A grid name that matches no name in `chosen` by SameText is unchecked.
    const bool isChosen =
        std::any_of(chosen.begin(), chosen.end(), [&](const std::string& item) { return SameText(item, text); });
    include->setCheckState(isChosen ? Qt::Checked : Qt::Unchecked);
  }
}

std::vector<std::string> TSourceItemsView::Checked() const {
  std::vector<std::string> names;
  for (int row = 0; row < grid_->rowCount(); ++row) {
    QTableWidgetItem* include = grid_->item(row, 0);
    QTableWidgetItem* name = grid_->item(row, 1);
    // Rows missing either item are skipped; the names come back in grid order.
    if (include && name && include->checkState() == Qt::Checked) names.push_back(name->text().toStdString());
  }
  return names;
}

void TSourceItemsController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TSourceItemsOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceItemsController::CreateView() {
  auto view = std::make_unique<TSourceItemsView>(PackageAs<TSourceItemsUIPackage>(*Package()));
  view_ = view.get();
  SetView(std::move(view));
}

void TSourceItemsController::LoadOwnOptions() {
  if (view_ && options_) view_->CheckChosen(options_->Items);
}

void TSourceItemsController::SaveOwnOptions() {
  if (view_ && options_) options_->Items = view_->Checked();
}

void TSchemaChoiceUIPackage::BindControls(TUIPage& page) {
  Schema.BindControls(page);
  Items.BindControls(page);
}

TSchemaChoiceController::TSchemaChoiceController() {
  schema_ = &AddSubController(std::make_unique<TSourceSchemaController>());
  items_ = &AddSubController(std::make_unique<TSourceItemsController>());
  schema_->OnChange = [this](TChangeSender) {
    if (!options_) return;
    // A new schema refreshes the name list and refills the grid, which checks every row again; it
    // is not passed up as a change.
    options_->SchemaOptions().RefreshNames();
    FillItems();
  };
  items_->OnChange = [this](TChangeSender sender) {
    // Changes of the item checks pass straight up with their sender.
    if (OnChange) OnChange(sender);
  };
}

void TSchemaChoiceController::SetOptions(TDataConvertModel& model) {
  options_ = &ModelAs<TSchemaChoiceOptions>(model);
  schema_->SetOptions(options_->SchemaOptions());
  items_->SetOptions(options_->ItemsOptions());
  TDataConvertController::SetOptions(model);
  // FillItems runs here and in InitUIForSubControllers; until the items view exists it does
  // nothing.
  FillItems();
}

void TSchemaChoiceController::InitUIForSubControllers() {
  auto& package = PackageAs<TSchemaChoiceUIPackage>(*Package());
  schema_->InitUI(package.Schema);
  items_->InitUI(package.Items);
  FillItems();
}

void TSchemaChoiceController::LoadOwnOptions() {
  if (!options_) return;
  // The names are refreshed before the grid is refilled.
  options_->SchemaOptions().RefreshNames();
  FillItems();
}

void TSchemaChoiceController::FillItems() {
  if (options_ && items_->ItemsView()) items_->ItemsView()->Fill(options_->SchemaOptions().Names());
}

// ---------------------------------------------------------------- source sets

void TNItemSourceSetUIPackage::Configure(const TSessionPartArgs& args) {
  // The choice package is picked by args.Word through the factory.
  choice_ = FactoryOf(args, "TNItemSourceSetUIPackage").NewSourceSetChoiceUIPackage(args.Word);
}

void TNItemSourceSetUIPackage::BindControls(TUIPage& page) {
  if (!choice_) throw Exception("TNItemSourceSetUIPackage has no choice package before it is configured");
  choice_->BindControls(page);
}

void T1ItemSourceSetController::Configure(const TSessionPartArgs& args) {
  TSourceSetController::Configure(args);
  source_ = &AddSubController(As<TSourceController>(FactoryOf(args, "T1ItemSourceSetController").NewSourceController(args.Word)));
  source_->OnChange = [this](TChangeSender sender) {
    if (OnChange) OnChange(sender);
  };
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel& model) {
  // The single source works on the set's current source options, not on the set model itself.
  if (source_) source_->SetOptions(ModelAs<TSourceSetOptions>(model).CurrentSourceOptions());
  TSourceSetController::SetOptions(model);
}

void T1ItemSourceSetController::InitUIForSubControllers() {
  // The single source binds against this controller's whole package rather than a part of it.
  if (source_) source_->InitUI(*Package());
}

void TNItemSourceSetController::Configure(const TSessionPartArgs& args) {
  TSourceSetController::Configure(args);
  choice_ = &AddSubController(FactoryOf(args, "TNItemSourceSetController").NewSourceSetChoiceController(args.Word));
  choice_->OnChange = [this](TChangeSender sender) {
    if (OnChange) OnChange(sender);
  };
}

void TNItemSourceSetController::SetOptions(TDataConvertModel& model) {
  if (choice_) choice_->SetOptions(ModelAs<TNItemSourceSetOptions>(model).Choice());
  TSourceSetController::SetOptions(model);
}

void TNItemSourceSetController::InitUIForSubControllers() {
  if (choice_) choice_->InitUI(PackageAs<TNItemSourceSetUIPackage>(*Package()).Choice());
}

void TNItemSourceSetController::CommitChoice() {
  // Before Configure has made the choice controller, nothing is committed.
  if (choice_) choice_->Commit();
}

}  // namespace qb
