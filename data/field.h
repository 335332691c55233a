#pragma once

#include <QString>
#include <QVariant>
#include <vector>

// The type of a result column, and so of the QVariant values the data layer gives for it:
//   Integer  qint64     (every integer type, BIT, and DECIMAL/NUMERIC without decimals)
//   Float    double     (FLOAT, DOUBLE, DECIMAL/NUMERIC with decimals)
//   Text     QString    (CHAR, VARCHAR, TEXT, ENUM, ...; UTF-8 on the server)
//   Bytes    QByteArray (BINARY, VARBINARY, BLOB)
//   Date     QDate, Time QTime, DateTime QDateTime (a zero date reads as null)
// A null value is a default-constructed (invalid) QVariant whatever the column's type.
enum class FieldType { Integer, Float, Text, Bytes, Date, Time, DateTime };

// One column of a result.
struct FieldDef {
  QString name; // the name the result gives it (its alias when there is one)
  FieldType type = FieldType::Text;
  QString baseTable;  // the table the column comes from; empty for computed columns
  QString baseColumn; // the column's name in that table
  bool key = false;   // part of the base table's primary key
  bool autoIncrement = false;
  bool nullable = true;
  qint64 size = 0; // declared size in characters (text) or bytes
  int decimals = 0;
};

// The table every column of a result comes from (tables compared without regard to case);
// empty when a column is computed or the columns come from more than one table. Only such a
// result can be edited or keyed.
QString SingleBaseTable(const std::vector<FieldDef> &fields);

// Whether a Qt meta type id is one of the integer types (of any width, signed or not;
// booleans are not integers here).
bool IsIntegerType(int typeId);

// The text of a value as fields show it: null gives the empty text; floats in their shortest
// form with the decimal separator of the default locale (the system's unless set) ("1", "2,5");
// dates "yyyy-mm-dd", times "hh:mm:ss", date-times "yyyy-mm-dd hh:mm:ss"; bytes as they are, read
// as UTF-8.
QString ValueText(const QVariant &value);

// The value as an integer: null gives 0, a float is rounded, a text must be a decimal
// integer. Throws EDatabaseError("'<text>' is not a valid integer value") otherwise.
qint64 ValueInteger(const QVariant &value);

// The value as a floating-point number: null gives 0. Throws EDatabaseError
// ("'<text>' is not a valid floating point value") for a text that is not a number.
double ValueFloat(const QVariant &value);

// The value converted to the column type (a text "12" for an Integer column becomes 12,
// ...); null stays null. Throws EDatabaseError when it does not convert.
QVariant ValueAs(const QVariant &value, FieldType type);
