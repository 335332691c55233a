#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QKeyEvent;
class QPainter;

// What the in-house edit and combo box add to their framework control alike: background
// colours by enabled state, the grey hint text of an empty control, Enter-as-Tab and the
// decimal separator replacement.
class InputExtras {
public:
  // roles: the palette roles that carry the control's background.
  InputExtras(QWidget *control, std::vector<QPalette::ColorRole> roles);

  QColor color() const { return color_; }
  void setColor(const QColor &color);
  QColor colorDis() const { return colorDis_; }
  void setColorDis(const QColor &color);
  // Call when the control's enabled state has changed.
  void applyBackground();

  QString insideHelpText;
  bool insideHelpActive = false;
  QFont insideHelpFont;
  QColor insideHelpColor{128, 128, 128};
  // Draws the hint into area, indent pixels from its left, when the control is empty.
  void paintInsideHelp(QPainter &painter, const QRect &area, int indent, bool empty) const;

  bool tabOnEnter = false;
  QPointer<QWidget> nextFocus;
  // Enter with tabOnEnter: focus to nextFocus when it is set and enabled, else through
  // moveInTabOrder(forward). Returns whether the key was taken.
  bool takeEnter(const QKeyEvent *event, const std::function<void(bool)> &moveInTabOrder) const;

  QChar separator;
  // The typed text with "," or "." replaced by the separator when one is set.
  QString separated(const QString &typed) const;

private:
  QWidget *control_;
  std::vector<QPalette::ColorRole> roles_;
  QColor color_;
  QColor colorDis_;
};

// Accessors of the InputExtras member extras_, for the Q_PROPERTY lines of each control.
#define HLASATEL_INPUT_ACCESSORS                                                                   \
  bool TabOnEnter() const { return extras_.tabOnEnter; }                                           \
  void setTabOnEnter(bool on) { extras_.tabOnEnter = on; }                                         \
  QWidget *NextFocus() const { return extras_.nextFocus; }                                         \
  void setNextFocus(QWidget *next) { extras_.nextFocus = next; }                                   \
  QChar Separator() const { return extras_.separator; }                                            \
  void setSeparator(QChar separator) { extras_.separator = separator; }                            \
  QColor Color() const { return extras_.color(); }                                                 \
  void setColor(const QColor &color) { extras_.setColor(color); }                                  \
  QColor ColorDis() const { return extras_.colorDis(); }                                           \
  void setColorDis(const QColor &color) { extras_.setColorDis(color); }                            \
  QString InsideHelpText() const { return extras_.insideHelpText; }                                \
  void setInsideHelpText(const QString &text) {                                                    \
    extras_.insideHelpText = text;                                                                 \
    update();                                                                                      \
  }                                                                                                \
  bool InsideHelpActive() const { return extras_.insideHelpActive; }                               \
  void setInsideHelpActive(bool on) {                                                              \
    extras_.insideHelpActive = on;                                                                 \
    update();                                                                                      \
  }                                                                                                \
  QFont InsideHelpFont() const { return extras_.insideHelpFont; }                                  \
  void setInsideHelpFont(const QFont &font) {                                                      \
    extras_.insideHelpFont = font;                                                                 \
    update();                                                                                      \
  }                                                                                                \
  QColor InsideHelpColor() const { return extras_.insideHelpColor; }                               \
  void setInsideHelpColor(const QColor &color) {                                                   \
    extras_.insideHelpColor = color;                                                               \
    update();                                                                                      \
  }

// Enter-as-Tab: with tabOnEnter, the Enter key gives the focus to next when it is set and
// enabled, else moves it through moveInTabOrder(forward; backward with Shift). Returns
// whether the key was taken (the caller then discards it).
bool EnterAsTab(const QKeyEvent *event, bool tabOnEnter, QWidget *next,
                const std::function<void(bool)> &moveInTabOrder);
