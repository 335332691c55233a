/*
 * Parses a stored setting into an integer within its bounds, falling back to the default with a
 * warning.
 */
#include "counter/setting_bounds.h"

int BoundedValue(const BoundedSetting &setting, const QString &stored,
                 const std::function<void(const QString &)> &warn) {
  const QString text = stored.trimmed();
  if (text.isEmpty())
    return setting.byDefault;
  bool ok = false;
  // A 64-bit parse makes a value such as 3000000000 for Termid fail the bounds check instead of
  // wrapping.
  const qlonglong value = text.toLongLong(&ok);
  if (ok && value >= setting.min && value <= setting.max)
    return int(value);
  warn(QStringLiteral("Setting %1=%2 is not a whole number from %3 to %4; %5 is used")
           .arg(QString::fromLatin1(setting.key), stored)
           .arg(setting.min)
           .arg(setting.max)
           .arg(setting.byDefault));
  return setting.byDefault;
}
