/*
 * Builds the escaped body of a MySQL string literal, character by character.
 */
#include "data/sql_quote.h"

QString SqlStringContents(const QString &text) {
  QString out;
  // Room for a few doubled characters.
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (c == QLatin1Char('\''))
      out += QLatin1String("''");
    else if (c == QLatin1Char('\\'))
      out += QLatin1String("\\\\");
    else if (c.unicode() == 0)
      out += QLatin1String("\\0");
    else
      out += c;
  }
  return out;
}
