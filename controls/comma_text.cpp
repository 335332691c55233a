/*
 * Turns string lists into one comma-separated text and back, and reads or sets "name=value"
 * entries by a case-insensitive name. ToCommaText quotes every entry that FromCommaText could not
 * read back bare; FromCommaText splits at commas and at blanks outside quotes.
 */
#include "controls/comma_text.h"

namespace {

// An empty entry is quoted so that a list holding only "" writes as a pair of quotes; bare, it
// would give an empty text, which reads back as no entries.
bool needsQuotes(const QString &entry) {
  if (entry.isEmpty())
    return true;
  for (QChar c : entry)
    if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(','))
      return true;
  return false;
}

// NUL included: it separates like any other control character (an entry reading stops at it,
// so the reading would not move on otherwise).
bool isBlank(QChar c) { return c.unicode() <= ' '; }

// The first '=' ends the name: "a=b=c" has the name "a" and the value "b=c"; -1 means the entry
// has no name.
int nameEnd(const QString &entry) { return entry.indexOf(QLatin1Char('=')); }

} // namespace

QString ToCommaText(const QStringList &list) {
  QStringList parts;
  for (const QString &entry : list) {
    if (needsQuotes(entry))
      parts << QLatin1Char('"') +
                   QString(entry).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                   QLatin1Char('"');
    else
      parts << entry;
  }
  return parts.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString &text) {
  QStringList list;
  int i = 0;
  const int n = int(text.size());
  while (i < n && isBlank(text[i]))
    ++i;
  while (i < n) {
    QString entry;
    // Inside quotes a doubled quote adds one quote and a single quote ends the entry; a quote
    // never closed takes the rest of the text.
    if (text[i] == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            entry += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        entry += text[i++];
      }
    } else {
      const int start = i;
      // Bare, "a b" reads as the two entries "a" and "b".
      while (i < n && text[i].unicode() > ' ' && text[i] != QLatin1Char(','))
        ++i;
      entry = text.mid(start, i - start);
    }
    list << entry;
    while (i < n && isBlank(text[i]))
      ++i;
    if (i < n && text[i] == QLatin1Char(',')) {
      // A comma as the very last character, as in "a,", adds a final empty entry, giving "a" and
      // "".
      if (i + 1 == n)
        list << QString();
      ++i;
      while (i < n && isBlank(text[i]))
        ++i;
    }
  }
  return list;
}

QString ValueOfName(const QStringList &list, const QString &name) {
  for (const QString &entry : list) {
    const int eq = nameEnd(entry);
    if (eq >= 0 && entry.left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return entry.mid(eq + 1);
  }
  return {};
}

void SetValueOfName(QStringList &list, const QString &name, const QString &value) {
  for (QString &entry : list) {
    const int eq = nameEnd(entry);
    if (eq >= 0 && entry.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
      entry = name + QLatin1Char('=') + value;
      return;
    }
  }
  list << name + QLatin1Char('=') + value;
}
