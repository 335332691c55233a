#include "app/qt_message_boxes.h"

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
  QMessageBox box(icon, MsgCaption(kind), text);
  box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  box.exec();
}
