#pragma once

#include "display/com_settings.h"

#include <QByteArray>
#include <QString>
#include <memory>

// One open serial device of the platform. Every call returns 0 or the system's error code.
// hungUp and purge may be called while another thread is in write.
class SerialDevice {
public:
  virtual ~SerialDevice() = default;

  // Opens an existing device for writing, held exclusively against other programs.
  virtual int open(const QString &path) = 0;
  // Applies the line settings; on failure the device stays open.
  virtual int applySettings(const TComSettings &settings) = 0;
  // Writes every byte and waits until the device has sent them, for at most timeoutMs
  // (negative: no limit); *written tells how many bytes the device took. A write that runs out
  // of time drops what it left queued.
  virtual int write(const QByteArray &bytes, int timeoutMs, qsizetype *written) = 0;
  // True when the device has gone away under the open handle (unplugged, peer closed).
  virtual bool hungUp() const = 0;
  // Discards whatever has been received and not read.
  virtual int purge() = 0;
  // Releases the device; does nothing when it is not open.
  virtual void close() = 0;
};

// The platform's serial device.
std::unique_ptr<SerialDevice> CreateSerialDevice();
