#include "display/display_pok.h"

#include "data/cp1250.h"
#include "display/display_log.h"

#include <cstring>

namespace {

const char kClearDisplay = 0x0C;
const char kClearLine = 0x18;

} // namespace

QByteArray DisplayTextBytes(const QString &text) {
  QByteArray bytes = toCp1250(text.left(kMaxDisplayText));
  for (char &byte : bytes)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F)
      byte = '?';
  return bytes;
}

TDisplayPok::TDisplayPok(QObject *parent) : TComPort(parent) {}

void TDisplayPok::SetTTypDisplay(::TTypDisplay type) {
  type_ = type;
  Cols = 20;
  Rows = 2;
}

void TDisplayPok::EnsureConnected() {
  // A display unplugged since the last call is noticed here, so that one plugged back in
  // meanwhile gets this call's output.
  if (Connected() && DeviceHungUp())
    DropConnection(EComPort(CE_WriteFailed, EIO, Port()));
  if (!Connected() && AutoConnect)
    Connect();
}

void TDisplayPok::Connect() {
  try {
    Open();
  } catch (const EComPort &e) {
    if (absentReported_ != Port())
      ReportAbsent(QStringLiteral("not available"), e);
    return;
  }
  if (absentReported_) {
    DisplayLog(QStringLiteral("Customer display connected on %1").arg(Port()));
    absentReported_.reset();
  }
  if (type_ == tdVirtuos)
    Send(QByteArray(1, kClearDisplay));
}

void TDisplayPok::ClearDisplay() {
  EnsureConnected();
  if (type_ == tdVirtuos)
    Send(QByteArray(1, kClearDisplay));
}

void TDisplayPok::ClearLine() {
  if (type_ == tdVirtuos)
    Send(QByteArray(1, kClearLine));
}

void TDisplayPok::GotoXY(uint8_t col, uint8_t row) {
  if (col > Cols)
    col = Cols;
  if (type_ == tdVirtuos)
    Send(QByteArray("\x1b\x6c", 2) + char(col) + char(row));
}

void TDisplayPok::WriteLine(uint8_t row, const QString &text, uint8_t alignment, bool clearFirst) {
  EnsureConnected();
  if (!Connected())
    return;
  if (row > Rows)
    row = Rows;
  GotoXY(1, row);
  if (clearFirst)
    ClearLine();
  const QByteArray bytes = DisplayTextBytes(text);
  // The display's own 8-bit arithmetic: a text longer than the line wraps around 256.
  const auto length = static_cast<uint8_t>(bytes.size());
  if (alignment == daRight)
    GotoXY(static_cast<uint8_t>(Cols - length + 1), row);
  else if (alignment == daCenter)
    GotoXY(static_cast<uint8_t>(Cols / 2 - length / 2 + 1), row);
  if (type_ == tdVirtuos)
    Send(bytes);
}

bool TDisplayPok::Send(const QByteArray &bytes) {
  if (!Connected())
    return false;
  try {
    QueueText(bytes); // the caller goes on while the line sends them
    return true;
  } catch (const EComPort &e) {
    DropConnection(e);
    return false;
  }
}

void TDisplayPok::DropConnection(const EComPort &error) {
  // The display went away (adapter pulled, cable cut): carry on without it and let a later
  // call connect again.
  CloseQuietly();
  if (absentReported_ != Port())
    ReportAbsent(QStringLiteral("lost"), error);
}

void TDisplayPok::ReportAbsent(const QString &what, const EComPort &error) {
  // No port named is the setting left blank: no device was tried, so no system error.
  if (Port().isEmpty())
    DisplayLog(QStringLiteral("Customer display %1: DispCom is not set").arg(what));
  else
    DisplayLog(QStringLiteral("Customer display %1: %2 (system error %3: %4)")
                   .arg(what, error.message())
                   .arg(error.SystemError())
                   .arg(QString::fromLocal8Bit(strerror(error.SystemError()))));
  absentReported_ = Port();
}
