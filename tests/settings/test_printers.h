#pragma once

#include "settings/setting_value.h"

#include <ostream>

// Readable values in test failure messages.
inline void PrintTo(const SettingValue &value, std::ostream *out) {
  *out << value.kindName().toStdString() << "(" << value.toText().toStdString() << ")";
}
