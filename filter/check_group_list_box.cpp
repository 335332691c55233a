/*
 * Gives the filter's check lists ids that stand parallel to their entries, and wraps one such list
 * in a tickable group box. Marks and ids are matched by position, and the box converts itself to
 * and from a ListChoice through the list's marks.
 */
#include "filter/check_group_list_box.h"

TFilterCheckList::TFilterCheckList(QWidget *parent) : TCheckListBoxX(parent) {
  connect(this, &QListWidget::itemChanged, this, &TFilterCheckList::Click);
}

void TFilterCheckList::setValues(const QStringList &texts, const QStringList &ids) {
  // Blocking signals keeps the refill from raising Click through itemChanged for each entry that
  // setEntries adds.
  const QSignalBlocker blocker(this);
  setEntries(texts);
  values_ = ids;
  filled_ = true;
}

void TFilterCheckList::Fill() {
  QStringList texts, ids;
  filler_.Fill(texts, ids);
  setValues(texts, ids);
}

QList<bool> TFilterCheckList::marks() const {
  QList<bool> result;
  for (int i = 0; i < count(); ++i)
    result << Checked(i);
  return result;
}

void TFilterCheckList::setMarks(const QList<bool> &marks) {
  const QSignalBlocker blocker(this);
  // Missing marks count as unmarked and extra ones are ignored. For example, marks {true} on three
  // entries marks only the first.
  for (int i = 0; i < count(); ++i)
    setChecked(i, i < marks.size() && marks[i]);
}

TCheckGroupListBox::TCheckGroupListBox(QWidget *parent)
    : TCheckGroupBoxX(parent), list_(new TFilterCheckList(this)) {
  list_->setObjectName(QStringLiteral("List"));
  setChecked(false);
}

ListChoice TCheckGroupListBox::choice() const {
  ListChoice c;
  c.ticked = isChecked();
  c.enabled = isEnabled();
  c.ids = list_->StringValues();
  c.marks = list_->marks();
  c.fieldName = fieldName_;
  return c;
}

void TCheckGroupListBox::showChoice(const ListChoice &choice) {
  const QSignalBlocker blocker(this);
  setChecked(choice.ticked);
  list_->setMarks(choice.marks);
}

QString TCheckGroupListBox::CheckedIdString() const { return ::CheckedIdString(choice()); }

void TCheckGroupListBox::setCheckedIdString(const QString &ids) {
  // Starting from the current choice gives SetCheckedIds the list's ids to match against. Only the
  // marks are written back, so the tick stays as it is.
  ListChoice c = choice();
  SetCheckedIds(c, ids);
  list_->setMarks(c.marks);
}

void TCheckGroupListBox::resizeEvent(QResizeEvent *event) {
  TCheckGroupBoxX::resizeEvent(event);
  // The list sits 20 pixels below the top edge, leaving room for the caption, and 6 pixels from
  // the other three edges. qMax keeps the size from going negative on a tiny box.
  list_->setGeometry(6, 20, qMax(0, width() - 12), qMax(0, height() - 26));
}
