#pragma once

#include <QColor>
#include <QTabWidget>

// The filter's tabbed pages: the selected tab filled with SelColor and its caption in the
// inverse colour, the others in TabColor.
class TPageControlX : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(QColor SelColor READ SelColor WRITE setSelColor)
  Q_PROPERTY(QColor TabColor READ TabColor WRITE setTabColor)

public:
  explicit TPageControlX(QWidget *parent = nullptr);

  QColor SelColor() const { return selColor_; }
  void setSelColor(const QColor &color);
  QColor TabColor() const { return tabColor_; }
  void setTabColor(const QColor &color);

private:
  void restyle();
  QColor selColor_ = Qt::blue;
  QColor tabColor_;
};

// A page that sets its boxes side by side from the left, each a third of the page's width
// less 2 pixels and the page's height less 2, 2 pixels apart. A box keeps its place when
// its neighbours are hidden.
class FilterBoxPage : public QWidget {
  Q_OBJECT
public:
  explicit FilterBoxPage(QWidget *parent = nullptr) : QWidget(parent) {}
  void addBox(QWidget *box);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QList<QWidget *> boxes_;
};
