/*
 * Fills the list with checkable items and reads or sets their ticks by row; an index with no item
 * reads as unticked, and setting it does nothing.
 */
#include "controls/check_list_box_x.h"

TCheckListBoxX::TCheckListBoxX(QWidget *parent) : QListWidget(parent) {}

void TCheckListBoxX::setEntries(const QStringList &entries) {
  clear();
  for (const QString &entry : entries) {
    // The constructor with a list argument adds the item to this list.
    auto *item = new QListWidgetItem(entry, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

bool TCheckListBoxX::Checked(int index) const {
  const QListWidgetItem *entry = item(index);
  return entry && entry->checkState() == Qt::Checked;
}

void TCheckListBoxX::setChecked(int index, bool checked) {
  if (QListWidgetItem *entry = item(index))
    entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
