#pragma once

#include <QObject>
#include <QString>

// Reading and writing a control's property by name as text, through Qt's property system. Only
// properties declared with Q_PROPERTY count, not dynamic ones.
bool HasControlProperty(const QObject *control, const QString &name);

// The property as text: a boolean gives "True" or "False", an enumeration its key name (or
// its number when it has none), a number its decimal text, a text itself.
QString ReadControlProperty(const QObject *control, const QString &name);

// Assigns the property from a text: "True"/"False" (any case) or a number for a boolean, a key
// name or a number for an enumeration, a number text for an integer, the text itself for a
// string. Throws EVariantError when the text does not convert, Error when the property cannot
// be written.
void WriteControlProperty(QObject *control, const QString &name, const QString &text);
