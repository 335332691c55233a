/*
 * Drives a serial port: a rate enum becomes bits per second and a port name becomes a device path,
 * and TComPort opens, writes to and closes a SerialDevice that is handed to a SerialWriter. The
 * writer's existence is the connected state: Open creates it last, and Close and CloseQuietly
 * destroy it. Write failures come to light later, because QueueText and WriteText first take and
 * raise any failure the writer has recorded.
 */
#include "display/com_port.h"

#include "display/serial_device.h"
#include "display/serial_writer.h"

#include <QDebug>

int BaudRateValue(TBaudRate rate, int customRate) {
  static const int rates[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                              14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
  // The table follows the enum's order; brCustom (0) never reads it.
  return rate == brCustom ? customRate : rates[rate];
}

QString ComPortDevicePath(const QString &port) {
  return port.contains(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

TComPort::TComPort(QObject *parent) : QObject(parent) {}

TComPort::~TComPort() { CloseQuietly(); }

void TComPort::SetPort(const QString &port) {
  if (port == port_)
    return;
  port_ = port;
  if (Connected()) {
    CloseQuietly(); // what the old device failed to discard no longer matters
    Open();
  }
}

void TComPort::Open() {
  if (Connected())
    return;
  // An empty name would open the folder /dev.
  if (port_.isEmpty())
    throw EComPort(CE_OpenFailed, ENOENT, port_);
  // An empty factory falls back to the system's device.
  auto device = deviceFactory_ ? deviceFactory_() : CreateSerialDevice();
  if (const int error = device->open(ComPortDevicePath(port_)))
    throw EComPort(CE_OpenFailed, error, port_);
  if (const int error = device->applySettings(*this))
    throw EComPort(CE_SetStateFailed, error, port_); // the device closes as it goes
  // The writer is made only after both steps succeed, so a failure leaves Connected() false.
  writer_ = std::make_unique<SerialWriter>(std::move(device));
}

void TComPort::UseDeviceFactory(SerialDeviceFactory factory) {
  deviceFactory_ = std::move(factory);
}

void TComPort::Close() {
  if (!Connected())
    return;
  const int error = writer_->Purge();
  // The writer is reset before raising, so the port ends up closed even when the purge failed.
  writer_.reset();
  if (error)
    throw EComPort(CE_PurgeFailed, error, port_);
}

bool TComPort::DeviceHungUp() const { return writer_ && writer_->HungUp(); }

void TComPort::CloseQuietly() { writer_.reset(); }

int TComPort::WriteText(const QByteArray &bytes) {
  if (bytes.isEmpty())
    return 0;
  QueueText(bytes);
  writer_->WaitIdle();
  RaiseWriteFailure();
  return int(bytes.size());
}

void TComPort::QueueText(const QByteArray &bytes) {
  if (bytes.isEmpty())
    return;
  if (!Connected())
    throw EComPort(CE_WriteFailed, EBADF, port_);
  RaiseWriteFailure();
  const TComTimeouts &t = Timeouts;
  const bool limited = t.WriteTotalMultiplier > 0 || t.WriteTotalConstant > 0;
  // With the defaults of 100 and 1000, 20 bytes may take 3000 ms; -1 tells the writer there is no
  // limit.
  const qint64 limit = qint64(t.WriteTotalMultiplier) * bytes.size() + t.WriteTotalConstant;
  writer_->Queue(bytes, limited ? int(std::min<qint64>(limit, INT_MAX)) : -1);
}

void TComPort::RaiseWriteFailure() {
  if (const int error = writer_->TakeFailure())
    throw EComPort(CE_WriteFailed, error, port_);
}
