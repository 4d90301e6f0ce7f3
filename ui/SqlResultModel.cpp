/*
 * Holds one query result for the grid as a flat, row-major vector of values, with an optional key
 * per row. SetResult starts it with the first page, and AppendPage adds the pages that ReadPage
 * reads later. The view learns of more rows through canFetchMore and fetchMore, and fetchMore only
 * calls the owner's fetch callback. Edits are indirect: flags and setData ask the row editor
 * through EditReason, and setData hands the typed text to the edit callback, while the cell keeps
 * its old value until SetStoredValue replaces it.
 */
#include "ui/SqlResultModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QGuiApplication>
#include <algorithm>
#include <charconv>

#include "db/RowEditor.h"
#include "db/UniQuery.h"

namespace qb {

namespace {

// to_chars without a precision gives the shortest text that reads back to the same double, e.g.
// 0.1 gives "0.1", not "0.10000000000000001"; 64 characters are enough for any double.
QString NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// The number of bytes shown as hexadecimal before "..." is appended: 64 bytes give 128 digits.
constexpr qsizetype kHexShown = 64;

}  // namespace

void ReadPage(TUniQuery& query, int maxRows, TResultPage& page, bool firstIsKey) {
  const int first = firstIsKey ? 1 : 0;
  // With a key column that column is not counted: a query of 4 fields gives 3 columns; std::max
  // keeps a query with no fields at 0.
  page.Columns = std::max(0, query.FieldCount() - first);
  page.Rows = 0;
  page.Values.clear();
  page.Keys.clear();
  page.Values.reserve(static_cast<std::size_t>(maxRows) * static_cast<std::size_t>(page.Columns));
  // Stops after maxRows rows, or earlier at the end of the query; a query that is not active reads
  // no rows and the page is marked AtEnd.
  while (page.Rows < maxRows && query.Active() && !query.Eof()) {
    // A NULL key is stored as -1, the same value RowKey returns for a row that has no key.
    if (firstIsKey) page.Keys.push_back(query.IsNull(0) ? -1 : static_cast<qlonglong>(query.AsInt64(0)));
    for (int i = first; i < first + page.Columns; ++i) {
      switch (query.ValueType(i)) {
        case TValueType::vtNull:
          page.Values.emplace_back();
          break;
        case TValueType::vtInteger:
          page.Values.emplace_back(static_cast<qlonglong>(query.AsInt64(i)));
          break;
        case TValueType::vtFloat:
          page.Values.emplace_back(query.AsDouble(i));
          break;
        case TValueType::vtText: {
          const std::string_view text = query.AsText(i);
          page.Values.emplace_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
          break;
        }
        case TValueType::vtBlob: {
          const std::string_view bytes = query.AsBlob(i);
          page.Values.emplace_back(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
          break;
        }
      }
    }
    ++page.Rows;
    query.Next();
  }
  // AtEnd is also true when the page ended exactly at the last row, so no empty page has to be
  // read to learn of the end.
  page.AtEnd = !query.Active() || query.Eof();
}

QVariant GridValue(const TStoredValue& value) {
  switch (value.Type) {
    case TValueType::vtNull:
      return {};
    case TValueType::vtInteger:
      return static_cast<qlonglong>(value.Integer);
    case TValueType::vtFloat:
      return value.Real;
    case TValueType::vtText:
      return QString::fromUtf8(value.Bytes.data(), static_cast<qsizetype>(value.Bytes.size()));
    case TValueType::vtBlob:
      return QByteArray(value.Bytes.data(), static_cast<qsizetype>(value.Bytes.size()));
  }
  return {};
}

// toHex gives two lowercase digits per byte, which are upper-cased here: the bytes 0x0A 0xFF give
// "0AFF".
QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()).toUpper(); }

QString DisplayText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UnknownType:
      return QString();
    case QMetaType::LongLong:
      return QString::number(value.toLongLong());
    case QMetaType::Double:
      return NumberText(value.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      // A 70-byte value shows its first 64 bytes as 128 digits, followed by "...".
      if (bytes.size() <= kHexShown) return HexText(bytes);
      return HexText(bytes.left(kHexShown)) + "...";
    }
    default:
      return value.toString();
  }
}

TSqlResultModel::TSqlResultModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset also drops the row editor, so SetRowEditor has to be called again after every new
// result.
void TSqlResultModel::SetResult(QStringList titles, QStringList declaredTypes, TResultPage firstPage) {
  beginResetModel();
  titles_ = std::move(titles);
  declaredTypes_ = std::move(declaredTypes);
  values_ = std::move(firstPage.Values);
  keys_ = std::move(firstPage.Keys);
  rows_ = firstPage.Rows;
  editor_ = nullptr;
  atEnd_ = firstPage.AtEnd;
  endResetModel();
}

void TSqlResultModel::Clear() {
  beginResetModel();
  titles_.clear();
  declaredTypes_.clear();
  values_.clear();
  // shrink_to_fit gives back the memory of a large result instead of keeping its capacity for the
  // next one.
  values_.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  editor_ = nullptr;
  rows_ = 0;
  atEnd_ = true;
  endResetModel();
}

void TSqlResultModel::AppendPage(TResultPage page) {
  // A page is appended only when it has rows and the same column count as the titles, which keeps
  // the index row * columns + column valid; its AtEnd flag is honoured either way.
  if (page.Rows > 0 && page.Columns == titles_.size()) {
    // The inserted range starts after the rows already held: with 500 rows, a page of 500 adds
    // rows 500 to 999.
    beginInsertRows(QModelIndex(), rows_, rows_ + page.Rows - 1);
    values_.insert(values_.end(), std::make_move_iterator(page.Values.begin()),
                   std::make_move_iterator(page.Values.end()));
    keys_.insert(keys_.end(), page.Keys.begin(), page.Keys.end());
    rows_ += page.Rows;
    endInsertRows();
  }
  if (page.AtEnd) atEnd_ = true;
}

const QVariant& TSqlResultModel::Value(int row, int column) const {
  // An out-of-range cell gives this static invalid value, which reads as NULL, because a reference
  // has to be returned.
  static const QVariant none;
  if (row < 0 || row >= rows_ || column < 0 || column >= titles_.size()) return none;
  // Row-major: row 2, column 1 of a 3-column result is element 7.
  return values_[static_cast<std::size_t>(row) * static_cast<std::size_t>(titles_.size()) +
                 static_cast<std::size_t>(column)];
}

void TSqlResultModel::SetRowEditor(const TRowEditor* editor) {
  editor_ = editor;
  // Any cell's editable flag may change, so the whole result is reported as changed; this is
  // skipped for an empty result, where the last index would not be valid.
  if (rows_ > 0 && !titles_.isEmpty())
    emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(titles_.size()) - 1));
}

// The checks run in order and the first one that fails gives the reason: no editor, the whole
// result is read-only, the column is read-only, the row has no key, or the cell holds bytes.
QString TSqlResultModel::EditReason(int row, int column) const {
  QString reason;
  if (!editor_)
    reason = "the result cannot be written back";
  else if (!editor_->Editable())
    reason = QString::fromStdString(editor_->Reason());
  else if (!editor_->ColumnEditable(column))
    reason = QString::fromStdString(editor_->ColumnReason(column));
  else if (row < 0 || row >= rows_ || static_cast<std::size_t>(row) >= keys_.size())
    reason = "the row is not known";
  else if (Value(row, column).typeId() == QMetaType::QByteArray)
    reason = "bytes are not edited in the grid";
  // A non-empty reason is wrapped: "the row is not known" becomes "Read-only: the row is not
  // known.".
  return reason.isEmpty() ? reason : "Read-only: " + reason + ".";
}

QString TSqlResultModel::EditorReason(int row, int column) const {
  QString reason = EditReason(row, column);
  const QVariant& value = Value(row, column);
  // A text with a line break gets a reason only here, so flags opens no editor on it, while
  // CellEditable still lets a paste write it.
  if (reason.isEmpty() && value.typeId() == QMetaType::QString && value.toString().contains('\n'))
    reason = "A text of several lines is not edited in the grid; paste the new text into the cell instead.";
  return reason;
}

qlonglong TSqlResultModel::RowKey(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= keys_.size()) return -1;
  return keys_[static_cast<std::size_t>(row)];
}

void TSqlResultModel::SetStoredValue(int row, int column, QVariant value, qlonglong key) {
  if (row < 0 || row >= rows_ || column < 0 || column >= titles_.size()) return;
  values_[static_cast<std::size_t>(row) * static_cast<std::size_t>(titles_.size()) + static_cast<std::size_t>(column)] =
      std::move(value);
  // A write may change the row's key, so the key is replaced too, but only for rows that have one.
  if (static_cast<std::size_t>(row) < keys_.size()) keys_[static_cast<std::size_t>(row)] = key;
  emit dataChanged(index(row, column), index(row, column));
}

Qt::ItemFlags TSqlResultModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && EditorReason(index.row(), index.column()).isEmpty()) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TSqlResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !CellEditable(index.row(), index.column())) return false;
  const QVariant& old = Value(index.row(), index.column());
  const QString text = value.toString();
  // Unchanged: nothing to write.
  if (text == DisplayText(old) && (old.isValid() || text.isEmpty())) return false;
  // Without an edit callback the typed text is dropped.
  if (editRequest_) editRequest_(index.row(), index.column(), text);
  // The cell shows what the table holds once it is written.
  return false;
}

bool TSqlResultModel::IsLongValue(int row, int column) const {
  const QVariant& value = Value(row, column);
  if (value.typeId() == QMetaType::QByteArray) return true;
  if (value.typeId() != QMetaType::QString) return false;
  // The declared type is compared without regard to case, and any type containing TEXT counts, so
  // NTEXT and TINYTEXT count as well.
  const QString type = DeclaredType(column).toUpper();
  return type.contains("TEXT") || type.contains("CLOB") || type.contains("MEMO");
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const QVariant& value = Value(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      // NULL is shown as such; copied, it is empty text.
      if (!value.isValid()) return QStringLiteral("(null)");
      // The grid shows at most 1000 characters, while EditRole gives the editor the full text.
      return DisplayText(value).left(1000);
    case Qt::EditRole:
      return DisplayText(value);
    case Qt::ToolTipRole:
      // Only a text longer than 100 characters gets a tooltip, and the tooltip is cut at 2000
      // characters.
      if (value.typeId() == QMetaType::QString && value.toString().size() > 100) return value.toString().left(2000);
      return {};
    case Qt::ForegroundRole:
      // NULL is drawn in the palette's disabled text colour, to set it apart from the text
      // "(null)".
      if (!value.isValid()) return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
      return {};
    case Qt::TextAlignmentRole:
      if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  // QStringList::value gives an empty title for a section out of range.
  if (orientation == Qt::Horizontal) return titles_.value(section);
  // The record number.
  return section + 1;
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
  // Only asks the owner to read; the rows reach the view later through AppendPage's row insertion.
  if (parent.isValid() || atEnd_ || !fetchRequest_) return;
  fetchRequest_();
}

}  // namespace qb
