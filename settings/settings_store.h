#pragma once

#include "settings/setting_value.h"

class TNastaveniItem;

// One store of setting values, open for the length of one load or save. Read gives the value
// the item is to hold; Write stores the item's value. Each store keeps the value under the
// item's store name.
class SettingsStore {
public:
  virtual ~SettingsStore() = default;
  virtual SettingValue Read(const TNastaveniItem &item) = 0;
  virtual void Write(const TNastaveniItem &item) = 0;
};
