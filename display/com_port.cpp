#include "display/com_port.h"

#include "display/serial_device.h"

#include <QDebug>

int BaudRateValue(TBaudRate rate, int customRate) {
  static const int rates[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                              14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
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
  auto device = CreateSerialDevice();
  if (const int error = device->open(ComPortDevicePath(port_)))
    throw EComPort(CE_OpenFailed, error, port_);
  if (const int error = device->applySettings(*this))
    throw EComPort(CE_SetStateFailed, error, port_); // the device closes as it goes
  device_ = std::move(device);
}

void TComPort::Close() {
  if (!Connected())
    return;
  const int error = device_->purge();
  device_.reset();
  if (error)
    throw EComPort(CE_PurgeFailed, error, port_);
}

bool TComPort::DeviceHungUp() const { return device_ && device_->hungUp(); }

void TComPort::CloseQuietly() { device_.reset(); }

int TComPort::WriteText(const QByteArray &bytes) {
  if (bytes.isEmpty())
    return 0;
  if (!Connected())
    throw EComPort(CE_WriteFailed, EBADF, port_);
  const TComTimeouts &t = Timeouts;
  const bool limited = t.WriteTotalMultiplier > 0 || t.WriteTotalConstant > 0;
  const qint64 limit = qint64(t.WriteTotalMultiplier) * bytes.size() + t.WriteTotalConstant;
  qsizetype written = 0;
  if (const int error =
          device_->write(bytes, limited ? int(std::min<qint64>(limit, INT_MAX)) : -1, &written))
    throw EComPort(CE_WriteFailed, error, port_);
  return int(written);
}
