#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "data/dataset.h"

// The item model of a data layer result for the grid: a row per record, a column per field
// (its name under FieldNameRole and as the header text). Values show as the fields' texts;
// an edit sets the field of that record and posts it, a removed row is deleted from its
// table, an inserted row is appended in insert mode. Failures of the data layer are shown
// in the error box and leave the record as it was. The model and the result keep one
// current record.
class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

  DataSet *dataSet() const { return dataSet_; }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
  bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
  // Sorts the result by the column's field ("field" or "field DESC").
  void sort(int column, Qt::SortOrder order) override;

  Q_INVOKABLE int currentRow() const;

public slots:
  void setCurrentRow(int row);

signals:
  void currentRowChanged(int row);
  void activeChanged(bool active);

private:
  bool active() const;
  bool untouchedInsert() const;
  void reset();
  // Runs a data-layer step; a failure is cancelled, shown and reported as false.
  template <class Step> bool attempt(Step step);

  QPointer<DataSet> dataSet_;
  bool wasActive_ = false;
};
