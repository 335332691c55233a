/*
 * Checks BoundedValue, which reads a setting's stored text. An integer within the setting's
 * bounds, surrounding spaces allowed, is returned as is, and empty text gives the default without
 * a warning. A value out of bounds, too large for the integer type, fractional or not a number
 * gives the default and exactly one warning, which contains the key followed by "=".
 */
#include "counter/setting_bounds.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(SettingBounds, ValuesOutOfBoundsTakeTheDefaultWithAWarningNamingTheKey) {
  // Its default is 15 and its lower bound 1: "0" and "-5" fall back to 15 with a warning, while
  // "1" is kept.
  const BoundedSetting timeout{"DbTimeout", 15, 1, 3600};
  const struct {
    BoundedSetting setting;
    const char *stored;
    int value;
    bool warned;
  } cases[] = {
      {kRepeatWindowSetting, "3", 3, false},
      {kRepeatWindowSetting, " 0 ", 0, false},
      {kRepeatWindowSetting, "86400", 86400, false},
      {kRepeatWindowSetting, "", 3, false},
      // Negative, it once made the window some 49 days long.
      {kRepeatWindowSetting, "-1", 3, true},
      {kRepeatWindowSetting, "86401", 3, true},
      {kRepeatWindowSetting, "4294967297", 3, true}, // wraps to 1 as a 32-bit number
      {kRepeatWindowSetting, "99999999999999999999", 3, true},
      {kRepeatWindowSetting, "2.5", 3, true},
      {kRepeatWindowSetting, "abc", 3, true},
      {timeout, "0", 15, true},
      {timeout, "-5", 15, true},
      {timeout, "1", 1, false},
      {kTermidSetting, "0", 0, false},
      {kTermidSetting, "2147483647", 2147483647, false},
      {kTermidSetting, "-1", 0, true},
      {kTermidSetting, "2147483648", 0, true},
      {kTermidSetting, "pět", 0, true},
      {kTargetLoudnessSetting, "-23", -23, false},
      {kTargetLoudnessSetting, "", -18, false},
      {kTargetLoudnessSetting, "-40", -40, false},
      {kTargetLoudnessSetting, "-6", -6, false},
      {kTargetLoudnessSetting, "-41", -18, true},
      {kTargetLoudnessSetting, "0", -18, true},
      {kTargetLoudnessSetting, "18", -18, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    QStringList warnings;
    EXPECT_EQ(BoundedValue(c.setting, QString::fromLatin1(c.stored),
                           [&](const QString &warning) { warnings << warning; }),
              c.value);
    // ASSERT ends the case on a wrong count before warnings[0] is read.
    ASSERT_EQ(warnings.size(), c.warned ? 1 : 0);
    if (c.warned) {
      EXPECT_TRUE(warnings[0].contains(QString::fromLatin1(c.setting.key) + "="))
          << warnings[0].toStdString();
    }
  }
}
