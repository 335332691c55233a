#pragma once

#include <QString>
#include <QStringList>

// The comma text of a list: entries separated by ",", an entry that is empty or holds a
// blank, a control character, '"' or "," written in double quotes with inner quotes doubled.
QString ToCommaText(const QStringList &list);
// Reads a comma text back: entries end at "," or at a blank outside quotes.
QStringList FromCommaText(const QString &text);

// The value of the first "name=value" entry whose name matches without regard to case;
// empty when there is none.
QString ValueOfName(const QStringList &list, const QString &name);
// Sets the entry's value, adding "name=value" at the end when the name is not there.
void SetValueOfName(QStringList &list, const QString &name, const QString &value);
