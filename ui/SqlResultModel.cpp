#include "ui/SqlResultModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QGuiApplication>
#include <charconv>

#include "db/UniQuery.h"

namespace qb {

namespace {

QString NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

constexpr qsizetype kHexShown = 64;

}  // namespace

void ReadPage(TUniQuery& query, int maxRows, TResultPage& page) {
  page.Columns = query.FieldCount();
  page.Rows = 0;
  page.Values.clear();
  page.Values.reserve(static_cast<std::size_t>(maxRows) * static_cast<std::size_t>(page.Columns));
  while (page.Rows < maxRows && query.Active() && !query.Eof()) {
    for (int i = 0; i < page.Columns; ++i) {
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
  page.AtEnd = !query.Active() || query.Eof();
}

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
      if (bytes.size() <= kHexShown) return HexText(bytes);
      return HexText(bytes.left(kHexShown)) + "...";
    }
    default:
      return value.toString();
  }
}

TSqlResultModel::TSqlResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSqlResultModel::SetResult(QStringList titles, QStringList declaredTypes, TResultPage firstPage) {
  beginResetModel();
  titles_ = std::move(titles);
  declaredTypes_ = std::move(declaredTypes);
  values_ = std::move(firstPage.Values);
  rows_ = firstPage.Rows;
  atEnd_ = firstPage.AtEnd;
  endResetModel();
}

void TSqlResultModel::Clear() {
  beginResetModel();
  titles_.clear();
  declaredTypes_.clear();
  values_.clear();
  values_.shrink_to_fit();
  rows_ = 0;
  atEnd_ = true;
  endResetModel();
}

void TSqlResultModel::AppendPage(TResultPage page) {
  if (page.Rows > 0 && page.Columns == titles_.size()) {
    beginInsertRows(QModelIndex(), rows_, rows_ + page.Rows - 1);
    values_.insert(values_.end(), std::make_move_iterator(page.Values.begin()),
                   std::make_move_iterator(page.Values.end()));
    rows_ += page.Rows;
    endInsertRows();
  }
  if (page.AtEnd) atEnd_ = true;
}

const QVariant& TSqlResultModel::Value(int row, int column) const {
  static const QVariant none;
  if (row < 0 || row >= rows_ || column < 0 || column >= titles_.size()) return none;
  return values_[static_cast<std::size_t>(row) * static_cast<std::size_t>(titles_.size()) +
                 static_cast<std::size_t>(column)];
}

bool TSqlResultModel::IsLongValue(int row, int column) const {
  const QVariant& value = Value(row, column);
  if (value.typeId() == QMetaType::QByteArray) return true;
  if (value.typeId() != QMetaType::QString) return false;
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
      return DisplayText(value).left(1000);
    case Qt::ToolTipRole:
      if (value.typeId() == QMetaType::QString && value.toString().size() > 100) return value.toString().left(2000);
      return {};
    case Qt::ForegroundRole:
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
  if (orientation == Qt::Horizontal) return titles_.value(section);
  // The record number.
  return section + 1;
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || atEnd_ || !fetchRequest_) return;
  fetchRequest_();
}

}  // namespace qb
