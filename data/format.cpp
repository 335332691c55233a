/*
 * Expands a format string in one left-to-right pass, copying plain characters and replacing each
 * percent placeholder with its argument from FormatArgs. Any placeholder it cannot fill throws
 * through fail.
 */
#include "data/format.h"

#include "data/error.h"

namespace {

// placeholder is the format's text from the percent sign through the type letter, or to the end
// when the format stops early.
[[noreturn]] void fail(const QString &placeholder) {
  throw EFormatError(
      QStringLiteral("Format '%1' invalid or incompatible with argument").arg(placeholder));
}

} // namespace

QString Format(const QString &format, const FormatArgs &args) {
  QString out;
  out.reserve(format.size() + 16 * int(args.size()));
  qsizetype nextIndex = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    const qsizetype start = i++;
    if (i < format.size() && format[i] == u'%') {
      out += u'%';
      continue;
    }
    // Without an explicit index the placeholder takes the argument after the last one used, so
    // "%1:s %s" uses arguments 1 then 2.
    qsizetype index = nextIndex;
    qsizetype digitsEnd = i;
    while (digitsEnd < format.size() && format[digitsEnd].isDigit())
      ++digitsEnd;
    // Digits count as an index only when a colon follows; in "%5d" the '5' is read as the type
    // letter and fails.
    if (digitsEnd > i && digitsEnd < format.size() && format[digitsEnd] == u':') {
      index = format.mid(i, digitsEnd - i).toLongLong();
      i = digitsEnd + 1;
    }
    if (i >= format.size())
      fail(format.mid(start));
    const QChar type = format[i].toLower();
    const QString placeholder = format.mid(start, i - start + 1);
    if (index >= qsizetype(args.size()))
      fail(placeholder);
    const FormatArg &arg = args[size_t(index)];
    if (type == u's' && arg.isText())
      out += arg.text();
    else if (type == u'd' && !arg.isText())
      out += QString::number(arg.number());
    else
      fail(placeholder);
    nextIndex = index + 1;
  }
  return out;
}
