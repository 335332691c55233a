#pragma once

#include "settings/setting_value.h"
#include "settings/settings_types.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class TNastaveniCol;
class TNastaveniX;

// One setting: a named value, where it is stored and the control property it is bound to.
class TNastaveniItem {
public:
  explicit TNastaveniItem(TNastaveniCol *collection = nullptr) : collection_(collection) {}

  // When true, every look-up by name re-reads the item from its store.
  bool Active() const { return active_; }
  void setActive(bool active) { active_ = active; }

  // The bound control; not owned. A control destroyed while bound simply unbinds the item.
  QObject *Component() const { return component_; }
  void setComponent(QObject *component) { component_ = component; }

  // The section of the INI file and of the record file; the empty text is stored as "Data".
  const QString &Section() const { return section_; }
  void setSection(const QString &section);

  TStoreType StoreType() const { return storeType_; }
  void setStoreType(TStoreType type) { storeType_ = type; }

  // The current value; when loading starts it is the default the file stores fall back on.
  const SettingValue &Value() const { return value_; }
  void setValue(const SettingValue &value) { value_ = value; }

  // Renaming carries the store name along while it still equals the old name.
  const QString &ValueName() const { return valueName_; }
  void setValueName(const QString &name);

  const QString &StoreName() const { return storeName_; }
  void setStoreName(const QString &name) { storeName_ = name; }

  TVCLType VCLType() const { return vclType_; }
  void setVCLType(TVCLType type) { vclType_ = type; }

  // Typed access to Value (conversion errors are EVariantError).
  bool AsBoolean() const { return value_.toBoolean(); }
  void setAsBoolean(bool value) { value_ = value; }
  int AsInteger() const { return value_.toInteger(); }
  void setAsInteger(int value) { value_ = value; }
  QString AsString() const { return value_.toText(); }
  void setAsString(const QString &value) { value_ = value; }

  // Copies only the other item's value name (through the renaming rule).
  void Assign(const TNastaveniItem &other) { setValueName(other.ValueName()); }

  TNastaveniCol *Collection() const { return collection_; }
  // Position in the collection; -1 without one.
  int Index() const;

  // "KusPol, chbKusPol(TCheckBoxX) [KusPol, tv_Checked, stINI]"; "Bez názvu index 3" unnamed.
  QString GetDisplayName() const;

private:
  TNastaveniCol *collection_;
  bool active_ = false;
  QPointer<QObject> component_;
  QString section_;
  TStoreType storeType_ = stDAT;
  SettingValue value_;
  QString valueName_;
  QString storeName_;
  TVCLType vclType_ = tv_Caption;
};

// The items of a TNastaveniX, in the order they were added.
class TNastaveniCol {
public:
  explicit TNastaveniCol(TNastaveniX *owner = nullptr) : owner_(owner) {}
  TNastaveniCol(const TNastaveniCol &) = delete;
  TNastaveniCol &operator=(const TNastaveniCol &) = delete;

  TNastaveniX *Owner() const { return owner_; }

  TNastaveniItem *Add();
  int Count() const { return int(items_.size()); }
  // Throws Error "List index out of bounds (<index>)" outside 0 .. Count() - 1.
  TNastaveniItem *Items(int index) const;
  void Delete(int index);
  void Clear() { items_.clear(); }
  int IndexOf(const TNastaveniItem *item) const;

  // Replaces the items by copies made with the item assignment (value names only).
  void Assign(const TNastaveniCol &other);

private:
  TNastaveniX *owner_;
  std::vector<std::unique_ptr<TNastaveniItem>> items_;
};
