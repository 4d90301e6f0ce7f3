#pragma once
// The rows of a query result for the SQL window's grid, read from the open
// query page by page: opening shows the first page, and the view asks for the
// next page when it is scrolled to the end of what it has, so a result of
// millions of rows neither waits for nor holds rows nobody looked at.
//
// Rows are read on a worker thread (RunStoppable): ReadPage fills a page
// there, and AppendPage adds it to the model on the window's thread.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

namespace qb {

class TRowEditor;
class TUniQuery;
struct TStoredValue;

// Rows read from a query: the values of `Rows` x `Columns` cells, row by row.
// A value is NULL (an invalid QVariant), a whole number (qlonglong), a real
// (double), a text (QString) or bytes (QByteArray).
struct TResultPage {
  int Columns = 0;
  int Rows = 0;
  std::vector<QVariant> Values;
  // The query has no rows after these.
  bool AtEnd = false;
  // With a key column: the key (rowid) of every row, which is not among the
  // values.
  std::vector<qlonglong> Keys;
};

// Reads up to `maxRows` rows from the current row of an open query on, and
// moves the query past them. With `firstIsKey` the query's first column is
// the key of the row and goes to Keys. Runs on any one thread at a time.
void ReadPage(TUniQuery& query, int maxRows, TResultPage& page, bool firstIsKey = false);

// A value as the grid holds it.
QVariant GridValue(const TStoredValue& value);

// The display text of a value: a number as it reads back to the same value,
// a text as it is, bytes as hexadecimal digits (two per byte, the first 64
// bytes and "..." after them), NULL as empty text.
QString DisplayText(const QVariant& value);
// All hexadecimal digits of bytes.
QString HexText(const QByteArray& bytes);

class TSqlResultModel : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int kPageRows = 500;

  explicit TSqlResultModel(QObject* parent = nullptr);

  // A new result: the column titles and declared types, and its first page.
  void SetResult(QStringList titles, QStringList declaredTypes, TResultPage firstPage);
  // No result.
  void Clear();
  // Adds the next page read from the query.
  void AppendPage(TResultPage page);
  // No further rows will be read (the end was reached, reading was stopped
  // or failed, or the query was closed).
  void SetFinished() { atEnd_ = true; }
  bool Finished() const { return atEnd_; }

  // What decides which cells can be written back (not owned; nothing:
  // every cell is read-only). Set after SetResult.
  void SetRowEditor(const TRowEditor* editor);
  const TRowEditor* RowEditor() const { return editor_; }
  // Called with a changed cell (row, column, the typed text) for the owner
  // to write it; the cell keeps its value until SetStoredValue.
  void SetEditRequest(std::function<void(int, int, QString)> request) { editRequest_ = std::move(request); }
  // Why the cell cannot be written (empty when it can).
  QString EditReason(int row, int column) const;
  bool CellEditable(int row, int column) const { return EditReason(row, column).isEmpty(); }
  // Why the grid opens no editor on the cell: EditReason, or a text of
  // several lines, which a line editor would not keep (a paste still writes
  // such a cell).
  QString EditorReason(int row, int column) const;
  // The key (rowid) of a row; -1 without one (check CellEditable first).
  qlonglong RowKey(int row) const;
  // The value the table holds after a write, and the row's key now.
  void SetStoredValue(int row, int column, QVariant value, qlonglong key);

  // Called by fetchMore to have the next page read; the owner reads it
  // (later, on the window's thread) and gives it to AppendPage.
  void SetFetchRequest(std::function<void()> request) { fetchRequest_ = std::move(request); }

  // The value of a cell (rows counted from 0 among those read).
  const QVariant& Value(int row, int column) const;
  QString CellText(int row, int column) const { return DisplayText(Value(row, column)); }
  const QStringList& Titles() const { return titles_; }
  QString DeclaredType(int column) const { return declaredTypes_.value(column); }
  // True for a column declared as a long text (TEXT, CLOB, NTEXT, MEMO) and
  // for a cell holding bytes: shown in full in the text viewer.
  bool IsLongValue(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex& parent = QModelIndex()) override;

private:
  QStringList titles_;
  QStringList declaredTypes_;
  std::vector<QVariant> values_;
  std::vector<qlonglong> keys_;
  int rows_ = 0;
  const TRowEditor* editor_ = nullptr;
  std::function<void(int, int, QString)> editRequest_;
  bool atEnd_ = true;
  std::function<void()> fetchRequest_;
};

}  // namespace qb
