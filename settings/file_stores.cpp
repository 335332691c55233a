/*
 * Maps each settings item onto a store kept in a file or the registry. The INI file and the record
 * file both go through one pair of templates that pick the typed read or write call by the item's
 * value class. The item's section and store name address the value in both files, while the
 * registry key uses the store name alone and keeps every value as text.
 */
#include "settings/file_stores.h"

#include "settings/nastaveni_item.h"

namespace {

// The INI file and the record file share the typed read and write calls; the item's current
// value is the default of a read.
template <class File> SettingValue readTyped(File &file, const TNastaveniItem &item) {
  const QString &section = item.Section();
  const QString &name = item.StoreName();
  // The item's current value is passed as the default, so a missing entry leaves it unchanged;
  // text classes fall out of the switch into the string call.
  switch (ValueClassOf(item.VCLType())) {
  case ValueClass::Boolean:
    return file.ReadBool(section, name, item.AsBoolean());
  case ValueClass::Integer:
    return file.ReadInteger(section, name, item.AsInteger());
  case ValueClass::Text:
    break;
  }
  return file.ReadString(section, name, item.AsString());
}

template <class File> void writeTyped(File &file, const TNastaveniItem &item) {
  const QString &section = item.Section();
  const QString &name = item.StoreName();
  switch (ValueClassOf(item.VCLType())) {
  case ValueClass::Boolean:
    return file.WriteBool(section, name, item.AsBoolean());
  case ValueClass::Integer:
    return file.WriteInteger(section, name, item.AsInteger());
  case ValueClass::Text:
    break;
  }
  file.WriteString(section, name, item.AsString());
}

} // namespace

SettingValue IniStore::Read(const TNastaveniItem &item) { return readTyped(ini_, item); }
void IniStore::Write(const TNastaveniItem &item) { writeTyped(ini_, item); }

SettingValue DataFileStore::Read(const TNastaveniItem &item) { return readTyped(file_, item); }
void DataFileStore::Write(const TNastaveniItem &item) { writeTyped(file_, item); }

SettingValue RegistryStore::Read(const TNastaveniItem &item) {
  return key_.ReadString(item.StoreName()).value_or(QString());
}

void RegistryStore::Write(const TNastaveniItem &item) {
  key_.WriteString(item.StoreName(), item.AsString());
}
