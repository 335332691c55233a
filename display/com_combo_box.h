#pragma once

#include "display/com_port.h"

#include <QComboBox>
#include <QPointer>

// Which setting of the linked port the box chooses.
enum TComProperty { cpNone, cpPort };

// A drop-down list of the machine's serial ports linked to a port: picking an item gives the
// port that name. Selecting by program (SetText, linking) never assigns the port.
class TComComboBox : public QComboBox {
  Q_OBJECT
  // The chosen text; assigning selects the equal item, added to the list when missing (an
  // empty text changes nothing).
  Q_PROPERTY(QString Text READ Text WRITE SetText USER true)

public:
  explicit TComComboBox(QWidget *parent = nullptr);

  TComPort *ComPort() const { return port_; }
  // Links a port (nullptr unlinks) and selects the item equal to its name, or none.
  void SetComPort(TComPort *port);

  TComProperty ComProperty() const { return property_; }
  // cpPort fills the list with the machine's serial ports (raises EComPort kind 23 when they
  // cannot be listed).
  void SetComProperty(TComProperty property);

  // Pick assigns the port at once; otherwise ApplySettings does.
  bool AutoApply = true;
  void ApplySettings();

  QString Text() const { return currentText(); }
  void SetText(const QString &text);

  // Where the port list comes from; the system's tty class folder unless a test says otherwise.
  QString TtyClassDir = QStringLiteral("/sys/class/tty");

private:
  void Picked(int index);
  void PortDestroyed();

  QPointer<TComPort> port_;
  TComProperty property_ = cpNone;
  QMetaObject::Connection destroyedLink_;
};
