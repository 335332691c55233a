#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The registry's predefined root keys, by handle: HKEY_CLASSES_ROOT is 0x80000000, then
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_PERFORMANCE_DATA,
// HKEY_CURRENT_CONFIG and HKEY_DYN_DATA up to 0x80000006. Empty for any other handle.
QString RegistryRootName(quint32 root);
// The handle of a root key name; 0 for an unknown name.
quint32 RegistryRootHandle(const QString &name);

// A registry key kept in the user's configuration folder: each key is a folder under
// $XDG_CONFIG_HOME/hlasatel/registry/<root name>/<key path> and its values are one small
// JSON file (".values") in that folder. Key and value names match without regard to case, as
// in the registry. A value that is a JSON text is a string value; anything else stands for a
// value of another type.
class RegistryKey {
public:
  enum class Access { Read, Full };

  // Opens the key path (parts separated by "\") under the root, creating what is missing. A
  // key that cannot be opened or created is not reported here: it reads nothing and refuses
  // every write.
  RegistryKey(quint32 root, const QString &keyPath, Access access);

  bool isOpen() const { return !folder_.isEmpty(); }
  // The folder that holds the key's values; empty when the key is not open.
  const QString &folder() const { return folder_; }

  // The string value of that name; none when the key is not open or has no such value.
  // Throws Error "Invalid data type for '<name>'" for a value of another type.
  std::optional<QString> ReadString(const QString &name) const;
  // Stores a string value, replacing a value of the same name. Throws Error
  // "Failed to set data for '<name>'" when the key is not open for writing or the value cannot
  // be stored.
  void WriteString(const QString &name, const QString &value);

  // Where the root keys live: the user's configuration folder + "/hlasatel/registry".
  static QString BaseFolder();

private:
  QJsonObject readValues() const;

  QString folder_;
  Access access_;
};
