#pragma once

#include <QCheckBox>
#include <QGroupBox>

// The in-house check box: the framework's check box under the property names that settings
// bind to. Click is raised whenever Checked changes, by the operator or by code.
class TCheckBoxX : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
  Q_PROPERTY(QString Caption READ text WRITE setText)

public:
  explicit TCheckBoxX(QWidget *parent = nullptr);

signals:
  void Click();
};

// A group box with a check box in its title (on the right); unticking it disables the
// controls inside.
class TCheckGroupBoxX : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
  Q_PROPERTY(QString Caption READ title WRITE setTitle)

public:
  explicit TCheckGroupBoxX(QWidget *parent = nullptr);

signals:
  void Click();
};
