/*
 * Shows a DataSet as a flat table for the grid and sends edits, deletions, insertions, sorting and
 * moves of the current record back to it. Every insert, removal, reset or destruction of the
 * result resets the whole model, while a changed row only repaints its cells. Writes run through
 * attempt, which turns a thrown Error into a cancel, an error box and a false result. The result
 * is held by a QPointer, so once it is gone active() is false and the model reports no rows or
 * columns.
 */
#include "controls/dataset_model.h"

#include "controls/grid_headers.h"
#include "data/dataset.h"
#include "data/message_box.h"

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), wasActive_(dataSet && dataSet->Active()) {
  if (!dataSet)
    return;
  // The result reports after the fact, so inserted and removed rows reset the model too;
  // the current record is reported right after and the grid follows it.
  connect(dataSet, &DataSet::rowsReset, this, &DataSetModel::reset);
  connect(dataSet, &DataSet::rowInserted, this, &DataSetModel::reset);
  connect(dataSet, &DataSet::rowRemoved, this, &DataSetModel::reset);
  // A changed row repaints all its columns; a row number outside the current count is ignored.
  connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
    if (row >= 0 && row < rowCount())
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  });
  connect(dataSet, &DataSet::currentRowChanged, this, &DataSetModel::currentRowChanged);
  connect(dataSet, &DataSet::destroyed, this, &DataSetModel::reset);
}

bool DataSetModel::active() const { return dataSet_ && dataSet_->Active(); }

// activeChanged fires only when the state differs from wasActive_, so repeated resets of an open
// result stay silent.
void DataSetModel::reset() {
  beginResetModel();
  endResetModel();
  if (active() != wasActive_) {
    wasActive_ = active();
    emit activeChanged(wasActive_);
  }
}

int DataSetModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() || !active() ? 0 : dataSet_->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() || !active() ? 0 : dataSet_->FieldCount();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || !active() || index.row() >= rowCount())
    return {};
  const QVariant value = dataSet_->Value(index.row(), index.column());
  switch (role) {
  case Qt::DisplayRole:
    // Bytes are never shown as data: "(BLOB)" stands for a stored value and "(blob)" for null, and
    // EditRole gives no value, so an editor gets no text from them.
    if (dataSet_->Field(index.column()).type == FieldType::Bytes)
      return value.isValid() ? QStringLiteral("(BLOB)") : QStringLiteral("(blob)");
    return ValueText(value);
  case Qt::EditRole:
    return dataSet_->Field(index.column()).type == FieldType::Bytes ? QVariant()
                                                                    : QVariant(ValueText(value));
  case Qt::TextAlignmentRole: {
    const FieldType type = dataSet_->Field(index.column()).type;
    if (type == FieldType::Integer || type == FieldType::Float)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  default:
    return {};
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !active() || section < 0 || section >= columnCount())
    return {};
  if (role == Qt::DisplayRole || role == FieldNameRole)
    return dataSet_->Field(section).name;
  return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && active() && dataSet_->CanModify() &&
      dataSet_->Field(index.column()).type != FieldType::Bytes)
    flags |= Qt::ItemIsEditable;
  return flags;
}

// Only Error is caught; any other exception passes on to the caller.
template <class Step> bool DataSetModel::attempt(Step step) {
  try {
    step();
    return true;
  } catch (const Error &e) {
    try {
      // The cancel discards the half-done insert or edit before the box is shown.
      if (active())
        dataSet_->Cancel();
    } catch (const Error &) {
      // the first failure is the one to report
    }
    ShowMsg(e.message(), mkError);
    return false;
  }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !active())
    return false;
  // An emptied cell stores null, as the framework's grid does.
  const QVariant stored =
      value.typeId() == QMetaType::QString && value.toString().isEmpty() ? QVariant() : value;
  // The record is moved first and the value posted last; a failure in any of the three steps is
  // cancelled by attempt.
  return attempt([&] {
    dataSet_->SetRecNo(index.row());
    dataSet_->SetFieldValue(index.column(), stored);
    dataSet_->Post();
  });
}

bool DataSetModel::removeRows(int row, int count, const QModelIndex &parent) {
  // Only single-row removal is supported; a call with count 2 does nothing and returns false.
  if (parent.isValid() || !active() || count != 1 || row < 0 || row >= rowCount())
    return false;
  return attempt([&] {
    dataSet_->SetRecNo(row);
    dataSet_->Delete();
  });
}

bool DataSetModel::insertRows(int row, int count, const QModelIndex &parent) {
  if (parent.isValid() || !active() || count != 1)
    return false;
  return attempt([&] {
    // A row at or past the end appends, e.g. row 5 of 5 records; an earlier row moves to that
    // record and inserts there.
    if (row >= rowCount()) {
      dataSet_->Append();
    } else {
      dataSet_->SetRecNo(row);
      dataSet_->Insert();
    }
  });
}

void DataSetModel::sort(int column, Qt::SortOrder order) {
  if (!active() || column < 0 || column >= columnCount())
    return;
  // The field name is lowercased: the column "Name" sorted descending gives "name DESC".
  const QString field = dataSet_->Field(column).name.toLower();
  attempt([&] {
    dataSet_->SetSort(order == Qt::DescendingOrder ? field + QStringLiteral(" DESC") : field);
  });
}

// -1 when the result is closed or gone.
int DataSetModel::currentRow() const { return active() ? dataSet_->RecNo() : -1; }

bool DataSetModel::untouchedInsert() const {
  if (dataSet_->State() != DataSetState::Insert)
    return false;
  for (int column = 0; column < dataSet_->FieldCount(); ++column)
    if (dataSet_->FieldModified(column))
      return false;
  return true;
}

void DataSetModel::setCurrentRow(int row) {
  if (!active() || row == dataSet_->RecNo())
    return;
  const bool moved = attempt([&] {
    // A new record left without a value is dropped, not stored empty.
    if (untouchedInsert()) {
      // E.g. a record inserted at row 2 and a move to row 5: cancelling drops row 2, so the old
      // row 5 is now row 4.
      const int inserted = dataSet_->RecNo();
      dataSet_->Cancel();
      if (row > inserted)
        --row;
    }
    dataSet_->SetRecNo(row);
  });
  if (!moved)
    emit currentRowChanged(dataSet_->RecNo()); // the grid goes back to the record
}
