#pragma once

// The settings on Linux, by the names the program uses:
//   TNastaveniX     the settings collection: items bound to control properties, loaded and saved
//   IniStore        Hlasatel.ini in the program folder, read and written in code page 1250
//   RegistryStore   a folder tree under $XDG_CONFIG_HOME/hlasatel/registry/, one folder a key
//                   and a small JSON file of its values (settings/registry_key.h)
//   DataFileStore   the scrambled record file (settings/data_file.h)
//   DatabaseRowStore  a row of a database table, over the data layer's ODBC connection

#include "settings/nastaveni_item.h"

#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class SettingsStore;
class TADOConnectionX;

// Notification event; the sender is the settings component.
using TNotifyEvent = std::function<void(QObject *sender)>;

struct TNastReg {
  quint32 RegHKEY = 0; // root key handle (RegistryRootHandle); 0 = no registry store
  QString RegKey;      // key path, parts separated by "\"
};

struct TNastUserDB {
  QString UserDB;  // table of the per-user store
  QString UserFld; // its user-number column
  qint32 UserID = 0;
};

struct TNastIni {
  QString IniFile; // relative to the program folder (an absolute path is taken as it is)
};

struct TNastDat {
  QString DatFile; // relative to the program folder (an absolute path is taken as it is)
};

// A settings item was asked for by a name no item has, or a bound control lacks the property
// its item names.
class ESettingsError : public Error {
public:
  using Error::Error;
};

// The program's settings: items that move between their stores (LoadConf, SaveConf) and the
// properties of the controls they are bound to (SetVCL, GetVCL). The application reads and
// writes a setting only through ItemByValueName. A store is used only when its options make it
// usable; every store is opened and closed within one LoadConf or SaveConf.
class TNastaveniX : public QObject {
  Q_OBJECT

public:
  explicit TNastaveniX(QObject *owner = nullptr);
  ~TNastaveniX() override;

  // Connection of the two database stores (not owned); none by default.
  TADOConnectionX *Connection = nullptr;
  QString GlobalDB;
  TNastReg Registry;
  TNastUserDB UserDB;
  TNastIni Ini;
  TNastDat Dat;

  TNotifyEvent OnNasBeforeLoadConf;
  TNotifyEvent OnNasBeforeSaveConf;
  TNotifyEvent OnNasBeforeSetVCL;
  TNotifyEvent OnNasBeforeGetVCL;
  TNotifyEvent OnNasAfterLoadConf;
  TNotifyEvent OnNasAfterSaveConf;
  TNotifyEvent OnNasAfterSetVCL;
  TNotifyEvent OnNasAfterGetVCL;

  TNastaveniCol &Nastaveni() { return items_; }
  const TNastaveniCol &Nastaveni() const { return items_; }
  // Replaces the items by copies of the other collection's (value names only).
  void setNastaveni(const TNastaveniCol &items) { items_.Assign(items); }
  int Count() const { return items_.Count(); }
  TNastaveniItem *Items(int index) const { return items_.Items(index); }

  // The folder the file stores' names are taken relative to; ends in "/". Fixed at creation
  // from the program folder.
  const QString &ProgramFolder() const { return programFolder_; }
  void setProgramFolder(const QString &folder);

  // Reads every item whose store is usable from that store. Store errors reach the caller
  // after every opened store was closed and OnNasAfterLoadConf ran; items read before keep
  // their new values.
  void LoadConf();
  // Writes every item whose store is usable into that store; errors as for LoadConf.
  void SaveConf();
  // Copies each bound control's property into its item, as text.
  void GetVCL();
  // Copies each item into its bound control's property.
  void SetVCL();

  // The first item whose value name equals name with A-Z folded to lower case (nothing else
  // folded). An Active item is first re-read alone from its store. Throws ESettingsError
  // 'Nastavení "<name>" nebylo nalezeno.' when no item has the name.
  TNastaveniItem *ItemByValueName(const QString &name);

private:
  using Usable = std::array<bool, 5>; // by TStoreType
  Usable usableStores() const;
  using StoreMap = std::map<TStoreType, std::unique_ptr<SettingsStore>>;
  // Raises before, runs walk with the stores it opens, then closes them and raises after, also
  // when walk fails.
  void runWithStores(const TNotifyEvent &before, const TNotifyEvent &after,
                     const std::function<void(StoreMap &, const Usable &)> &walk);
  std::unique_ptr<SettingsStore> openStore(TStoreType type, bool forSave) const;
  QString storePath(const QString &fileName) const;
  void fire(const TNotifyEvent &event);
  // The property name of a bound item's control. Throws the three-line "Chyba pole" error when
  // the control lacks it, after setting the item's value to 0 when asked to.
  QString boundProperty(TNastaveniItem &item, bool zeroWhenMissing) const;

  TNastaveniCol items_;
  QString programFolder_;
  std::optional<QString> pendingName_; // the one item a reload is for
  int loading_ = 0;
};
