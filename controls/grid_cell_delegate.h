#pragma once

#include <QStyledItemDelegate>

class TDBGridX;

// Draws a data cell as the grid's cellLook says: colours, bold text and check boxes.
class GridCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit GridCellDelegate(TDBGridX *grid);

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
  TDBGridX *grid_;
};
