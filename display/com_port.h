#pragma once

#include "display/com_port_error.h"
#include "display/com_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class SerialDevice;

// The device path of a port name: a name with a "/" is a path, any other name (e.g. "ttyUSB0")
// a device under /dev.
QString ComPortDevicePath(const QString &port);

// One serial port: its name and line settings (BaudRate, DataBits, Timeouts, ... inherited from
// TComSettings); opens and closes the device and writes to it. The line settings are read by Open.
class TComPort : public QObject, public TComSettings {
  Q_OBJECT

public:
  explicit TComPort(QObject *parent = nullptr);
  ~TComPort() override;

  const QString &Port() const { return port_; }
  // A different name is stored; an open port is closed and opened again under it (which may
  // raise).
  void SetPort(const QString &port);

  bool Connected() const { return device_ != nullptr; }

  // Opens the device and applies the settings; does nothing when connected. Raises EComPort
  // and leaves the port closed on failure.
  void Open();
  // Discards pending input and closes the device; does nothing when closed. The device is
  // closed even when the discarding fails, which then raises kind 5.
  void Close();
  // Writes all bytes and waits until the device has sent them, within the write timeouts.
  // Returns the number of bytes written; raises kind 2 when the write fails or times out.
  int WriteText(const QByteArray &bytes);

protected:
  // True when the open device has gone away (unplugged, its peer closed); a later write would
  // fail.
  bool DeviceHungUp() const;
  // Closes the device without reporting anything, for a device that has already failed.
  void CloseQuietly();

private:
  QString port_ = QStringLiteral("COM1");
  std::unique_ptr<SerialDevice> device_;
};
