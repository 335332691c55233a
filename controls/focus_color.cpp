/*
 * Swaps a control's Base colour for color_ while the control has the focus, by filtering its focus
 * events, and puts the saved colour back on focus out.
 */
#include "controls/focus_color.h"

#include <QEvent>
#include <QWidget>

FocusColor::FocusColor(QWidget *control) : QObject(control), control_(control) {
  control_->installEventFilter(this);
}

bool FocusColor::eventFilter(QObject *watched, QEvent *event) {
  if (watched != control_ || !color_.isValid())
    return QObject::eventFilter(watched, event);
  // The check on saved_ keeps a second FocusIn from overwriting the real colour with color_.
  if (event->type() == QEvent::FocusIn && !saved_.isValid()) {
    QPalette palette = control_->palette();
    saved_ = palette.color(QPalette::Active, QPalette::Base);
    palette.setColor(QPalette::Base, color_);
    control_->setPalette(palette);
  } else if (event->type() == QEvent::FocusOut && saved_.isValid()) {
    QPalette palette = control_->palette();
    palette.setColor(QPalette::Base, saved_);
    control_->setPalette(palette);
    saved_ = QColor();
  }
  return QObject::eventFilter(watched, event);
}
