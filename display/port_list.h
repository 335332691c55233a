#pragma once

#include <QString>
#include <QStringList>

// The machine's serial port names (e.g. "ttyS0", "ttyUSB0"), sorted alphabetically: the entries
// of the tty class folder that belong to a device. Serial ports that the kernel reserves without
// any hardware behind them (type 0) are left out. Raises EComPort kind 23 when the folder
// cannot be read.
QStringList EnumComPorts(const QString &ttyClassDir = QStringLiteral("/sys/class/tty"));
