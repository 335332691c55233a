/*
 * Holds single settings and their ordered collection. The collection owns its items, and each item
 * points back to it to learn its position. The display name joins the value name, store name,
 * value type and store type, plus the bound control's name and class when one is bound.
 */
#include "settings/nastaveni_item.h"

#include "data/format.h"

namespace {

[[noreturn]] void outOfBounds(int index) {
  throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

void TNastaveniItem::setSection(const QString &section) {
  section_ = section.isEmpty() ? QStringLiteral("Data") : section;
}

void TNastaveniItem::setValueName(const QString &name) {
  // If the value name and the store name are both A, renaming to B makes both B; with a store name
  // of X, the store name stays X.
  if (storeName_ == valueName_)
    storeName_ = name;
  valueName_ = name;
}

int TNastaveniItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

QString TNastaveniItem::GetDisplayName() const {
  if (valueName_.isEmpty())
    return Format(QStringLiteral("Bez názvu index %0:d"), {Index()});
  QString componentName;
  QString componentClass;
  if (component_) {
    componentName = QStringLiteral(", ") + component_->objectName();
    componentClass =
        QStringLiteral("(%1)").arg(QString::fromLatin1(component_->metaObject()->className()));
  }
  return Format(QStringLiteral("%0:s%4:s%5:s [%1:s, %2:s, %3:s]"),
                {valueName_, storeName_, VCLTypeName(vclType_), StoreTypeName(storeType_),
                 componentName, componentClass});
}

TNastaveniItem *TNastaveniCol::Add() {
  items_.push_back(std::make_unique<TNastaveniItem>(this));
  return items_.back().get();
}

TNastaveniItem *TNastaveniCol::Items(int index) const {
  if (index < 0 || index >= Count())
    outOfBounds(index);
  return items_[size_t(index)].get();
}

void TNastaveniCol::Delete(int index) {
  if (index < 0 || index >= Count())
    outOfBounds(index);
  // The item is destroyed here, so any pointer to it returned by Items becomes invalid.
  items_.erase(items_.begin() + index);
}

int TNastaveniCol::IndexOf(const TNastaveniItem *item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item)
      return int(i);
  return -1;
}

void TNastaveniCol::Assign(const TNastaveniCol &other) {
  // Without this check, the clear below would destroy the very items being copied.
  if (&other == this)
    return;
  items_.clear();
  for (int i = 0; i < other.Count(); ++i)
    Add()->Assign(*other.Items(i));
}
