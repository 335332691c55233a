/*
 * Both constructors forward toggled to Click, so Click fires on every change of Checked, whoever
 * makes it.
 */
#include "controls/check_box_x.h"

TCheckBoxX::TCheckBoxX(QWidget *parent) : QCheckBox(parent) {
  connect(this, &QCheckBox::toggled, this, &TCheckBoxX::Click);
}

TCheckGroupBoxX::TCheckGroupBoxX(QWidget *parent) : QGroupBox(parent) {
  setCheckable(true);
  setAlignment(Qt::AlignRight);
  connect(this, &QGroupBox::toggled, this, &TCheckGroupBoxX::Click);
}
