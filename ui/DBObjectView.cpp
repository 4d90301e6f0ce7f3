/*
 * Draws the five tree icons and runs the database tree with its schema box and menu items. The
 * constructor wires the tree and box signals. SetFactory, at logon, fills the schemas, makes the
 * menu items once, rebuilds the three fixed nodes and refreshes. Refresh reads the tables and
 * views of the dictionary's current schema in one RunInBackground call and refills the two folder
 * nodes. Selection writes the selected table to the dictionary and enables Drop and View Structure
 * only for a table. Drop, View Structure and Create go through the factory's executor or a table
 * dialog, and Drop and Create then refresh.
 */
#include "ui/DBObjectView.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/TableCreator.h"
#include "db/UniSqlExecutor.h"
#include "ui/BackgroundWork.h"
#include "ui/CreateTableDlg.h"
#include "ui/Prompts.h"

namespace qb {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Kinds of tree nodes, kept in the node's data.
constexpr int kKindRole = Qt::UserRole + 1;

// Coordinates are fractions of the size s, so each size gets the same shape. At s = 16 the tab
// runs from x 1.28 to 6.4, and the outline is 1 pixel wide in a darker tone.
void DrawFolder(QPainter& p, qreal s, const QColor& fill) {
  QPainterPath path;
  path.moveTo(0.08 * s, 0.25 * s);
  path.lineTo(0.40 * s, 0.25 * s);
  path.lineTo(0.48 * s, 0.35 * s);
  path.lineTo(0.92 * s, 0.35 * s);
  path.lineTo(0.92 * s, 0.85 * s);
  path.lineTo(0.08 * s, 0.85 * s);
  path.closeSubpath();
  p.setPen(QPen(fill.darker(170), s / 16));
  p.setBrush(fill);
  p.drawPath(path);
}

// A white box of 80% by 70% of the size. Its top 28% is filled with the header colour, a line at
// 64% splits the body, and a centre line makes two columns.
void DrawGrid(QPainter& p, qreal s, const QColor& header) {
  const QRectF box(0.1 * s, 0.15 * s, 0.8 * s, 0.7 * s);
  p.setPen(QPen(QColor(60, 60, 60), s / 16));
  p.setBrush(Qt::white);
  p.drawRect(box);
  p.fillRect(QRectF(box.left(), box.top(), box.width(), box.height() * 0.28), header);
  p.drawLine(QPointF(box.left(), box.top() + box.height() * 0.28), QPointF(box.right(), box.top() + box.height() * 0.28));
  p.drawLine(QPointF(box.left(), box.top() + box.height() * 0.64), QPointF(box.right(), box.top() + box.height() * 0.64));
  p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
}

// Starts transparent, so an image position outside the five cases gives an empty icon.
QPixmap DrawImage(int image, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  switch (image) {
    case imgDatabase: {
      // A cylinder.
      const QColor fill(70, 120, 190);
      p.setPen(QPen(fill.darker(160), s / 16));
      p.setBrush(fill);
      p.drawRect(QRectF(0.18 * s, 0.22 * s, 0.64 * s, 0.58 * s));
      p.drawEllipse(QRectF(0.18 * s, 0.68 * s, 0.64 * s, 0.24 * s));
      // The borderless fill over the body hides its bottom edge and the upper arc of the bottom
      // ellipse. The sides and the lower arc remain as the outline.
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(0.19 * s, 0.22 * s, 0.62 * s, 0.58 * s));
      p.setPen(QPen(fill.darker(160), s / 16));
      p.setBrush(fill.lighter(140));
      p.drawEllipse(QRectF(0.18 * s, 0.1 * s, 0.64 * s, 0.24 * s));
      break;
    }
    case imgTables:
      DrawFolder(p, s, QColor(240, 200, 90));
      break;
    case imgViews:
      DrawFolder(p, s, QColor(150, 200, 120));
      break;
    case imgTable:
      DrawGrid(p, s, QColor(90, 140, 210));
      break;
    case imgView: {
      DrawGrid(p, s, QColor(90, 170, 90));
      // Spectacles over the grid.
      p.setPen(QPen(QColor(30, 30, 30), s / 12));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(0.2 * s, 0.52 * s, 0.26 * s, 0.26 * s));
      p.drawEllipse(QRectF(0.54 * s, 0.52 * s, 0.26 * s, 0.26 * s));
      p.drawLine(QPointF(0.46 * s, 0.62 * s), QPointF(0.54 * s, 0.62 * s));
      break;
    }
    default:
      break;
  }
  return pixmap;
}

}  // namespace

// Each icon holds pixmaps at 16, 24, 32 and 48 pixels, and QIcon picks among them for the size
// requested.
std::array<QIcon, 5> MakeDBObjectImages() {
  std::array<QIcon, 5> images;
  for (int image = 0; image < 5; ++image)
    for (int size : {16, 24, 32, 48}) images[image].addPixmap(DrawImage(image, size));
  return images;
}

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox,
                             std::array<QIcon, 5> images, QMenu* treeMenu, std::function<void()> viewData,
                             QWidget* owner)
    : QObject(tree),
      tree_(tree),
      schemaLabel_(schemaLabel),
      schemaBox_(schemaBox),
      images_(std::move(images)),
      treeMenu_(treeMenu),
      viewData_(std::move(viewData)),
      owner_(owner) {
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QPoint at = pos;
    // A right click on empty space, when an item is current, opens the menu at that item's centre
    // instead of at the click point.
    if (!tree_->itemAt(pos) && tree_->currentItem()) at = tree_->visualItemRect(tree_->currentItem()).center();
    treeMenu_->popup(tree_->viewport()->mapToGlobal(at));
  });
  // activated fires only on a user's choice, so the setCurrentIndex calls in FillSchemas never
  // reach SchemaChanged.
  connect(schemaBox_, &QComboBox::activated, this, &TDBObjectView::SchemaChanged);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::SelectionChanged);
  // A double click, or Enter, on a table or view shows its data; on the
  // database, "Tables" or "Views" it opens or closes the node, the same way
  // for the mouse and the keyboard.
  tree_->setExpandsOnDoubleClick(false);
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item && !IsTableNode(item) && !IsViewNode(item)) {
      item->setExpanded(!item->isExpanded());
      return;
    }
    RunGuarded(viewData_);
  });
}

// Gives null for any position outside the items made, which covers every position before the first
// logon.
QAction* TDBObjectView::MenuItem(int position) const {
  if (position < 0 || position >= static_cast<int>(menuItems_.size())) return nullptr;
  return menuItems_[position];
}

// Runs once. The five items go, in order, before the menu's existing first action, followed by a
// separator; with an empty menu both are appended. SelectionChanged relies on Drop at position 2
// and View Structure at 3.
void TDBObjectView::CreateMenuItems() {
  if (!menuItems_.empty()) return;
  struct TItem {
    const char* caption;
    const char* hint;
    const char* name;
    QKeySequence key;
    std::function<void()> run;
  } items[] = {
      {"Refresh", "Refresh Object Tree", "miRefresh", QKeySequence::Refresh, [this] { Refresh(); }},
      {"Create Table", "Create New Table", "miCreateTable", QKeySequence(), [this] { CreateTable(); }},
      {"Drop Table", "Drop Table", "miDropTable", QKeySequence(), [this] { DropTable(); }},
      {"View Table Structure", "View Table Structure", "miViewTableStruct", QKeySequence(), [this] { ViewTableStruct(); }},
      {"View Table Data", "View Table Data", "miViewTableData", QKeySequence(), [this] { viewData_(); }},
  };
  QAction* before = treeMenu_->actions().isEmpty() ? nullptr : treeMenu_->actions().first();
  for (TItem& item : items) {
    auto* action = new QAction(item.caption, treeMenu_);
    action->setObjectName(item.name);
    action->setToolTip(item.hint);
    action->setStatusTip(item.hint);
    // Only Refresh has a key. Adding it to the tree with this context makes the key work while the
    // tree or its children have focus.
    if (!item.key.isEmpty()) {
      action->setShortcut(item.key);
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      tree_->addAction(action);
    }
    // Copying the function keeps the connection from referring to the local array, which ends with
    // this method.
    std::function<void()> run = item.run;
    connect(action, &QAction::triggered, this, [run] { RunGuarded(run); });
    treeMenu_->insertAction(before, action);
    menuItems_.push_back(action);
  }
  treeMenu_->insertSeparator(before);
}

void TDBObjectView::EnableMenuItems(bool enabled) {
  for (QAction* item : menuItems_) item->setEnabled(enabled);
  // Enabling re-runs SelectionChanged, so Drop and View Structure turn off again when no table is
  // selected.
  if (enabled) SelectionChanged();
}

// The order matters: the dictionary must be set before FillSchemas, which writes CurrentSchema
// that Refresh reads, and RebuildRoot must make root_ before Refresh, which returns early without
// it.
void TDBObjectView::SetFactory(TDBObjectFactory* factory) {
  factory_ = factory;
  dictionary_ = factory ? &factory->Dictionary() : nullptr;
  FillSchemas();
  CreateMenuItems();
  RebuildRoot();
  Refresh();
  EnableMenuItems(true);
}

void TDBObjectView::FillSchemas() {
  const QSignalBlocker blocker(schemaBox_);
  schemaBox_->clear();
  // Label and box sit on one panel, shown only for a database with schemas.
  const std::vector<std::string> schemas = dictionary_ ? dictionary_->GetSchemas() : std::vector<std::string>();
  const bool withSchemas = !schemas.empty();
  schemaLabel_->setVisible(withSchemas);
  schemaBox_->setVisible(withSchemas);
  if (QWidget* panel = schemaLabel_->parentWidget(); panel && panel == schemaBox_->parentWidget())
    panel->setVisible(withSchemas);
  if (!withSchemas) return;
  for (const std::string& schema : schemas) schemaBox_->addItem(Q(schema));
  // Example: schemas a and b with default b. An empty current schema gives b, "a" gives a, and an
  // absent "x" gives b; the choice is then written back to the dictionary.
  const int defaultIndex = schemaBox_->findText(Q(dictionary_->GetDefaultSchema()));
  if (defaultIndex >= 0) schemaBox_->setCurrentIndex(defaultIndex);
  schemaBox_->setEnabled(true);
  const int currentIndex = schemaBox_->findText(Q(dictionary_->CurrentSchema));
  if (!dictionary_->CurrentSchema.empty() && currentIndex >= 0) schemaBox_->setCurrentIndex(currentIndex);
  dictionary_->CurrentSchema = schemaBox_->currentText().toStdString();
}

// clear() deletes the old nodes; the new folder nodes stay empty until Refresh fills them.
void TDBObjectView::RebuildRoot() {
  const QSignalBlocker blocker(tree_);
  tree_->clear();
  root_ = new QTreeWidgetItem(tree_);
  root_->setText(0, dictionary_ ? Q(dictionary_->DatabaseName()) : QString());
  root_->setToolTip(0, root_->text(0));
  root_->setIcon(0, images_[imgDatabase]);
  root_->setData(0, kKindRole, imgDatabase);
  tables_ = new QTreeWidgetItem(root_);
  tables_->setText(0, "Tables");
  tables_->setIcon(0, images_[imgTables]);
  tables_->setData(0, kKindRole, imgTables);
  views_ = new QTreeWidgetItem(root_);
  views_->setText(0, "Views");
  views_->setIcon(0, images_[imgViews]);
  views_->setData(0, kKindRole, imgViews);
}

void TDBObjectView::Refresh() {
  if (!dictionary_ || !root_) return;
  const std::string schema = CurrentSchema();
  std::vector<std::string> tables;
  std::vector<std::string> views;
  {
    TWaitCursor wait;
    if (busyHandler_) busyHandler_(true);
    // The destructor ends the busy state even when the read throws and the exception leaves
    // Refresh.
    struct TBusyEnd {
      const std::function<void(bool)>& handler;
      ~TBusyEnd() {
        if (handler) handler(false);
      }
    } busyEnd{busyHandler_};
    TDBDictionary* dictionary = dictionary_;
    RunInBackground([&] {
      tables = dictionary->GetTables(schema);
      views = dictionary->GetViews(schema);
    });
  }
  // Blocking signals stops the removal of children from firing a selection change per item;
  // SelectionChanged is called once at the end.
  const QSignalBlocker blocker(tree_);
  auto fill = [this](QTreeWidgetItem* parent, const std::vector<std::string>& names, int image) {
    qDeleteAll(parent->takeChildren());
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
      auto* item = new QTreeWidgetItem;
      item->setText(0, Q(name));
      item->setIcon(0, images_[image]);
      item->setData(0, kKindRole, image);
      children.append(item);
    }
    parent->addChildren(children);
  };
  fill(tables_, tables, imgTable);
  fill(views_, views, imgView);
  root_->setExpanded(true);
  // The tables are what the user came for.
  tables_->setExpanded(true);
  // Selecting the root means no table stays selected after a refresh, so Drop and View Structure
  // end up disabled.
  tree_->setCurrentItem(root_);
  tree_->scrollToTop();
  SelectionChanged();
}

// The node pointers are nulled because clear() deleted the nodes; Refresh and SchemaChanged then
// return early. The menu items are kept, but disabled.
void TDBObjectView::Clear() {
  {
    const QSignalBlocker blocker(schemaBox_);
    schemaBox_->clear();
  }
  {
    const QSignalBlocker blocker(tree_);
    tree_->clear();
  }
  root_ = tables_ = views_ = nullptr;
  factory_ = nullptr;
  dictionary_ = nullptr;
  for (QAction* item : menuItems_) item->setEnabled(false);
}

void TDBObjectView::SchemaChanged(int index) {
  if (!dictionary_ || index < 0) return;
  // The root node shows the chosen schema's name in place of the database name.
  if (root_) root_->setText(0, schemaBox_->itemText(index));
  dictionary_->CurrentSchema = schemaBox_->itemText(index).toStdString();
  RunGuarded([this] { Refresh(); });
}

bool TDBObjectView::IsTableNode(const QTreeWidgetItem* item) const {
  // The null test of tables_ matters after Clear, when a top-level item's null parent would equal
  // it; it also comes before parent()->parent() is read.
  return item && item->parent() == tables_ && tables_ && item->parent()->parent() == root_;
}

bool TDBObjectView::IsViewNode(const QTreeWidgetItem* item) const {
  return item && item->parent() == views_ && views_ && item->parent()->parent() == root_;
}

// The item test runs only once all five items exist. CurrentObject becomes the table name, or
// empty for a view or folder.
void TDBObjectView::SelectionChanged() {
  const std::string table = SelectedTable();
  if (menuItems_.size() == 5) {
    const bool enabled = dictionary_ != nullptr;
    menuItems_[2]->setEnabled(enabled && !table.empty());
    menuItems_[3]->setEnabled(enabled && !table.empty());
  }
  if (dictionary_) dictionary_->CurrentObject = table;
}

std::string TDBObjectView::SelectedTable() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return IsTableNode(item) ? item->text(0).toStdString() : std::string();
}

std::string TDBObjectView::SelectedObject() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return IsTableNode(item) || IsViewNode(item) ? item->text(0).toStdString() : std::string();
}

std::string TDBObjectView::CurrentSchema() const { return dictionary_ ? dictionary_->CurrentSchema : std::string(); }

// Errors from the executor leave the method before Refresh and reach the caller's RunGuarded
// wrapper.
void TDBObjectView::DropTable() {
  const std::string table = SelectedTable();
  if (table.empty()) {
    ShowMessage(owner_, "Please select a table.");
    return;
  }
  if (!ConfirmOkCancel(owner_, Q("Drop table " + table + "?"))) return;
  const std::string sql = dictionary_->DropTableSql(CurrentSchema(), table);
  TUniSqlExecutor& executor = factory_->SqlExecutor();
  {
    TWaitCursor wait;
    RunInBackground([&] { executor.Execute(sql); });
  }
  Refresh();
}

void TDBObjectView::ViewTableStruct() {
  const std::string table = SelectedTable();
  if (table.empty()) {
    ShowMessage(owner_, "Please select a table.");
    return;
  }
  // The creator is built per call for the factory's kind and lives only until this method returns.
  // The kept dialog is therefore detached from it after exec.
  std::unique_ptr<TTableInfo> info;
  {
    TWaitCursor wait;
    TDBDictionary* dictionary = dictionary_;
    const std::string schema = CurrentSchema();
    RunInBackground([&] { info = dictionary->GetTableInfo(schema, table); });
  }
  TCreateTableDlg& dialog = TableStructDialog();
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(factory_->DBType());
  dialog.SetTableCreator(creator.get());
  dialog.SetDictionary(dictionary_);
  dialog.LoadTableInfo(*info);
  dialog.pmiViewFormClick();
  dialog.exec();
  dialog.SetTableCreator(nullptr);
}

TCreateTableDlg& TDBObjectView::TableStructDialog() {
  // The QPointer turns null if the owner destroys the dialog, and then a new read-only dialog is
  // made.
  if (!structDialog_) {
    structDialog_ = new TCreateTableDlg(owner_);
    structDialog_->SetReadOnly(true);
  }
  return *structDialog_;
}

void TDBObjectView::CreateTable() {
  if (!factory_) return;
  TNewTableCreator creator(factory_, owner_);
  // The tree is refreshed only when a table was created.
  if (creator.Run()) Refresh();
}

}  // namespace qb
