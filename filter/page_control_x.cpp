/*
 * Styles the filter's tab bar through a style sheet rebuilt whenever either colour changes, and
 * lays out box pages in fixed thirds of their width.
 */
#include "filter/page_control_x.h"

#include <QTabBar>

TPageControlX::TPageControlX(QWidget *parent) : QTabWidget(parent) {
  tabColor_ = palette().color(QPalette::Button);
  restyle();
}

void TPageControlX::setSelColor(const QColor &color) {
  selColor_ = color;
  restyle();
}

void TPageControlX::setTabColor(const QColor &color) {
  tabColor_ = color;
  restyle();
}

void TPageControlX::restyle() {
  // Each channel is inverted, so the default blue (0,0,255) gives yellow (255,255,0) for the
  // selected caption.
  const QColor inverse(255 - selColor_.red(), 255 - selColor_.green(), 255 - selColor_.blue());
  tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { background: %1; padding: 3px 8px; }"
                                         "QTabBar::tab:selected { background: %2; color: %3; }")
                              .arg(tabColor_.name(), selColor_.name(), inverse.name()));
}

void FilterBoxPage::addBox(QWidget *box) {
  box->setParent(this);
  boxes_ << box;
}

void FilterBoxPage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A 300-pixel page gives boxes 98 wide at x 0, 100 and 200.
  const int boxWidth = width() / 3 - 2;
  for (int i = 0; i < boxes_.size(); ++i)
    boxes_[i]->setGeometry(i * (boxWidth + 2), 0, boxWidth, height() - 2);
}
