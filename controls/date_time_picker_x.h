/*
 * Declares the date picker; its caption and focus colour are helper members bound to the widget,
 * while Enter-as-Tab is a flag and a focus target that keyPressEvent hands to EnterAsTab.
 */
#pragma once

#include "controls/caption_label.h"
#include "controls/focus_color.h"

#include <QDateEdit>
#include <QPointer>

// The in-house date picker: a travelling caption, a background colour while it holds the
// focus, and Enter-as-Tab.
class TDateTimePickerX : public QDateEdit {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE setLabelSpacing)
  Q_PROPERTY(QColor ColorEnter READ ColorEnter WRITE setColorEnter)
  Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)
  Q_PROPERTY(QWidget *NextFocus READ NextFocus WRITE setNextFocus)

public:
  explicit TDateTimePickerX(QWidget *parent = nullptr);

  HLASATEL_CAPTION_ACCESSORS
  QColor ColorEnter() const { return focusColor_.color(); }
  void setColorEnter(const QColor &color) { focusColor_.setColor(color); }
  bool TabOnEnter() const { return tabOnEnter_; }
  void setTabOnEnter(bool on) { tabOnEnter_ = on; }
  QWidget *NextFocus() const { return nextFocus_; }
  void setNextFocus(QWidget *next) { nextFocus_ = next; }

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  CaptionLabel caption_{this};
  FocusColor focusColor_{this};
  // Off by default, so Enter keeps its normal meaning until set.
  bool tabOnEnter_ = false;
  // A QPointer reads back as null once the target widget is destroyed, so it never dangles.
  QPointer<QWidget> nextFocus_;
};
