/*
 * Builds the message of a serial port failure from its kind and the port's name, and keeps the
 * kind and the system error number for callers. The text is fixed at construction: KindText gives
 * the wording for a kind, and PortPart adds either the port or a note that the setting is blank.
 */
#include "display/com_port_error.h"

namespace {

// The program's one port is the customer display's, named by the setting DispCom; an empty
// name is that setting left blank.
QString PortPart(const QString &portName) {
  return portName.isEmpty() ? QStringLiteral(": DispCom is not set")
                            : QStringLiteral(" on ") + portName;
}

} // namespace

EComPort::EComPort(int errorKind, int systemError, const QString &portName)
    : Error(QStringLiteral("COM Port Error: ") + KindText(errorKind) + PortPart(portName)),
      errorKind_(errorKind), systemError_(systemError) {}

QString EComPort::KindText(int errorKind) {
  switch (errorKind) {
  case CE_OpenFailed:
    return QStringLiteral("Unable to open com port");
  case CE_WriteFailed:
    return QStringLiteral("WriteFile function failed");
  case CE_PurgeFailed:
    return QStringLiteral("PurgeComm function failed");
  case CE_SetStateFailed:
    return QStringLiteral("SetCommState function failed");
  case CE_SetTimeoutsFailed:
    return QStringLiteral("SetCommTimeouts failed");
  case CE_SetupComFailed:
    return QStringLiteral("SetupComm function failed");
  case CE_RegFailed:
    return QStringLiteral("Registry error");
  default:
    // A number outside the enum still gives a message, with the number in it.
    return QStringLiteral("Unknown error %1").arg(errorKind);
  }
}
