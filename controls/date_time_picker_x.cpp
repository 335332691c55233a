/*
 * Sets up the date picker with a calendar popup and gives Enter-as-Tab the first look at each key
 * before the date edit.
 */
#include "controls/date_time_picker_x.h"
#include "controls/input_extras.h"

#include <QKeyEvent>

TDateTimePickerX::TDateTimePickerX(QWidget *parent) : QDateEdit(parent) { setCalendarPopup(true); }

void TDateTimePickerX::keyPressEvent(QKeyEvent *event) {
  if (EnterAsTab(event, tabOnEnter_, nextFocus_,
                 [this](bool forward) { focusNextPrevChild(forward); })) {
    event->accept();
    return;
  }
  QDateEdit::keyPressEvent(event);
}
