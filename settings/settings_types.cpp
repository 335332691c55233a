/*
 * Gives the settings enums their text names and value classes. Each name table is indexed by the
 * enum's value, so its entries must stay in the enum's order. at() throws std::out_of_range for a
 * value outside the table.
 */
#include "settings/settings_types.h"

#include <array>

QString StoreTypeName(TStoreType type) {
  static const std::array<const char *, 5> names = {"stDAT", "stGlobalDB", "stINI", "stREG",
                                                    "stUserDB"};
  return QString::fromLatin1(names.at(size_t(type)));
}

QString VCLTypeName(TVCLType type) {
  static const std::array<const char *, 6> names = {"tv_Caption",     "tv_Checked", "tv_ItemIndex",
                                                    "tv_SelIntValue", "tv_Text",    "tv_Value"};
  return QString::fromLatin1(names.at(size_t(type)));
}

QString VCLPropertyName(TVCLType type) {
  static const std::array<const char *, 6> names = {"Caption",          "Checked", "ItemIndex",
                                                    "SelectedIntValue", "Text",    "Value"};
  return QString::fromLatin1(names.at(size_t(type)));
}

// Checked is read as a boolean and ItemIndex, SelIntValue and Value as integers. Caption and Text
// fall through to text.
ValueClass ValueClassOf(TVCLType type) {
  switch (type) {
  case tv_Checked:
    return ValueClass::Boolean;
  case tv_ItemIndex:
  case tv_SelIntValue:
  case tv_Value:
    return ValueClass::Integer;
  case tv_Caption:
  case tv_Text:
    break;
  }
  return ValueClass::Text;
}
