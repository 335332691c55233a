#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class DataSet;
class QAbstractItemView;

// What a grid shows of a dataset: the named columns of its rows, kept in step with it. The
// view's current row and the dataset's current row follow each other; edits, appended rows
// and deletions go to the dataset, which writes them to its table.
class DataSource : public QAbstractTableModel {
  Q_OBJECT
public:
  DataSource(DataSet *dataSet, QStringList fields, QObject *parent = nullptr);

  // Keeps the view's current row and the dataset's current row together.
  void follow(QAbstractItemView *view);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
  bool insertRows(int row, int count, const QModelIndex &parent = {}) override;

private:
  // The dataset's column of a shown column; -1 when the result lacks the field.
  int datasetColumn(int column) const;

  QPointer<DataSet> dataSet_;
  QStringList fields_;
  QPointer<QAbstractItemView> view_;
};
