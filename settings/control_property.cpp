#include "settings/control_property.h"

#include "data/field.h"
#include "settings/setting_value.h"

#include <QMetaEnum>
#include <QMetaProperty>

namespace {

QMetaProperty findProperty(const QObject *control, const QString &name) {
  const QMetaObject *meta = control->metaObject();
  const int index = meta->indexOfProperty(name.toLatin1().constData());
  return index < 0 ? QMetaProperty() : meta->property(index);
}

} // namespace

bool HasControlProperty(const QObject *control, const QString &name) {
  return control && findProperty(control, name).isValid();
}

QString ReadControlProperty(const QObject *control, const QString &name) {
  const QMetaProperty property = findProperty(control, name);
  const QVariant value = property.read(control);
  if (property.isEnumType()) {
    const QMetaEnum enumerator = property.enumerator();
    const int number = value.toInt();
    const QByteArray key = enumerator.isFlag() ? enumerator.valueToKeys(number)
                                               : QByteArray(enumerator.valueToKey(number));
    return key.isEmpty() ? QString::number(number) : QString::fromLatin1(key);
  }
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return value.toString();
}

void WriteControlProperty(QObject *control, const QString &name, const QString &text) {
  const QMetaProperty property = findProperty(control, name);
  QVariant value;
  if (property.isEnumType()) {
    const QMetaEnum enumerator = property.enumerator();
    bool ok = false;
    const QByteArray key = text.trimmed().toLatin1();
    const int number = enumerator.isFlag() ? enumerator.keysToValue(key.constData(), &ok)
                                           : enumerator.keyToValue(key.constData(), &ok);
    value = ok ? number : SettingValue(text).toInteger();
  } else if (property.typeId() == QMetaType::Bool) {
    value = SettingValue(text).toBoolean();
  } else if (IsIntegerType(property.typeId())) {
    value = SettingValue(text).toInteger();
  } else {
    value = text;
  }
  if (!property.write(control, value))
    throw Error(QStringLiteral("Cannot assign \"%1\" to the property \"%2\" of \"%3\".")
                    .arg(text, name, control->objectName()));
}
