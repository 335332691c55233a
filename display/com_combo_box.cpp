#include "display/com_combo_box.h"

#include "data/message_box.h"
#include "display/com_port.h"
#include "display/port_list.h"

TComComboBox::TComComboBox(QWidget *parent) : QComboBox(parent) {
  // Only the operator's choice reaches the port, never a selection made by program.
  connect(this, &QComboBox::activated, this, &TComComboBox::Picked);
}

void TComComboBox::SetComPort(TComPort *port) {
  disconnect(destroyedLink_);
  port_ = port;
  if (port)
    destroyedLink_ = connect(port, &QObject::destroyed, this, &TComComboBox::PortDestroyed);
  setCurrentIndex(port ? findText(port->Port(), Qt::MatchExactly) : currentIndex());
}

void TComComboBox::SetComProperty(TComProperty property) {
  property_ = property;
  if (property != cpPort)
    return;
  const QStringList names = EnumComPorts(TtyClassDir);
  clear();
  addItems(names);
  setCurrentIndex(port_ ? findText(port_->Port(), Qt::MatchExactly) : -1);
}

void TComComboBox::SetText(const QString &text) {
  int index = findText(text, Qt::MatchExactly);
  // A port the list lacks (a path such as /dev/serial/by-id/..., a pseudo-terminal) is kept
  // as an item of its own, or saving the settings would replace it by whatever is selected.
  if (index < 0 && !text.isEmpty()) {
    addItem(text);
    index = count() - 1;
  }
  if (index >= 0)
    setCurrentIndex(index);
}

void TComComboBox::ApplySettings() {
  if (!port_ || property_ != cpPort || currentIndex() < 0)
    return;
  // A slot must not let an exception into the event loop: a port that cannot be opened under
  // the new name is reported the way the program reports any other error.
  try {
    port_->SetPort(currentText());
  } catch (const Error &e) {
    ShowMsg(e.message(), mkError);
  }
}

void TComComboBox::Picked(int) {
  if (AutoApply)
    ApplySettings();
}

void TComComboBox::PortDestroyed() {
  port_ = nullptr;
  setCurrentIndex(count() > 0 ? 0 : -1);
}
