/*
 * Lets gtest print QString, QStringList and QColor in failure messages as quoted text, bracketed
 * comma-joined lists, and a colour's name or invalid.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable gtest output for Qt values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QColor &c, std::ostream *os) {
  *os << (c.isValid() ? c.name().toStdString() : std::string("invalid"));
}
