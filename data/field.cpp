/*
 * Converts the QVariant values a result holds to and from the column types of FieldDef, and finds
 * the one table a result's columns come from. ValueText renders values as display text.
 * ValueInteger and ValueFloat read numbers leniently. ValueAs combines them to coerce a value to a
 * FieldType, throwing EDatabaseError when it cannot.
 */
#include "data/field.h"

#include "data/db_error.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

// Returns empty as soon as a column has no base table or names another one (case ignored), and
// also when there are no columns.
QString SingleBaseTable(const std::vector<FieldDef> &fields) {
  QString table;
  for (const FieldDef &field : fields) {
    if (field.baseTable.isEmpty() ||
        (!table.isEmpty() && table.compare(field.baseTable, Qt::CaseInsensitive) != 0))
      return {};
    table = field.baseTable;
  }
  return table;
}

bool IsIntegerType(int typeId) {
  switch (typeId) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return true;
  default:
    return false;
  }
}

QString ValueText(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return {};
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float: {
    // Uses the shortest form that round-trips, with the locale's decimal point: 2.5 shows as "2,5"
    // under a comma locale.
    QString text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
      text.replace(QLatin1Char('.'), point);
    return text;
  }
  case QMetaType::QDate:
    return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  case QMetaType::QTime:
    return value.toTime().toString(QStringLiteral("HH:mm:ss"));
  case QMetaType::QDateTime:
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  case QMetaType::QByteArray:
    return QString::fromUtf8(value.toByteArray());
  default:
    return value.toString();
  }
}

qint64 ValueInteger(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return 0;
  // Booleans count as 0 or 1, and floats round half away from zero, so 2.5 gives 3. Text such as "
  // 42 " is trimmed and parsed.
  if (IsIntegerType(value.typeId()) || value.typeId() == QMetaType::Bool)
    return value.toLongLong();
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
    return qint64(std::llround(value.toDouble()));
  const QString text = ValueText(value);
  bool ok = false;
  const qint64 number = text.trimmed().toLongLong(&ok);
  if (!ok)
    throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return number;
}

double ValueFloat(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return 0;
  if (value.typeId() == QMetaType::Double || IsIntegerType(value.typeId()))
    return value.toDouble();
  const QString text = ValueText(value);
  bool ok = false;
  double number = text.trimmed().toDouble(&ok);
  if (!ok)
    number = QLocale().toDouble(text.trimmed(), &ok);
  if (!ok)
    throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return number;
}

QVariant ValueAs(const QVariant &value, FieldType type) {
  if (!value.isValid() || value.isNull())
    return {};
  switch (type) {
  case FieldType::Integer:
    return ValueInteger(value);
  case FieldType::Float:
    return ValueFloat(value);
  case FieldType::Text:
    return ValueText(value);
  case FieldType::Bytes:
    // Non-byte values are stored as the UTF-8 bytes of their text.
    return value.typeId() == QMetaType::QByteArray ? value : QVariant(ValueText(value).toUtf8());
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::DateTime: {
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QTime ||
        value.typeId() == QMetaType::QDateTime) {
      if (type == FieldType::Date)
        return value.toDate();
      if (type == FieldType::Time)
        return value.toTime();
      return value.toDateTime();
    }
    const QString text = ValueText(value).trimmed();
    QVariant parsed;
    if (type == FieldType::Date)
      parsed = QDate::fromString(text, Qt::ISODate);
    else if (type == FieldType::Time)
      parsed = QTime::fromString(text, Qt::ISODateWithMs);
    else
      parsed = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                     Qt::ISODateWithMs);
    // Blank text becomes null rather than an error.
    if (text.isEmpty())
      return {};
    if (!parsed.isValid() || (parsed.typeId() == QMetaType::QDate && !parsed.toDate().isValid()) ||
        (parsed.typeId() == QMetaType::QTime && !parsed.toTime().isValid()) ||
        (parsed.typeId() == QMetaType::QDateTime && !parsed.toDateTime().isValid()))
      throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return parsed;
  }
  }
  return value;
}
