#pragma once

#include "settings/data_file.h"
#include "settings/ini_file.h"
#include "settings/registry_key.h"
#include "settings/settings_store.h"

// The INI file: booleans as "1"/"0", integers as decimal text, texts verbatim, each under the
// item's section. A missing key or unreadable value reads as the item's current value.
class IniStore : public SettingsStore {
public:
  explicit IniStore(const QString &fileName) : ini_(fileName) {}
  SettingValue Read(const TNastaveniItem &item) override;
  void Write(const TNastaveniItem &item) override;

private:
  IniFile ini_;
};

// A registry key: every value is a string; a missing value reads as the empty text.
class RegistryStore : public SettingsStore {
public:
  RegistryStore(quint32 root, const QString &keyPath, RegistryKey::Access access)
      : key_(root, keyPath, access) {}
  SettingValue Read(const TNastaveniItem &item) override;
  void Write(const TNastaveniItem &item) override;

private:
  RegistryKey key_;
};

// The scrambled record file, records named by the item's section and store name. A missing
// record reads as the item's current value.
class DataFileStore : public SettingsStore {
public:
  explicit DataFileStore(const QString &fileName) : file_(fileName) {}
  SettingValue Read(const TNastaveniItem &item) override;
  void Write(const TNastaveniItem &item) override;

private:
  TDataFile file_;
};
