#pragma once

#include "data/message_box.h"

// The program window's message boxes: a modal QMessageBox with the kind's icon and caption and
// one "Ok" button.
class QtMessageBoxes : public MessageBoxes {
public:
  void show(const QString &text, int kind) override;
};
