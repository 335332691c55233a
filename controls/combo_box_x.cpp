/*
 * An editable combo box whose own line edit routes each key press through the combo's handleKey
 * before normal editing. handleKey lets extras_ take Enter and move the focus, and replaces a
 * typed text that extras_.separated changes with its changed form. The edit field paints the hint
 * text when the box is editable; otherwise the combo box paints it itself, and losing the focus
 * repaints it. SelectedIntValue ties the current row to a parallel list of string values.
 */
#include "controls/combo_box_x.h"

#include "data/text_utils.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>

// The combo box's edit field: it paints the combo box's hint text and hands its keys to the
// combo box first.
class ComboEditField : public QLineEdit {
public:
  explicit ComboEditField(TComboBoxX *combo) : QLineEdit(combo), combo_(combo) {}

protected:
  void keyPressEvent(QKeyEvent *event) override {
    // Keys that handleKey does not take fall through to normal editing.
    if (!combo_->handleKey(event))
      QLineEdit::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent *event) override {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    combo_->extras_.paintInsideHelp(painter, rect(), 3, text().isEmpty());
  }
  void focusOutEvent(QFocusEvent *event) override {
    QLineEdit::focusOutEvent(event);
    update();
  }

private:
  TComboBoxX *combo_;
};

TComboBoxX::TComboBoxX(QWidget *parent) : QComboBox(parent) {
  setEditable(true);
  setLineEdit(new ComboEditField(this));
  // Typed text is never added as a new item.
  setInsertPolicy(QComboBox::NoInsert);
}

void TComboBoxX::setText(const QString &text) {
  // An exact, case-sensitive match selects that item; otherwise an editable box shows the text as
  // it is, and a fixed one clears the selection.
  const int found = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0)
    setCurrentIndex(found);
  else if (isEditable())
    setEditText(text);
  else
    setCurrentIndex(-1);
}

int TComboBoxX::SelectedIntValue() const {
  const int index = currentIndex();
  // Out of range, including no selection (-1), gives 0, as does a value that is no integer; e.g.
  // values "5", "7" at row 1 give 7.
  if (index < 0 || index >= stringValues_.size())
    return 0;
  return StrToIntDefault(stringValues_[index], 0);
}

void TComboBoxX::setSelectedIntValue(int value) {
  if (stringValues_.isEmpty())
    return;
  const int found = stringValues_.indexOf(QString::number(value));
  // A value not in the list, or at a row the combo does not have, selects the first row instead.
  setCurrentIndex(found >= 0 && found < count() ? found : 0);
}

void TComboBoxX::setDropDownWidth(int width) {
  dropDownWidth_ = width;
  view()->setMinimumWidth(width);
}

void TComboBoxX::showPopup() {
  // The width set earlier is applied again just before each popup.
  if (dropDownWidth_ > 0)
    view()->setMinimumWidth(dropDownWidth_);
  QComboBox::showPopup();
}

bool TComboBoxX::handleKey(QKeyEvent *event) {
  // The callback moves the focus forward or back, as takeEnter decides.
  if (extras_.takeEnter(event, [this](bool forward) { focusNextPrevChild(forward); })) {
    event->accept();
    return true;
  }
  const QString typed = event->text();
  const QString stored = extras_.separated(typed);
  // Only text that separated changed is inserted here; other keys go on to the base handler.
  if (stored != typed && lineEdit()) {
    lineEdit()->insert(stored);
    event->accept();
    return true;
  }
  return false;
}

void TComboBoxX::keyPressEvent(QKeyEvent *event) {
  if (!handleKey(event))
    QComboBox::keyPressEvent(event);
}

void TComboBoxX::paintEvent(QPaintEvent *event) {
  QComboBox::paintEvent(event);
  if (isEditable())
    return; // the edit field paints the hint
  QStyleOptionComboBox option;
  initStyleOption(&option);
  QPainter painter(this);
  const QRect area =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  extras_.paintInsideHelp(painter, area, 3, currentText().isEmpty());
}

void TComboBoxX::changeEvent(QEvent *event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::EnabledChange)
    extras_.applyBackground();
}

void TComboBoxX::focusOutEvent(QFocusEvent *event) {
  QComboBox::focusOutEvent(event);
  update();
}
