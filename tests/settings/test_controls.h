#pragma once

#include <QWidget>

// Small controls carrying the property names the settings bind to, as the in-house controls do.

class TCheckBoxX : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Checked MEMBER checked)
public:
  using QWidget::QWidget;
  bool checked = false;
};

class TEditX : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Text MEMBER text)
public:
  using QWidget::QWidget;
  QString text;
};

class TSpinEditX : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Value MEMBER value)
public:
  using QWidget::QWidget;
  int value = 0;
};

class TComboBoxX : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int ItemIndex MEMBER itemIndex)
  Q_PROPERTY(int SelectedIntValue MEMBER selectedIntValue)
  Q_PROPERTY(QString Text MEMBER text)
public:
  using QWidget::QWidget;
  int itemIndex = -1;
  int selectedIntValue = 0;
  QString text;
};

class TLabelX : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER caption)
  Q_PROPERTY(QString Text READ text) // read-only
public:
  using QWidget::QWidget;
  QString caption;
  QString text() const { return caption; }
};

// A control whose bound property is an enumeration.
class TShapeX : public QWidget {
  Q_OBJECT
  Q_PROPERTY(Shape ItemIndex MEMBER shape)
public:
  enum Shape { stRectangle, stCircle, stEllipse };
  Q_ENUM(Shape)
  using QWidget::QWidget;
  Shape shape = stRectangle;
};
