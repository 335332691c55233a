#pragma once

#include <QColor>
#include <QObject>

class QWidget;

// ColorEnter: the control's background while it holds the focus; the previous background
// comes back when the focus leaves. An invalid colour switches it off.
class FocusColor : public QObject {
  Q_OBJECT
public:
  explicit FocusColor(QWidget *control);

  QColor color() const { return color_; }
  void setColor(const QColor &color) { color_ = color; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *control_;
  QColor color_;
  QColor saved_;
};
