/*
 * Adapts a DataSet to a table model over a fixed list of field names: each dataset signal becomes
 * the matching model reset, change, insert or remove notification, and a shown column is mapped to
 * the dataset's field by name at every access. Edits, deletions and appends act on the dataset's
 * current row inside RunReported, and each returns true only when every dataset call in it has
 * returned.
 */
#include "app/data_source.h"

#include "app/top_level.h"
#include "controls/grid_headers.h"
#include "data/dataset.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

DataSource::DataSource(DataSet *dataSet, QStringList fields, QObject *parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), fields_(std::move(fields)) {
  connect(dataSet, &DataSet::rowsReset, this, [this] {
    beginResetModel();
    endResetModel();
  });
  connect(dataSet, &DataSet::rowChanged, this,
          [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
  connect(dataSet, &DataSet::rowInserted, this, [this](int row) {
    beginInsertRows({}, row, row);
    endInsertRows();
  });
  connect(dataSet, &DataSet::rowRemoved, this, [this](int row) {
    beginRemoveRows({}, row, row);
    endRemoveRows();
  });
}

void DataSource::follow(QAbstractItemView *view) {
  view_ = view;
  // A change of the dataset's current row moves the view's current index, keeping its column; the
  // connection below moves the dataset back. Each side does nothing when the row is already
  // current, so the two do not call each other without end.
  connect(dataSet_, &DataSet::currentRowChanged, view, [this](int row) {
    if (!view_ || row < 0 || row >= rowCount())
      return;
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
    if (view_->currentIndex().row() != row)
      view_->setCurrentIndex(index(row, column));
  });
  connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) {
            if (dataSet_ && current.isValid() && dataSet_->Active() &&
                dataSet_->RecNo() != current.row())
              RunReported([&] { dataSet_->SetRecNo(current.row()); });
          });
}

int DataSource::datasetColumn(int column) const {
  // -1 while the dataset is inactive or its result lacks the field, which leaves the cell empty
  // and not editable.
  if (!dataSet_ || !dataSet_->Active() || column < 0 || column >= fields_.size())
    return -1;
  return dataSet_->FindField(fields_[column]);
}

int DataSource::rowCount(const QModelIndex &parent) const {
  if (parent.isValid() || !dataSet_ || !dataSet_->Active())
    return 0;
  return dataSet_->RecordCount();
}

int DataSource::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(fields_.size());
}

QVariant DataSource::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole)
    return {};
  const int column = datasetColumn(index.column());
  if (column < 0 || index.row() >= rowCount())
    return {};
  const QVariant value = dataSet_->Value(index.row(), column);
  // A blob field shows as "(BLOB)", or blank when empty, never as its bytes.
  if (value.typeId() == QMetaType::QByteArray)
    return value.toByteArray().isEmpty() ? QString() : QStringLiteral("(BLOB)");
  return ValueText(value);
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
    return QAbstractTableModel::headerData(section, orientation, role);
  // Both the display role and FieldNameRole give the field name of the column.
  if (role == Qt::DisplayRole || role == FieldNameRole)
    return fields_[section];
  return {};
}

Qt::ItemFlags DataSource::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (datasetColumn(index.column()) >= 0 && dataSet_->CanModify())
    f |= Qt::ItemIsEditable;
  return f;
}

bool DataSource::setData(const QModelIndex &index, const QVariant &value, int role) {
  const int column = datasetColumn(index.column());
  if (role != Qt::EditRole || column < 0)
    return false;
  bool done = false;
  RunReported([&] {
    // The row is made current before Edit so the value lands in it; Post then writes it at once.
    dataSet_->SetRecNo(index.row());
    dataSet_->Edit();
    dataSet_->SetFieldValue(column, value);
    // Leaving the cell posts the row, as leaving a row in the grid would.
    dataSet_->Post();
    // done is set only after the last dataset call returns, so a call that does not complete gives
    // false.
    done = true;
  });
  return done;
}

bool DataSource::removeRows(int row, int count, const QModelIndex &parent) {
  // Only a single row is removed at a time; any other count is refused.
  if (parent.isValid() || count != 1 || !dataSet_ || row >= rowCount())
    return false;
  bool done = false;
  RunReported([&] {
    dataSet_->SetRecNo(row);
    dataSet_->Delete();
    done = true;
  });
  return done;
}

bool DataSource::insertRows(int row, int count, const QModelIndex &parent) {
  (void)row;
  // The new row is always appended, whatever row was asked for.
  if (parent.isValid() || count != 1 || !dataSet_ || !dataSet_->Active())
    return false;
  bool done = false;
  RunReported([&] {
    dataSet_->Append();
    done = true;
  });
  return done;
}
