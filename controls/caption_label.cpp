/*
 * Keeps a caption label beside a control by filtering the control's events. The label is a sibling
 * on the control's parent. It is created on the first non-empty caption and placed again on every
 * move, resize, position or spacing change. Its visibility, enabled state and parent follow the
 * control through the filter.
 */
#include "controls/caption_label.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

CaptionLabel::CaptionLabel(QWidget *control) : QObject(control), control_(control) {
  control_->installEventFilter(this);
}

// The QPointer yields null if the parent already destroyed the label, and the delete then does
// nothing.
CaptionLabel::~CaptionLabel() { delete label_.data(); }

void CaptionLabel::setCaption(const QString &caption) {
  caption_ = caption;
  if (caption.isEmpty()) {
    delete label_.data();
    return;
  }
  if (!label_) {
    label_ = new QLabel(control_->parentWidget());
    // The starting size is replaced by adjustSize once the text is set.
    label_->resize(65, 17);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setBuddy(control_);
    syncVisibility();
    label_->setEnabled(control_->isEnabled());
  }
  label_->setText(caption);
  label_->adjustSize();
  place();
}

void CaptionLabel::setLabelPosition(TLabelPosition position) {
  position_ = position;
  place();
}

void CaptionLabel::setLabelSpacing(int spacing) {
  spacing_ = spacing;
  place();
}

void CaptionLabel::place() {
  if (!label_)
    return;
  const QRect c = control_->geometry();
  const QSize l = label_->size();
  QPoint at;
  switch (position_) {
  case lpAbove:
    // E.g. a control at top 50 with a 17-high label and spacing 3 puts the label's top at 30.
    at = {c.left(), c.top() - l.height() - spacing_};
    break;
  case lpBelow:
    at = {c.left(), c.top() + c.height() + spacing_};
    break;
  case lpLeft:
    // Centred vertically: a 21-high control and a 17-high label give an offset of 2.
    at = {c.left() - l.width() - spacing_, c.top() + (c.height() - l.height()) / 2};
    break;
  case lpRight:
    at = {c.left() + c.width() + spacing_, c.top() + (c.height() - l.height()) / 2};
    break;
  }
  label_->move(at);
}

void CaptionLabel::followParent() {
  if (!label_)
    return;
  label_->setParent(control_->parentWidget());
  syncVisibility();
  place();
}

// A child that was never shown or hidden explicitly appears with its parent; the label
// then does the same.
void CaptionLabel::syncVisibility() {
  if (!control_->parentWidget())
    label_->hide(); // never a window of its own
  else if (control_->isVisible())
    label_->show();
  else if (control_->isHidden() && control_->testAttribute(Qt::WA_WState_ExplicitShowHide))
    label_->hide();
}

bool CaptionLabel::eventFilter(QObject *watched, QEvent *event) {
  if (watched == control_ && label_) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      place();
      break;
    case QEvent::ShowToParent:
      syncVisibility();
      break;
    case QEvent::HideToParent:
      label_->hide();
      break;
    case QEvent::EnabledChange:
      label_->setEnabled(control_->isEnabled());
      break;
    case QEvent::ParentChange:
      followParent();
      break;
    default:
      break;
    }
  }
  // Events are only observed, never consumed, so the control still gets them.
  return QObject::eventFilter(watched, event);
}
