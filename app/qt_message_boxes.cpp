/*
 * Shows each message in its own non-modal box that deletes itself on close, keyed in open_ by
 * caption and text. A repeat while the same box is open only raises its count. Closing the box
 * removes the key and logs the count when it is above zero.
 */
#include "app/qt_message_boxes.h"

#include "data/log_file.h"

#include <QMessageBox>
#include <QPushButton>

void QtMessageBoxes::show(const QString &text, int kind) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (kind) {
  case mkWarning:
    icon = QMessageBox::Warning;
    break;
  case mkError:
    icon = QMessageBox::Critical;
    break;
  case mkInformation:
    icon = QMessageBox::Information;
    break;
  case mkConfirmation:
    icon = QMessageBox::Question;
    break;
  }
  const QString key = MsgCaption(kind) + QStringLiteral(": ") + text;
  // The second identical message makes the count 1 and shows nothing.
  if (open_.contains(key)) {
    ++open_[key];
    return;
  }
  open_.insert(key, 0);
  auto *box = new QMessageBox(icon, MsgCaption(kind), text);
  box->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  QObject::connect(box, &QMessageBox::finished, box, [this, key] {
    // take removes the key, so the next identical message opens a new box.
    const int repeats = open_.take(key);
    if (repeats > 0)
      LogProgramLine(QStringLiteral("%1 (%2x znovu, zatímco bylo otevřeno)").arg(key).arg(repeats));
  });
  box->show();
}
