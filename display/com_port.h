#pragma once

#include "display/com_port_error.h"
#include "display/com_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class SerialDevice;
class SerialWriter;

using SerialDeviceFactory = std::function<std::unique_ptr<SerialDevice>()>;

// The device path of a port name: a name with a "/" is a path, any other name (e.g. "ttyUSB0")
// a device under /dev.
QString ComPortDevicePath(const QString &port);

// One serial port: its name and line settings (BaudRate, DataBits, Timeouts, ... inherited from
// TComSettings); opens and closes the device and writes to it. The line settings are read by Open.
// The open device is written by a thread of its own (SerialWriter), in the order of the calls.
class TComPort : public QObject, public TComSettings {
  Q_OBJECT

public:
  explicit TComPort(QObject *parent = nullptr);
  ~TComPort() override;

  const QString &Port() const { return port_; }
  // A different name is stored; an open port is closed and opened again under it (which may
  // raise).
  void SetPort(const QString &port);

  bool Connected() const { return writer_ != nullptr; }
  // Opens other devices than the system's from now on (a line paced like real hardware in tests
  // and benchmarks); an empty factory restores the system's.
  void UseDeviceFactory(SerialDeviceFactory factory);

  // Opens the device and applies the settings; does nothing when connected. Raises EComPort
  // and leaves the port closed on failure.
  void Open();
  // Discards pending input, lets queued bytes go out (each write within its time limit) and
  // closes the device; does nothing when closed. The device is closed even when the discarding
  // fails, which then raises kind 5.
  void Close();
  // Writes all bytes and waits until the device has sent them, within the write timeouts.
  // Returns the number of bytes written; raises kind 2 when the write fails or times out.
  int WriteText(const QByteArray &bytes);
  // Queues the bytes to be written within the write timeouts and returns at once. Raises kind 2
  // when the port is closed or when a write queued before has failed since the last call; the
  // bytes are then not queued.
  void QueueText(const QByteArray &bytes);

protected:
  // True when the open device has gone away (unplugged, its peer closed); a later write would
  // fail.
  bool DeviceHungUp() const;
  // Closes the device without reporting anything, for a device that has already failed.
  void CloseQuietly();

private:
  void RaiseWriteFailure();

  QString port_; // nothing set: no port is opened
  SerialDeviceFactory deviceFactory_;
  std::unique_ptr<SerialWriter> writer_;
};
