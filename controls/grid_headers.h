#pragma once

#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>

class TDBGridX;

// The role under which a data model gives a column's field name (the display text of the
// horizontal header serves when a model has none).
constexpr int FieldNameRole = Qt::UserRole + 1;

// The grid's view of its data: the data as it is, with the grid's own column titles.
class GridTitles : public QIdentityProxyModel {
  Q_OBJECT
public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // The field name of a column of the data.
  QString fieldName(int column) const;
  // The title of a field's column: the one set, else the data's header text.
  void setTitle(const QString &field, const QString &title);
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QHash<QString, QString> titles_; // by lower-cased field name
};

// The title row: reports presses, clicks and double clicks to the grid and lets it draw the
// titles itself when it wants to.
class TitleHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit TitleHeader(TDBGridX *grid);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
  TDBGridX *grid_;
};

// The indicator column: a narrow strip left of the rows with a mark at the current row.
class IndicatorHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit IndicatorHeader(TDBGridX *grid);
  QSize sizeHint() const override;

protected:
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
  TDBGridX *grid_;
};
