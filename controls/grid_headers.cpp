/*
 * Supplies the grid's header pieces: a proxy that renames column titles by field name, the title
 * row that hands presses and drawing to the grid, and the indicator strip. Titles are keyed by
 * lower-cased field name, so a title follows its field wherever the field's column sits in the
 * data.
 */
#include "controls/grid_headers.h"

#include "controls/db_grid_x.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QString GridTitles::fieldName(int column) const {
  if (!sourceModel())
    return {};
  const QVariant named = sourceModel()->headerData(column, Qt::Horizontal, FieldNameRole);
  if (named.isValid())
    return named.toString();
  return sourceModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void GridTitles::setTitle(const QString &field, const QString &title) {
  titles_.insert(field.toLower(), title);
  const int columns = columnCount();
  // All columns are reported changed so that views fetch the new title; with no columns there is
  // no valid range to report.
  if (columns > 0)
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

QVariant GridTitles::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    // Only the horizontal display text is overridden; other roles and the row headers come from
    // the data.
    const auto found = titles_.constFind(fieldName(section).toLower());
    if (found != titles_.constEnd())
      return *found;
  }
  return QIdentityProxyModel::headerData(section, orientation, role);
}

TitleHeader::TitleHeader(TDBGridX *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
  setSectionsClickable(true);
  setHighlightSections(false);
}

void TitleHeader::mousePressEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  // logicalIndexAt gives -1 off any section; a press the grid takes never reaches the base header,
  // so it starts no click, move or resize.
  if (grid_->titlePressed(logicalIndexAt(at), event->button(), event->globalPosition().toPoint()))
    return;
  QHeaderView::mousePressEvent(event);
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
  if (grid_->OnDrawTitleCell) {
    // Saving and restoring keeps the callback's pen, brush and transform from carrying over to the
    // next section.
    painter->save();
    grid_->OnDrawTitleCell(painter, logicalIndex, rect);
    painter->restore();
    return;
  }
  QHeaderView::paintSection(painter, rect, logicalIndex);
}

IndicatorHeader::IndicatorHeader(TDBGridX *grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
  setSectionResizeMode(QHeaderView::Fixed);
  setSectionsClickable(false);
}

QSize IndicatorHeader::sizeHint() const { return {12, QHeaderView::sizeHint().height()}; }

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
  painter->fillRect(rect, palette().color(QPalette::Button));
  painter->setPen(palette().color(QPalette::Mid));
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->drawLine(rect.topRight(), rect.bottomRight());
  if (logicalIndex != grid_->currentIndex().row())
    return;
  // the current row's mark: a small right-pointing triangle
  const QPoint c = rect.center();
  QPainterPath mark;
  // At centre (6, 10) the points are (4, 6), (8, 10) and (4, 14).
  mark.moveTo(c.x() - 2, c.y() - 4);
  mark.lineTo(c.x() + 2, c.y());
  mark.lineTo(c.x() - 2, c.y() + 4);
  mark.closeSubpath();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(mark, palette().color(QPalette::ButtonText));
  painter->restore();
}
