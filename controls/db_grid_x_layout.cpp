/*
 * Writes the grid's column layout as comma text of name=value entries and reads it back. GetLayout
 * walks the header in visual order, writing five entries per position plus FldCount and Anchor.
 * ApplyLayout looks those entries up by name and finds each entry's column by field name, so the
 * data's column order may differ between saving and loading. hiddenWidths_ links the two: it keeps
 * a hidden column's width, since the header reports a hidden section's size as zero.
 */
#include "controls/comma_text.h"
#include "controls/db_grid_x.h"

#include <QHeaderView>

namespace {

// Builds an entry name from a base and a position, e.g. key("Width", 2) gives "Width2".
QString key(const char *name, int i) { return QLatin1String(name) + QString::number(i); }

// True when some entry begins with the name followed by '=', ignoring case; this lets ApplyLayout
// tell an absent Title entry from one with empty text.
bool hasName(const QStringList &list, const QString &name) {
  const QString prefix = name + QLatin1Char('=');
  for (const QString &entry : list)
    if (entry.startsWith(prefix, Qt::CaseInsensitive))
      return true;
  return false;
}

} // namespace

void TDBGridX::setAnchored(bool anchored) {
  anchored_ = anchored;
  horizontalHeader()->setSectionsMovable(!anchored);
  horizontalHeader()->setSectionResizeMode(anchored ? QHeaderView::Fixed
                                                    : QHeaderView::Interactive);
}

QString TDBGridX::GetLayout() const {
  QStringList layout;
  const QHeaderView *header = horizontalHeader();
  const int count = header->count();
  for (int i = 0; i < count; ++i) {
    const int column = header->logicalIndex(i);
    const bool hidden = header->isSectionHidden(column);
    // A hidden column reports the width stored by ApplyLayout, or the header's default when none
    // was stored.
    const int width = hidden ? hiddenWidths_.value(column, header->defaultSectionSize())
                             : header->sectionSize(column);
    layout << key("Title", i) + QLatin1Char('=') + title(column)
           << key("Field", i) + QLatin1Char('=') + fieldName(column)
           << key("Index", i) + QLatin1Char('=') + QString::number(i)
           << key("Width", i) + QLatin1Char('=') + QString::number(width)
           << key("Visible", i) + QLatin1Char('=') + (hidden ? QLatin1Char('0') : QLatin1Char('1'));
  }
  // Anchor is written as 0 when anchored and 1 when free, and ApplyLayout reads it back the same
  // way.
  layout << QStringLiteral("FldCount=") + QString::number(count)
         << QStringLiteral("Anchor=") + (anchored_ ? QLatin1Char('0') : QLatin1Char('1'));
  return ToCommaText(layout);
}

void TDBGridX::ApplyLayout(const QString &text) {
  const QStringList layout = FromCommaText(text);
  QHeaderView *header = horizontalHeader();
  // A missing or non-numeric FldCount reads as 0, so then only Anchor is applied; entries beyond
  // the header's column count are ignored.
  const int count = qMin(ValueOfName(layout, QStringLiteral("FldCount")).toInt(), header->count());
  for (int i = 0; i < count; ++i) {
    // Entry i puts the column of its field at position i, then where Index says.
    const int column = columnOfField(ValueOfName(layout, key("Field", i)));
    if (column < 0)
      continue;
    if (hasName(layout, key("Title", i)))
      setTitle(column, ValueOfName(layout, key("Title", i)));
    bool ok = false;
    int index = ValueOfName(layout, key("Index", i)).toInt(&ok);
    if (!ok)
      index = 0;
    // Index is clamped to the header's range; moves happen in entry order, so a later entry can
    // shift a column placed earlier.
    header->moveSection(header->visualIndex(column), qBound(0, index, header->count() - 1));
    int width = ValueOfName(layout, key("Width", i)).toInt(&ok);
    if (!ok)
      width = 50;
    const bool visible = ValueOfName(layout, key("Visible", i)) == QLatin1String("1");
    // The column is shown before it is sized, then hidden again when needed, with its width kept
    // for GetLayout.
    setColumnHidden(column, false);
    setColumnWidth(column, width);
    if (visible) {
      hiddenWidths_.remove(column);
    } else {
      hiddenWidths_.insert(column, width);
      setColumnHidden(column, true);
    }
  }
  setAnchored(ValueOfName(layout, QStringLiteral("Anchor")) != QLatin1String("1"));
  updateGeometries();
  viewport()->update();
}
