#pragma once

#include <QString>
#include <functional>

// A whole-number setting: its INI key, its default and the values it may take.
struct BoundedSetting {
  const char *key;
  int byDefault;
  int min;
  int max;
};

// Seconds in which a chip read again at this terminal is not announced again.
inline constexpr BoundedSetting kRepeatWindowSetting{"RepeatWindow", 3, 0, 24 * 3600};
// The terminal whose counts the display shows between diners; 0 shows none.
inline constexpr BoundedSetting kTermidSetting{"Termid", 0, 0, 2147483647};
// The loudness (LUFS) the clips are evened out to: what the window's field offers.
inline constexpr BoundedSetting kTargetLoudnessSetting{"CilovaHlasitost", -18, -40, -6};

// The stored text of the setting as a number within its bounds. A value that is no whole
// number, overflows or lies outside the bounds is replaced by the default, and warn is told
// why, naming the key. An empty text is the default without a warning.
int BoundedValue(const BoundedSetting &setting, const QString &stored,
                 const std::function<void(const QString &)> &warn);
