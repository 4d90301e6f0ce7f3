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

class TUniQuery;

// Rows read from a query: the values of `Rows` x `Columns` cells, row by row.
// A value is NULL (an invalid QVariant), a whole number (qlonglong), a real
// (double), a text (QString) or bytes (QByteArray).
struct TResultPage {
  int Columns = 0;
  int Rows = 0;
  std::vector<QVariant> Values;
  // The query has no rows after these.
  bool AtEnd = false;
};

// Reads up to `maxRows` rows from the current row of an open query on, and
// moves the query past them. Runs on any one thread at a time.
void ReadPage(TUniQuery& query, int maxRows, TResultPage& page);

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
  bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex& parent = QModelIndex()) override;

private:
  QStringList titles_;
  QStringList declaredTypes_;
  std::vector<QVariant> values_;
  int rows_ = 0;
  bool atEnd_ = true;
  std::function<void()> fetchRequest_;
};

}  // namespace qb
