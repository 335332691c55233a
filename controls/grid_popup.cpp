/*
 * Builds the grid's title pop-up menu from the grid's layout, read as a list of name=value
 * entries, and toggles "1"/"0" entries in that list. PopupAt rebuilds the menu and then shows it.
 * Build takes a fresh copy of the layout into layout_, and each checkable action calls flip, which
 * changes one entry and hands the whole list back to the grid. Column entries are keyed by a name
 * plus the column index (Field0, Title0, Visible0, …), for indices below FldCount.
 */
#include "controls/grid_popup.h"

#include "controls/comma_text.h"
#include "controls/db_grid_x.h"

TDBGridPopup::TDBGridPopup(TDBGridX *grid) : QMenu(grid), grid_(grid) {}

QString TDBGridPopup::value(const QString &name) const { return ValueOfName(layout_, name); }

void TDBGridPopup::flip(const QString &name) {
  // Only "1" becomes "0"; any other value, a missing one included, becomes "1". The whole copied
  // list is then applied, not just the changed entry.
  SetValueOfName(layout_, name,
                 value(name) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
  grid_->ApplyLayout(ToCommaText(layout_));
}

void TDBGridPopup::Build(const QString &fieldName) {
  // Submenus made by addMenu are child objects of this menu, and clear() does not delete them, so
  // without this each rebuild would keep the old ones.
  for (QMenu *submenu : findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
    delete submenu;
  clear();
  fieldName_ = fieldName;
  layout_ = FromCommaText(grid_->GetLayout());
  // For example, key("Visible", 3) gives "Visible3".
  const auto key = [](const char *name, int i) { return QLatin1String(name) + QString::number(i); };

  // The per-column section appears only while Anchor is "1".
  if (value(QStringLiteral("Anchor")) == QLatin1String("1")) {
    QMenu *all = addMenu(QStringLiteral("Všechna pole"));
    const int count = value(QStringLiteral("FldCount")).toInt();
    int clicked = -1;
    for (int i = 0; i < count; ++i) {
      // The first column whose Field matches, ignoring case, counts as the clicked one; clicked
      // stays -1 when none matches.
      if (clicked < 0 && value(key("Field", i)).compare(fieldName, Qt::CaseInsensitive) == 0)
        clicked = i;
      QMenu *column = all->addMenu(value(key("Title", i)));
      QAction *show = column->addAction(QStringLiteral("Zobrazit"));
      show->setCheckable(true);
      show->setChecked(value(key("Visible", i)) == QLatin1String("1"));
      // The key is captured by value, so each action flips its own column's Visible entry.
      connect(show, &QAction::triggered, this, [this, name = key("Visible", i)] { flip(name); });
      column->addAction(QStringLiteral("Obnovit")); // what restoring does is not settled
    }
    all->addSeparator();
    all->addAction(QStringLiteral("Zobrazit všecha pole"))->setEnabled(false);
    all->addAction(QStringLiteral("Skrýt všecha pole"))->setEnabled(false);

    addSeparator();
    const QString title = QLatin1Char('"') + value(key("Title", clicked)) + QLatin1Char('"');
    QAction *showColumn = addAction(QStringLiteral("Zobrazit sloupec ") + title);
    showColumn->setCheckable(true);
    showColumn->setChecked(value(key("Visible", clicked)) == QLatin1String("1"));
    // Disabled when the clicked field is not among the layout's columns.
    showColumn->setEnabled(clicked >= 0);
    connect(showColumn, &QAction::triggered, this,
            [this, name = key("Visible", clicked)] { flip(name); });
    addAction(QStringLiteral("Obnovit sloupec ") + title);
    addSeparator();
  }
  QAction *anchor = addAction(QStringLiteral("Ukotvit vše"));
  anchor->setCheckable(true);
  // Checked while Anchor is anything but "1". Triggering it flips Anchor, so the next Build shows
  // or leaves out the column section.
  anchor->setChecked(value(QStringLiteral("Anchor")) != QLatin1String("1"));
  connect(anchor, &QAction::triggered, this, [this] { flip(QStringLiteral("Anchor")); });
}

void TDBGridPopup::PopupAt(const QPoint &globalPos, const QString &fieldName) {
  Build(fieldName);
  popup(globalPos);
}
