/*
 * Applies the grid's cellLook to each cell before the base delegate draws it, and draws the
 * indicator itself afterwards for check-box cells. initStyleOption shapes the colours, font and
 * text. paint calls the base paint, which runs initStyleOption, then asks cellLook again to decide
 * on the box.
 */
#include "controls/grid_cell_delegate.h"

#include "controls/db_grid_x.h"

#include <QApplication>
#include <QPainter>

GridCellDelegate::GridCellDelegate(TDBGridX *grid) : QStyledItemDelegate(grid), grid_(grid) {}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem *option,
                                       const QModelIndex &index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const bool selected = option->state & QStyle::State_Selected;
  const CellLook look = grid_->cellLook(index, selected);
  if (look.background.isValid()) {
    if (selected) {
      // A cell's own colour stays when it is selected; its text keeps readable on it.
      option->palette.setColor(QPalette::Highlight, look.background);
      option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::Text));
    } else
      option->backgroundBrush = look.background;
  }
  if (look.text.isValid())
    option->palette.setColor(selected ? QPalette::HighlightedText : QPalette::Text, look.text);
  if (look.bold)
    option->font.setBold(true);
  if (look.checkBox)
    option->text.clear();
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
  QStyledItemDelegate::paint(painter, option, index);
  const CellLook look = grid_->cellLook(index, option.state & QStyle::State_Selected);
  if (!look.checkBox)
    return;
  QStyleOptionButton box;
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
  const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
  // Centred in the cell: for a 13-pixel indicator and a centre of (50, 10), the box starts at (44,
  // 4).
  box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
  // The box is always drawn enabled; ticked picks on or off.
  box.state = QStyle::State_Enabled | (look.ticked ? QStyle::State_On : QStyle::State_Off);
  box.palette = option.palette;
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}
