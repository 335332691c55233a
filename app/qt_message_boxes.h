#pragma once

#include "data/message_box.h"

#include <QHash>

// The program window's message boxes: a QMessageBox with the kind's icon and caption and one
// "Ok" button. The boxes are not modal: the counter goes on reading and announcing while one
// is open. A message that is already open is not shown again; its repeats are counted in
// LOGS/hlasatel.log when it is closed.
class QtMessageBoxes : public MessageBoxes {
public:
  void show(const QString &text, int kind) override;

private:
  // Repeats of each open message, by caption and text.
  QHash<QString, int> open_;
};
