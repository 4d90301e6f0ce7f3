#pragma once
// The database tree of the main window: the database, "Tables" and "Views"
// with the tables and views of the current schema, the schema box (for
// databases with schemas) and the tree's database-object menu items.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qb {

class TDBObjectFactory;
class TDBDictionary;
class TCreateTableDlg;

// Positions of the tree's icons.
enum TDBObjectImage { imgDatabase = 0, imgTables = 1, imgViews = 2, imgTable = 3, imgView = 4 };

// The five icons of the tree, drawn at the sizes the screen asks for.
std::array<QIcon, 5> MakeDBObjectImages();

class TDBObjectView : public QObject {
  Q_OBJECT
public:
  TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaBox, std::array<QIcon, 5> images,
                QMenu* treeMenu, std::function<void()> viewData, QWidget* owner);

  // Logon: keeps the factory and its dictionary, fills schema box and tree.
  void SetFactory(TDBObjectFactory* factory);
  // Logoff: empties schema box and tree, disables the menu items.
  void Clear();
  // Reads the tables and views of the current schema again.
  void Refresh();

  // The selected table (empty when none is selected).
  std::string SelectedTable() const;
  // The selected table or view (empty when neither).
  std::string SelectedObject() const;
  std::string CurrentSchema() const;

  // "Drop Table", "View Table Structure" and "Create Table" of the menu.
  void DropTable();
  void ViewTableStruct();
  void CreateTable();
  // The read-only table dialog of "View Table Structure", made on first use and
  // kept.
  TCreateTableDlg& TableStructDialog();

  // The five database-object items (absent before the first logon):
  // "Refresh", "Create Table", "Drop Table", "View Table Structure",
  // "View Table Data".
  QAction* MenuItem(int position) const;

  // Around long reads of the catalogue (busy indicator of the main window).
  void SetBusyHandler(std::function<void(bool)> handler) { busyHandler_ = std::move(handler); }

  QTreeWidgetItem* RootNode() const { return root_; }
  QTreeWidgetItem* TablesNode() const { return tables_; }
  QTreeWidgetItem* ViewsNode() const { return views_; }

private:
  void CreateMenuItems();
  void RebuildRoot();
  void FillSchemas();
  void SchemaChanged(int index);
  void SelectionChanged();
  void EnableMenuItems(bool enabled);
  bool IsTableNode(const QTreeWidgetItem* item) const;
  bool IsViewNode(const QTreeWidgetItem* item) const;

  QTreeWidget* tree_;
  QLabel* schemaLabel_;
  QComboBox* schemaBox_;
  std::array<QIcon, 5> images_;
  QMenu* treeMenu_;
  std::function<void()> viewData_;
  QWidget* owner_;
  std::function<void(bool)> busyHandler_;

  TDBObjectFactory* factory_ = nullptr;
  TDBDictionary* dictionary_ = nullptr;
  std::vector<QAction*> menuItems_;
  QTreeWidgetItem* root_ = nullptr;
  QTreeWidgetItem* tables_ = nullptr;
  QTreeWidgetItem* views_ = nullptr;
  QPointer<TCreateTableDlg> structDialog_;
};

}  // namespace qb
