/*
 * Implements the in-house line edit: a key filter chosen by Permission, decimal-separator
 * handling, Enter handling passed to extras_, inside-help painting and an optional push button
 * over its right end. The button's geometry is recomputed on each resize and whenever its presence
 * or width changes. The text margin reserves the same width, so text never runs under the button.
 * The button's enabled state follows either the read-only flag or BtnEnabled and is refreshed
 * whenever either changes.
 */
#include "controls/edit_x.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

TEditX::TEditX(QWidget *parent) : QLineEdit(parent), button_(new QPushButton(this)) {
  button_->setText(QStringLiteral("..."));
  // NoFocus keeps a click on the button from taking the focus from the text; the arrow cursor
  // replaces the text cursor inherited from the edit.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->hide();
  connect(button_, &QPushButton::clicked, this, &TEditX::ButtonClick);
}

void TEditX::setHasButton(bool on) {
  hasButton_ = on;
  button_->setVisible(on);
  // The right text margin equals the button width, so typed text stops before the button.
  setTextMargins(0, 0, on ? buttonWidth_ : 0, 0);
  layoutButton();
}

QString TEditX::BtnCaption() const { return button_->text(); }
void TEditX::setBtnCaption(const QString &caption) { button_->setText(caption); }

void TEditX::setButtonWidth(int width) {
  buttonWidth_ = width;
  // Reapplies the current HasButton state so that the margin and the button geometry take the new
  // width.
  setHasButton(hasButton_);
}

void TEditX::setBtnEnabled(bool on) {
  btnEnabled_ = on;
  updateButtonState();
}

void TEditX::setBtnControl(TBtnControl control) {
  btnControl_ = control;
  updateButtonState();
}

void TEditX::updateButtonState() {
  // With bcSelf only BtnEnabled counts; otherwise the button is enabled exactly when the edit is
  // not read-only.
  button_->setEnabled(btnControl_ == bcSelf ? btnEnabled_ : !isReadOnly());
}

void TEditX::layoutButton() {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  const QRect inner = rect().adjusted(frame, frame, -frame, -frame);
  // Right-aligned inside the frame: at width 100 and frame 2 the inner right edge is 97, so a
  // 19-pixel button spans x 79 to 97.
  button_->setGeometry(inner.right() + 1 - buttonWidth_, inner.top(), buttonWidth_, inner.height());
}

void TEditX::resizeEvent(QResizeEvent *event) {
  QLineEdit::resizeEvent(event);
  layoutButton();
}

double TEditX::ValDouble() const {
  bool ok = false;
  // Commas become points before parsing, so "1,5" gives 1.5; empty or unparsable text gives 0.
  const double value = QString(text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok ? value : 0.0;
}

void TEditX::setValDouble(double value) {
  // The shortest text that reads back as the same value, e.g. 0.1 as "0.1"; a set separator then
  // replaces the point.
  QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!extras_.separator.isNull())
    shortest.replace(QLatin1Char('.'), extras_.separator);
  setText(shortest);
}

bool TEditX::permits(QChar typed) const {
  const QString current = text();
  const bool digit = typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
  const bool minus = typed == QLatin1Char('-');
  switch (permission_) {
  case OnlyNumbers: {
    if (typed == QLatin1Char(',') || typed == QLatin1Char('.')) {
      // The separator replacement must not make a second decimal point either.
      const QChar stored = extras_.separator.isNull() ? typed : extras_.separator;
      return !current.contains(typed) && !current.contains(stored);
    }
    // A minus is accepted only into empty text.
    return digit || (minus && current.isEmpty());
  }
  case OnlyHex:
    return digit || (typed >= QLatin1Char('A') && typed <= QLatin1Char('F')) ||
           (typed >= QLatin1Char('a') && typed <= QLatin1Char('f'));
  case WithoutNumbers:
    return !digit;
  case OnlyInteger:
    return digit || (minus && current.isEmpty());
  // pmNone and NoWrite let every character through here.
  case pmNone:
  case NoWrite:
    break;
  }
  return true;
}

void TEditX::keyPressEvent(QKeyEvent *event) {
  const QString typed = event->text();
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only single printable characters are filtered; control keys and Enter pass on.
  if (!enter && typed.size() == 1 && typed[0].isPrint() && !permits(typed[0])) {
    event->accept();
    return;
  }
  if (enter) {
    // extras_ decides whether Enter moves the focus, and is given a callback that steps forward or
    // backward.
    if (extras_.takeEnter(event, [this](bool forward) { focusNextPrevChild(forward); })) {
      event->accept();
      return;
    }
    // A single-line edit keeps no line break; the key still reaches the dialog's default
    // button through the framework.
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString stored = extras_.separated(typed);
  // When extras_ maps the typed text to a different text, that text is inserted instead, unless
  // the edit is read-only.
  if (stored != typed && !isReadOnly()) {
    insert(stored);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TEditX::paintEvent(QPaintEvent *event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  // Drawn after the base painting, so the inside help lies over the contents area; whether the
  // text is empty is passed along.
  extras_.paintInsideHelp(painter, area, 2, text().isEmpty());
}

void TEditX::changeEvent(QEvent *event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange)
    extras_.applyBackground();
  else if (event->type() == QEvent::ReadOnlyChange)
    updateButtonState();
}

void TEditX::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  update();
}
