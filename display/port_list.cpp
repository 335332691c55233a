#include "display/port_list.h"

#include "display/com_port_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>

namespace {

// True when the entry is a serial port that the kernel keeps without a device behind it.
bool IsUnknownSerialPort(const QString &entry) {
  QFile type(entry + QStringLiteral("/type"));
  if (!type.open(QIODevice::ReadOnly))
    return false;
  return type.readAll().trimmed() == "0";
}

} // namespace

QStringList EnumComPorts(const QString &ttyClassDir) {
  // QDir does not say why a folder cannot be listed; opendir does.
  DIR *dir = opendir(QFile::encodeName(ttyClassDir).constData());
  if (!dir)
    throw EComPort(CE_RegFailed, errno, QStringLiteral("registry read"));
  QStringList names;
  while (const dirent *entry = readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name.startsWith(QLatin1Char('.')))
      continue;
    const QString path = ttyClassDir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path + QStringLiteral("/device")) && !IsUnknownSerialPort(path))
      names << name;
  }
  closedir(dir);
  names.sort();
  return names;
}
