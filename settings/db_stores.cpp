#include "settings/db_stores.h"

#include "data/ado_query_x.h"
#include "data/field.h"
#include "data/format.h"
#include "settings/nastaveni_item.h"

SettingValue SettingFromField(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return SettingValue::null();
  if (IsIntegerType(value.typeId()))
    return SettingValue(value.toLongLong());
  if (value.typeId() == QMetaType::Bool)
    return SettingValue(value.toBool());
  return SettingValue(ValueText(value));
}

QVariant FieldFromSetting(const SettingValue &value) {
  switch (value.kind()) {
  case SettingValue::Kind::Empty:
  case SettingValue::Kind::Null:
    return {};
  case SettingValue::Kind::Boolean:
    return value.toBoolean();
  case SettingValue::Kind::Integer:
    return qint64(value.toInteger());
  case SettingValue::Kind::Text:
    break;
  }
  return value.toText();
}

SettingValue NormaliseDatabaseValue(const SettingValue &value, TVCLType type) {
  switch (type) {
  case tv_Checked:
    if (value.isNull())
      return false;
    if (value.kind() == SettingValue::Kind::Integer && value.toInteger() == 1)
      return true;
    return value.toBoolean();
  case tv_Text:
    return value.isNull() ? SettingValue(QString()) : value;
  default:
    return value;
  }
}

QString ColumnTypeFor(TVCLType type) {
  switch (type) {
  case tv_Caption:
    return QStringLiteral("VARCHAR(50)");
  case tv_Checked:
    return QStringLiteral("TINYINT UNSIGNED NOT NULL DEFAULT 0");
  case tv_Text:
    return QStringLiteral("VARCHAR(250)");
  case tv_ItemIndex:
  case tv_SelIntValue:
  case tv_Value:
    break;
  }
  return QStringLiteral("INTEGER");
}

DatabaseRowStore::DatabaseRowStore(TADOConnectionX &connection, const QString &table,
                                   const QString &select)
    : connection_(connection), table_(table), query_(std::make_unique<TADOQueryX>()) {
  query_->SetConnection(&connection_);
  query_->SetSQLText(select);
  query_->Open();
}

DatabaseRowStore::~DatabaseRowStore() = default;

std::unique_ptr<DatabaseRowStore> DatabaseRowStore::Global(TADOConnectionX &connection,
                                                           const QString &table) {
  return std::unique_ptr<DatabaseRowStore>(
      new DatabaseRowStore(connection, table, Format("SELECT * FROM %0:s", {table})));
}

std::unique_ptr<DatabaseRowStore> DatabaseRowStore::User(TADOConnectionX &connection,
                                                         const QString &table,
                                                         const QString &userField, qint32 userId) {
  std::unique_ptr<DatabaseRowStore> store(new DatabaseRowStore(
      connection, table,
      Format("SELECT * FROM %0:s WHERE %1:s = %2:d", {table, userField, userId})));
  store->userField_ = userField;
  store->userId_ = userId;
  return store;
}

SettingValue DatabaseRowStore::Read(const TNastaveniItem &item) {
  SettingValue value = item.Value();
  if (query_->FindField(item.StoreName()) >= 0) {
    value = SettingValue::null();
    if (query_->RecordCount() > 0) {
      query_->First();
      value = SettingFromField(query_->FieldValue(item.StoreName()));
    }
  }
  return NormaliseDatabaseValue(value, item.VCLType());
}

void DatabaseRowStore::Write(const TNastaveniItem &item) {
  if (query_->FindField(item.StoreName()) < 0) {
    connection_.execute(Format("ALTER TABLE %0:s ADD COLUMN %1:s %2:s",
                               {table_, item.StoreName(), ColumnTypeFor(item.VCLType())}));
    query_->Close();
    query_->Open();
  }
  if (query_->RecordCount() == 0) {
    query_->Append();
    if (!userField_.isEmpty())
      query_->SetFieldValue(userField_, qint64(userId_));
  } else {
    query_->First();
    query_->Edit();
  }
  // A check box is stored as 1 or 0 whatever text the item holds ("True" after GetVCL).
  const QVariant value = item.VCLType() == tv_Checked ? QVariant(qint64(item.AsBoolean() ? 1 : 0))
                                                      : FieldFromSetting(item.Value());
  query_->SetFieldValue(item.StoreName(), value);
  query_->Post();
}
