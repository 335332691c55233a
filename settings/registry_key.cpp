/*
 * Stores registry keys as folders and their values as one JSON object per key. A root handle picks
 * a folder under BaseFolder, and each "\"-separated part of the key path becomes a sub-folder,
 * found without regard to case or else created. Folder names escape "/", "%" and a leading ".",
 * and keyName undoes that, so matching always compares decoded key names. ReadString parses the
 * whole values file on every call. WriteString reads the file, adds or replaces one value, and
 * writes the whole object back through WriteFileAtomically.
 */
#include "settings/registry_key.h"

#include "data/error.h"
#include "settings/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <array>

namespace {

// Root handles run on from this one, and the table index is root - kFirstRoot: for example,
// 0x80000002 gives index 2, "HKEY_LOCAL_MACHINE".
constexpr quint32 kFirstRoot = 0x80000000u;
const std::array<const char *, 7> kRootNames = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// No key folder can get this name, because folderName escapes a leading ".".
const QString kValuesFile = QStringLiteral(".values");

// A key name as a folder name: "/" and "%" are escaped, and so is a leading ".", so that no key
// folder can be taken for the values file or for "." and "..".
QString folderName(const QString &keyName) {
  QString out;
  for (qsizetype i = 0; i < keyName.size(); ++i) {
    const QChar c = keyName[i];
    // Each escaped character becomes "%" and two upper-case hex digits: "a/b" gives "a%2Fb", ".x"
    // gives "%2Ex" and "%" gives "%25".
    if (c == u'/' || c == u'%' || (i == 0 && c == u'.'))
      out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
    else
      out += c;
  }
  return out;
}

QString keyName(const QString &folder) {
  QString out;
  for (qsizetype i = 0; i < folder.size(); ++i) {
    // A "%" followed by two hex digits is decoded, so "a%2Fb" gives "a/b". A "%" without them is
    // kept as it is.
    if (folder[i] == u'%' && i + 2 < folder.size()) {
      bool ok = false;
      const int code = folder.mid(i + 1, 2).toInt(&ok, 16);
      if (ok) {
        out += QChar(code);
        i += 2;
        continue;
      }
    }
    out += folder[i];
  }
  return out;
}

// The sub-folder of parent for a key name, matched without regard to case; created with the
// name's own spelling when missing. Empty when it can be neither found nor created.
QString openSubKey(const QString &parent, const QString &name) {
  // Hidden makes entries starting with "." visible too. The first folder whose decoded name
  // matches wins, so "Software" and "SOFTWARE" open the same key.
  const QDir dir(parent);
  for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    if (keyName(entry).compare(name, Qt::CaseInsensitive) == 0)
      return dir.filePath(entry);
  const QString path = dir.filePath(folderName(name));
  // An empty result makes the constructor stop, which leaves the key not open.
  return dir.mkdir(folderName(name)) ? path : QString();
}

[[noreturn]] void failedToSet(const QString &name) {
  throw Error(QStringLiteral("Failed to set data for '%1'").arg(name));
}

} // namespace

// Comparing with kFirstRoot first keeps the unsigned subtraction from wrapping. 0x80000007 gives
// index 7, which is past the table, so the result is empty.
QString RegistryRootName(quint32 root) {
  if (root < kFirstRoot || root - kFirstRoot >= kRootNames.size())
    return {};
  return QString::fromLatin1(kRootNames[root - kFirstRoot]);
}

// "hkey_current_user" gives 0x80000001.
quint32 RegistryRootHandle(const QString &name) {
  for (size_t i = 0; i < kRootNames.size(); ++i)
    if (name.compare(QLatin1String(kRootNames[i]), Qt::CaseInsensitive) == 0)
      return kFirstRoot + quint32(i);
  return 0;
}

QString RegistryKey::BaseFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/hlasatel/registry");
}

// folder_ is set only after every step succeeds, so any early return leaves isOpen false.
RegistryKey::RegistryKey(quint32 root, const QString &keyPath, Access access) : access_(access) {
  const QString rootName = RegistryRootName(root);
  if (rootName.isEmpty())
    return;
  QString folder = BaseFolder() + u'/' + rootName;
  if (!QDir().mkpath(folder))
    return;
  // Empty parts are skipped, so leading, trailing or doubled "\" separators add no level.
  for (const QString &part : keyPath.split(u'\\', Qt::SkipEmptyParts)) {
    folder = openSubKey(folder, part);
    if (folder.isEmpty())
      return;
  }
  folder_ = folder;
}

QJsonObject RegistryKey::readValues() const {
  QFile file(folder_ + u'/' + kValuesFile);
  // A key with no values file yet simply has no values.
  if (!file.exists())
    return {};
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  // This EFileError reaches callers of ReadString as it is. In WriteString it also escapes as
  // EFileError, since readValues runs before the try.
  if (error.error != QJsonParseError::NoError || !document.isObject())
    throw EFileError(QStringLiteral("The registry file \"%1\" is damaged: %2")
                         .arg(file.fileName(), error.errorString()));
  return document.object();
}

std::optional<QString> RegistryKey::ReadString(const QString &name) const {
  if (!isOpen())
    return std::nullopt;
  const QJsonObject values = readValues();
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it.key().compare(name, Qt::CaseInsensitive) != 0)
      continue;
    // A number, boolean or other JSON value stands for a non-string registry value.
    if (!it.value().isString())
      throw Error(QStringLiteral("Invalid data type for '%1'").arg(name));
    return it.value().toString();
  }
  return std::nullopt;
}

void RegistryKey::WriteString(const QString &name, const QString &value) {
  if (!isOpen() || access_ != Access::Full)
    failedToSet(name);
  QJsonObject values = readValues();
  // An existing name keeps its stored spelling, so writing "port" over "Port" does not add a
  // second entry.
  QString stored = name;
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
      stored = it.key();
      break;
    }
  // insert replaces a value of any type, so a number stored under the name becomes a string.
  values.insert(stored, value);
  // A failed file write is reported as the same "Failed to set data" error used for a key that is
  // not open.
  try {
    WriteFileAtomically(folder_ + u'/' + kValuesFile,
                        QJsonDocument(values).toJson(QJsonDocument::Indented));
  } catch (const EFileError &) {
    failedToSet(name);
  }
}
