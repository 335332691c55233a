#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 1250, the 8-bit encoding of the stored formats (INI file, record file,
// display bytes). Characters the code page lacks become "?".
QByteArray toCp1250(const QString &text);
QString fromCp1250(const QByteArray &bytes);
