#pragma once
// Table creation in the windows: the dialog that edits a table description
// in two grids (columns, indexes) and shows its statements, the window that
// reports a created table, and the new-table procedure of the database tree.
// The statements come from the kind's table creator (db/TableCreator.h).

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/NameList.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

namespace qb {

class TDBDictionary;
class TDBObjectFactory;
class TSqlExecutor;
class TTableCreator;
class TTableInfo;

// Reports a created table: the message and the statements that ran.
class TSqlMessageForm : public QDialog {
  Q_OBJECT
public:
  explicit TSqlMessageForm(QWidget* parent = nullptr);
  void SetMessage(const QString& message, const QString& sql);
  QString Message() const;
  QString Sql() const;

private:
  QLabel* txtMessage_;
  QPlainTextEdit* edtSql_;
  QPushButton* btnClose_;
};

// Suggested columns: name=type in order.
using TSuggestedColumns = std::vector<std::pair<std::string, std::string>>;

class TCreateTableDlg : public QDialog {
  Q_OBJECT
public:
  // Column positions of the grids.
  enum TColumnsColumn { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
  enum TIndexesColumn { clmIndexName, clmColumns, clmIndexType };

  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // Read-only: the insert and delete buttons are hidden, the grids and the
  // name cannot be edited, OK only closes.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return readOnly_; }
  // The creator (not owned): its column types, what its kind supports.
  void SetTableCreator(TTableCreator* creator);
  // The schema box, shown only for a database with schemas.
  void SetDictionary(TDBDictionary* dictionary);
  void SelectSchema(const QString& name);
  // Shows the cleaned name.
  void SetTableName(const QString& name);
  QString TableName() const;
  void SetSuggestedColumns(const TSuggestedColumns* columns) { suggested_ = columns; }
  // Empties both grids, then one row per suggested column.
  void LoadSuggestedColumns();
  // Shows a description: cleaned names (unique ignoring case), types,
  // defaults, the three boxes and the indexes.
  void LoadTableInfo(const TTableInfo& info);
  // The checks before creation; the first refusal shows its message,
  // selects the cell and gives false.
  bool Validate();
  // The description the grids hold.
  void ReadTableInfo(TTableInfo& info) const;

  // True after OK created the table.
  bool Created() const { return created_; }

  // Handlers, callable from tests.
  void OKBtnClick();
  void CancelBtnClick();
  void cbbFieldTypeModeChange();
  void pmiViewSQLClick();
  void pmiViewFormClick();
  void btnInsertColumnClick();
  void btnDeleteColumnClick();
  void btnInsertIndexClick();
  void btnDeleteIndexClick();

  QTableWidget* ColumnsGrid() const { return grdColumns_; }
  QTableWidget* IndexesGrid() const { return grdIndexes_; }
  bool SqlShown() const;
  QString SqlShownText() const;
  TSqlMessageForm* MessageForm() const { return messageForm_; }

private:
  void CreateControls();
  // "View SQL" with a refusal shown as a message.
  void ViewSqlGuarded();
  void InsertRow(QTableWidget* grid);
  void DeleteRow(QTableWidget* grid, const QString& message);
  void SetCheck(int row, int column, bool checked);
  bool Checked(int row, int column) const;
  QString Cell(const QTableWidget* grid, int row, int column) const;
  void SetCell(QTableWidget* grid, int row, int column, const QString& text);
  void InitColumnRow(int row);
  void InitIndexRow(int row);
  void Refuse(QWidget* tab, QTableWidget* grid, int row, int column, const QString& message);
  void ColumnsCellChanged(int row, int column);
  QString UniqueDisplayName(const QString& name, const QStringList& taken) const;

  bool readOnly_ = false;
  TTableCreator* creator_ = nullptr;
  bool created_ = false;
  // Display name=type of the loaded description, for "Auto Detect".
  THashedNameValueList rememberedTypes_;
  const TSuggestedColumns* suggested_ = nullptr;
  TSqlMessageForm* messageForm_ = nullptr;

  // Controls.
  QWidget* pnlDesign_ = nullptr;
  QLabel* lblSchema_ = nullptr;
  QComboBox* cbbSchema_ = nullptr;
  QLabel* lblTableName_ = nullptr;
  QLineEdit* edtTableName_ = nullptr;
  QLabel* lblFieldTypeMode_ = nullptr;
  QComboBox* cbbFieldTypeMode_ = nullptr;
  QTabWidget* pcTable_ = nullptr;
  QWidget* tsColumns_ = nullptr;
  QWidget* tsIndexes_ = nullptr;
  QTableWidget* grdColumns_ = nullptr;
  QTableWidget* grdIndexes_ = nullptr;
  QToolButton* btnInsertColumn_ = nullptr;
  QToolButton* btnDeleteColumn_ = nullptr;
  QToolButton* btnInsertIndex_ = nullptr;
  QToolButton* btnDeleteIndex_ = nullptr;
  QWidget* pnlSql_ = nullptr;
  QPlainTextEdit* synSql_ = nullptr;
  QPushButton* OKBtn_ = nullptr;
  QPushButton* CancelBtn_ = nullptr;
  QToolButton* btnChangeView_ = nullptr;
  QMenu* pmChangeView_ = nullptr;
  QAction* pmiViewSQL_ = nullptr;
  QAction* pmiViewForm_ = nullptr;
};

// Carries a suggested table name and suggested columns (none in this
// program).
struct TTableCreateHelper {
  std::string TableName;
  TSuggestedColumns Columns;
};

// A fresh, editable dialog with the dictionary, the creator and the helper
// it is shown with.
class TCreateTableCommand {
public:
  explicit TCreateTableCommand(QWidget* parent);
  ~TCreateTableCommand();
  void SetDictionary(TDBDictionary* dictionary) { dictionary_ = dictionary; }
  void SetHelper(TTableCreateHelper* helper);
  void SetTableCreator(TTableCreator* creator) { creator_ = creator; }
  TCreateTableDlg& Dialog() const { return *dialog_; }
  TDBDictionary* Dictionary() const { return dictionary_; }
  TTableCreator* TableCreator() const { return creator_; }
  const TSuggestedColumns& SuggestedColumns() const { return suggested_; }

private:
  std::unique_ptr<TCreateTableDlg> dialog_;
  TSuggestedColumns suggested_;
  TDBDictionary* dictionary_ = nullptr;
  TTableCreator* creator_ = nullptr;
  TTableCreateHelper* helper_ = nullptr;
};

// The database tree's "Create Table": a fresh dialog on a creator of the
// factory's kind that runs through the factory's SQL executor.
class TNewTableCreator {
public:
  TNewTableCreator(TDBObjectFactory* factory, QWidget* parent);
  ~TNewTableCreator();
  // Shows the dialog modally; true when a table was created.
  bool Run();
  // The table name typed in the dialog.
  const QString& TableName() const { return tableName_; }

private:
  TDBObjectFactory* factory_;
  QWidget* parent_;
  QString tableName_;
};

}  // namespace qb
