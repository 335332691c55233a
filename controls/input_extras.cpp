/*
 * Holds the state and helpers that an edit or combo box hands off to. They cover background colour
 * by enabled state on chosen palette roles, a hint drawn in an empty control, Enter moving the
 * focus, and replacing a typed decimal mark. The owning control calls applyBackground,
 * paintInsideHelp, takeEnter and separated from its own handlers.
 */
#include "controls/input_extras.h"

#include <QKeyEvent>
#include <QPainter>

// The starting colours come from the control's active Base and Button palette colours.
InputExtras::InputExtras(QWidget *control, std::vector<QPalette::ColorRole> roles)
    : control_(control), roles_(std::move(roles)),
      color_(control->palette().color(QPalette::Active, QPalette::Base)),
      colorDis_(control->palette().color(QPalette::Active, QPalette::Button)) {
  // The hint font follows the control's point size.
  insideHelpFont = QFont(QStringLiteral("Arial"), control->font().pointSize());
}

void InputExtras::setColor(const QColor &color) {
  color_ = color;
  applyBackground();
}

void InputExtras::setColorDis(const QColor &color) {
  colorDis_ = color;
  applyBackground();
}

void InputExtras::applyBackground() {
  // The colour is chosen by the enabled state at call time, so it must be called again after that
  // state changes.
  const QColor now = control_->isEnabled() ? color_ : colorDis_;
  QPalette palette = control_->palette();
  // Only the given roles are changed; the rest of the palette stays as it was.
  for (QPalette::ColorRole role : roles_)
    palette.setColor(role, now);
  control_->setPalette(palette);
}

void InputExtras::paintInsideHelp(QPainter &painter, const QRect &area, int indent,
                                  bool empty) const {
  // Nothing is drawn unless the control is empty, the hint is active and it has text.
  if (!empty || !insideHelpActive || insideHelpText.isEmpty())
    return;
  // Save and restore keep the caller's font and pen.
  painter.save();
  painter.setFont(insideHelpFont);
  painter.setPen(insideHelpColor);
  painter.drawText(area.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   insideHelpText);
  painter.restore();
}

bool EnterAsTab(const QKeyEvent *event, bool tabOnEnter, QWidget *next,
                const std::function<void(bool)> &moveInTabOrder) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || !tabOnEnter)
    return false;
  // A next widget that is disabled falls back to the tab order. With Shift held, moveInTabOrder
  // gets false (backward).
  if (next && next->isEnabled())
    next->setFocus(Qt::TabFocusReason);
  else
    moveInTabOrder(!(event->modifiers() & Qt::ShiftModifier));
  // Returns true even if no widget ends up with the focus.
  return true;
}

bool InputExtras::takeEnter(const QKeyEvent *event,
                            const std::function<void(bool)> &moveInTabOrder) const {
  return EnterAsTab(event, tabOnEnter, nextFocus, moveInTabOrder);
}

QString InputExtras::separated(const QString &typed) const {
  // Only a single typed "," or "." is replaced; longer text such as "1,5" is returned unchanged.
  // With separator ',', typing "." gives ",".
  if (separator.isNull() || (typed != QLatin1String(",") && typed != QLatin1String(".")))
    return typed;
  return QString(separator);
}
