/*
 * Drives the loading and saving of all settings items and their transfer to and from bound
 * controls. LoadConf and SaveConf both go through runWithStores, which fires the before-event and
 * hands a map of open stores to a walk over the items. Afterwards it closes the stores and fires
 * the after-event, even when the walk fails. A store is used only when usableStores finds its
 * configuration filled in, and items of any other store are skipped without error. ItemByValueName
 * can reload one active item through pendingName_, guarded by the loading_ depth.
 */
#include "settings/nastaveni_x.h"

#include "data/text_utils.h"
#include "settings/control_property.h"
#include "settings/db_stores.h"
#include "settings/file_stores.h"

#include <QDir>
#include <map>

namespace {

// A text in double quotes, with quotes inside doubled.
QString quoted(const QString &text) {
  QString inner = text;
  return u'"' + inner.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Names compare with only the letters A-Z folded, so "datasource" finds "DataSource" but an
// accented letter must match exactly.
bool sameName(const QString &a, const QString &b) {
  // sameName("datasource", "DataSource") is true, but an accented letter and its capital, such as
  // á and Á, do not match.
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode();
    char16_t y = b[i].unicode();
    if (x >= u'A' && x <= u'Z')
      x += u'a' - u'A';
    if (y >= u'A' && y <= u'Z')
      y += u'a' - u'A';
    if (x != y)
      return false;
  }
  return true;
}

} // namespace

TNastaveniX::TNastaveniX(QObject *owner)
    : QObject(owner), items_(this), programFolder_(AddBackslash(AppPath())) {}

TNastaveniX::~TNastaveniX() = default;

void TNastaveniX::setProgramFolder(const QString &folder) { programFolder_ = AddBackslash(folder); }

void TNastaveniX::fire(const TNotifyEvent &event) {
  if (event)
    event(this);
}

QString TNastaveniX::storePath(const QString &fileName) const {
  // Relative file names are joined to the program folder.
  return QDir::isAbsolutePath(fileName) ? fileName : programFolder_ + fileName;
}

TNastaveniX::Usable TNastaveniX::usableStores() const {
  Usable usable{};
  usable[stDAT] = !Dat.DatFile.isEmpty();
  usable[stINI] = !Ini.IniFile.isEmpty();
  usable[stREG] = Registry.RegHKEY != 0 && !Registry.RegKey.isEmpty();
  // The database stores also need a connection; the user store additionally needs a positive user
  // number and the name of the user column.
  usable[stGlobalDB] = Connection && !GlobalDB.isEmpty();
  usable[stUserDB] =
      Connection && !UserDB.UserDB.isEmpty() && UserDB.UserID > 0 && !UserDB.UserFld.isEmpty();
  return usable;
}

std::unique_ptr<SettingsStore> TNastaveniX::openStore(TStoreType type, bool forSave) const {
  switch (type) {
  case stDAT:
    return std::make_unique<DataFileStore>(storePath(Dat.DatFile));
  case stINI:
    return std::make_unique<IniStore>(storePath(Ini.IniFile));
  case stREG:
    // A load opens the registry key for reading only; a save needs full access.
    return std::make_unique<RegistryStore>(Registry.RegHKEY, Registry.RegKey,
                                           forSave ? RegistryKey::Access::Full
                                                   : RegistryKey::Access::Read);
  case stGlobalDB:
    return DatabaseRowStore::Global(*Connection, GlobalDB);
  case stUserDB:
    break;
  }
  return DatabaseRowStore::User(*Connection, UserDB.UserDB, UserDB.UserFld, UserDB.UserID);
}

void TNastaveniX::runWithStores(const TNotifyEvent &before, const TNotifyEvent &after,
                                const std::function<void(StoreMap &, const Usable &)> &walk) {
  StoreMap stores;
  // Stores close, and the after-event runs, also when a read or write fails.
  const auto finish = [&] {
    // Stores are closed before the after-event fires.
    stores.clear();
    fire(after);
  };
  try {
    fire(before);
    walk(stores, usableStores());
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TNastaveniX::LoadConf() {
  // Look-ups made while a load runs (its after-event included) never start another load.
  struct Running {
    int &depth;
    explicit Running(int &d) : depth(++d) {}
    ~Running() { --depth; }
  } running(loading_);
  // The pending name is taken and cleared in one step, so it limits only this one load.
  const std::optional<QString> pending = std::exchange(pendingName_, std::nullopt);
  runWithStores(OnNasBeforeLoadConf, OnNasAfterLoadConf,
                [&](StoreMap &stores, const Usable &usable) {
                  for (int i = 0; i < items_.Count(); ++i) {
                    TNastaveniItem &item = *items_.Items(i);
                    // With a pending name, only the first item of exactly that name is read, and
                    // the loop stops there even when that item's store is not usable.
                    const bool wanted = !pending || item.ValueName() == *pending;
                    if (usable[item.StoreType()] && wanted) {
                      // Each store opens on the first item that needs it.
                      auto &store = stores[item.StoreType()];
                      if (!store)
                        store = openStore(item.StoreType(), false);
                      item.setValue(store->Read(item));
                    }
                    if (pending && wanted)
                      break;
                  }
                });
}

void TNastaveniX::SaveConf() {
  runWithStores(OnNasBeforeSaveConf, OnNasAfterSaveConf,
                [&](StoreMap &stores, const Usable &usable) {
                  // All usable stores are opened before the first write, so if opening one throws,
                  // no item has been written yet.
                  for (TStoreType type : {stGlobalDB, stUserDB, stDAT, stINI, stREG})
                    if (usable[type])
                      stores[type] = openStore(type, true);
                  for (int i = 0; i < items_.Count(); ++i) {
                    const TNastaveniItem &item = *items_.Items(i);
                    if (usable[item.StoreType()])
                      stores[item.StoreType()]->Write(item);
                  }
                });
}

// Returns the property name for the item's value type when the control has it; otherwise it throws
// ESettingsError naming the item, the control and the property.
QString TNastaveniX::boundProperty(TNastaveniItem &item, bool zeroWhenMissing) const {
  const QString property = VCLPropertyName(item.VCLType());
  if (HasControlProperty(item.Component(), property))
    return property;
  // GetVCL leaves the item at 0 before the error is thrown; SetVCL keeps the item's value.
  if (zeroWhenMissing)
    item.setValue(0);
  throw ESettingsError(QStringLiteral("Chyba pole %1.\r\nKomponenta %2\r\nnemá zveřejněnou "
                                      "vlastnost %3.")
                           .arg(quoted(item.GetDisplayName()),
                                quoted(item.Component()->objectName()), quoted(property)));
}

void TNastaveniX::GetVCL() {
  fire(OnNasBeforeGetVCL);
  for (int i = 0; i < items_.Count(); ++i) {
    TNastaveniItem &item = *items_.Items(i);
    if (item.Component())
      item.setValue(ReadControlProperty(item.Component(), boundProperty(item, true)));
  }
  fire(OnNasAfterGetVCL);
}

void TNastaveniX::SetVCL() {
  fire(OnNasBeforeSetVCL);
  for (int i = 0; i < items_.Count(); ++i) {
    TNastaveniItem &item = *items_.Items(i);
    if (!item.Component())
      continue;
    const QString property = boundProperty(item, false);
    switch (ValueClassOf(item.VCLType())) {
    case ValueClass::Boolean:
      // A boolean is stored back as a real boolean, which throws EVariantError for a value with no
      // boolean reading; a null integer becomes 0 before the value is written to the control as
      // text.
      item.setValue(item.AsBoolean());
      break;
    case ValueClass::Integer:
      if (item.Value().isNull())
        item.setValue(0);
      break;
    case ValueClass::Text:
      break;
    }
    WriteControlProperty(item.Component(), property, item.AsString());
  }
  fire(OnNasAfterSetVCL);
}

TNastaveniItem *TNastaveniX::ItemByValueName(const QString &name) {
  for (int i = 0; i < items_.Count(); ++i) {
    TNastaveniItem *item = items_.Items(i);
    if (!sameName(item->ValueName(), name))
      continue;
    // A look-up from inside a load (e.g. its after-event) must not start another load.
    if (item->Active() && loading_ == 0) {
      pendingName_ = item->ValueName();
      LoadConf();
    }
    return item;
  }
  throw ESettingsError(QStringLiteral("Nastavení %1 nebylo nalezeno.").arg(quoted(name)));
}
