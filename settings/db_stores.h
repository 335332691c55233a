#pragma once

#include "settings/settings_store.h"
#include "settings/settings_types.h"

#include <QVariant>
#include <memory>

class TADOConnectionX;
class TADOQueryX;

// The value of a database column as an item holds it: NULL as null, integers as integers,
// texts as texts, anything else as its text.
SettingValue SettingFromField(const QVariant &value);
// An item's value as a column value: empty and null as NULL.
QVariant FieldFromSetting(const SettingValue &value);
// The value read from a database made fit for the item's value class: a NULL of a
// tv_Checked item becomes false, 1 true, anything else its boolean reading (EVariantError
// when it has none); a NULL of a tv_Text item the empty text; others stay.
SettingValue NormaliseDatabaseValue(const SettingValue &value, TVCLType type);
// The type of a column added for an item ("VARCHAR(250)" for tv_Text, ...).
QString ColumnTypeFor(TVCLType type);

// One row of a database table whose columns, named by the items' store names, hold the
// settings. A column that is missing is added on writing; a table without the row gets it
// appended. Each item is posted on its own; database errors reach the caller.
class DatabaseRowStore : public SettingsStore {
public:
  // The stGlobalDB store: the first row of table.
  static std::unique_ptr<DatabaseRowStore> Global(TADOConnectionX &connection,
                                                  const QString &table);
  // The stUserDB store: the first row of table whose userField equals userId.
  static std::unique_ptr<DatabaseRowStore> User(TADOConnectionX &connection, const QString &table,
                                                const QString &userField, qint32 userId);
  ~DatabaseRowStore() override;

  SettingValue Read(const TNastaveniItem &item) override;
  void Write(const TNastaveniItem &item) override;

private:
  DatabaseRowStore(TADOConnectionX &connection, const QString &table, const QString &select);

  TADOConnectionX &connection_;
  QString table_;
  std::unique_ptr<TADOQueryX> query_;
  // Set for the user store: the column and number a new row is given.
  QString userField_;
  qint32 userId_ = 0;
};
