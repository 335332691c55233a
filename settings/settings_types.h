#pragma once

#include <QString>

// Where an item's value is kept. The identifiers appear in item display names.
enum TStoreType { stDAT, stGlobalDB, stINI, stREG, stUserDB };

// Which property of the bound control carries the value; it also fixes the value class.
enum TVCLType { tv_Caption, tv_Checked, tv_ItemIndex, tv_SelIntValue, tv_Text, tv_Value };

// How the stores read and write an item's value.
enum class ValueClass { Boolean, Integer, Text };

QString StoreTypeName(TStoreType type);
QString VCLTypeName(TVCLType type);
// The bound control's property name: "Caption", "Checked", "ItemIndex", "SelectedIntValue",
// "Text" or "Value".
QString VCLPropertyName(TVCLType type);
ValueClass ValueClassOf(TVCLType type);
