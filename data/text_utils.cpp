/*
 * Holds the program's text and file helpers: finding and creating the program folder, filling
 * "#name#" placeholders from a record, splitting delimited text, padding, stripping accents,
 * parsing integers, listing files by wildcard and appending lines to files. AppPath is the root
 * for LogFolder and InProgramFolder, and SetProgramFolder changes what it returns from then on.
 * Apart from that fixed folder, the helpers keep no state between calls.
 */
#include "data/text_utils.h"

#include "data/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <fnmatch.h>

namespace {

// Empty until SetProgramFolder sets it; AppPath checks it before any other source.
QString fixedProgramFolder;

// The de-quoted form of text that starts with '"': up to the first undoubled quote, doubled
// quotes read as one; without a closing quote, all after the opening one but the last char.
QString dequoted(const QString &text) {
  QString out;
  // Starts at 1 to skip the opening quote, which the caller has already found.
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (text[i] != u'"') {
      out += text[i];
      continue;
    }
    // A doubled quote stands for one literal quote, so "a""b" gives a"b.
    if (i + 1 < text.size() && text[i + 1] == u'"') {
      out += u'"';
      ++i;
      continue;
    }
    return out;
  }
  // With no closing quote the last char is dropped; from SplitToList that is the LF of the final
  // CR LF, so "\"ab\r\n" gives "ab\r".
  return text.mid(1, text.size() - 2);
}

// Lines of a text broken at CR LF, CR or LF; a final line break adds no empty line.
QStringList textLines(const QString &text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines << line;
      line.clear();
      // CR LF counts as one break, so "a\r\nb" gives two lines, not three.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
    } else {
      line += c;
    }
  }
  // A non-empty remainder is the last line; an empty one means the text ended with a break.
  if (!line.isEmpty())
    lines << line;
  return lines;
}

} // namespace

void SetProgramFolder(const QString &folder) { fixedProgramFolder = folder; }

QString ExecutableFolderAsProgramFolder(const QString &exeDir) {
  if (exeDir.isEmpty() || !QFileInfo(exeDir).isWritable())
    return QString();
  // Installed with `cmake --install` or the package: /usr/bin is writable for root, yet the
  // settings and logs belong in the user's data folder, not beside the system's programs.
  if (QFileInfo(exeDir + QStringLiteral("/../share/hlasatel")).isDir())
    return QString();
  return AddBackslash(exeDir);
}

QString AppPath() {
  QString folder;
  if (!fixedProgramFolder.isEmpty())
    folder = AddBackslash(QDir(fixedProgramFolder).absolutePath());
  else if (const QString home = qEnvironmentVariable("HLASATEL_HOME"); !home.isEmpty())
    folder = AddBackslash(QDir(home).absolutePath());
  else if (QCoreApplication::instance())
    folder = ExecutableFolderAsProgramFolder(QCoreApplication::applicationDirPath());
  // Each earlier source may give nothing, including an executable folder refused as read-only or
  // installed; all of them fall through to the per-user data folder.
  if (folder.isEmpty())
    folder = AddBackslash(
        AddBackslash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
        QStringLiteral("hlasatel"));
  // A kiosk user's new folder: recordings and logs are written straight into it.
  QDir().mkpath(folder);
  return folder;
}

// AppPath creates the program folder, but LOGS/ itself is not created here.
QString LogFolder() { return AppPath() + QStringLiteral("LOGS/"); }

QString InProgramFolder(const QString &name) {
  // An empty name stays empty rather than becoming the program folder itself.
  if (name.isEmpty())
    return name;
  return QDir(AppPath()).filePath(name);
}

QString AddBackslash(const QString &s) {
  if (s.isEmpty() || s.endsWith(u'/'))
    return s;
  return s + u'/';
}

QString FillFromRecord(const RecordSource *record, const QString &templ) {
  // The first pass collects the text inside each pair of '#' in order, so "#a# x #b#" gives a and
  // b. Text between pairs is skipped because each closing '#' is removed along with the name.
  QStringList names;
  QString work = templ;
  while (!work.isEmpty()) {
    const qsizetype open = work.indexOf(u'#');
    if (open < 0)
      break;
    work.remove(0, open + 1);
    const qsizetype close = work.indexOf(u'#');
    // An opening '#' with no closing one adds an empty name and ends the scan.
    names << (close < 0 ? QString() : work.left(close));
    if (close < 0)
      break;
    work.remove(0, close + 1);
  }

  // A value that holds its own placeholder, met again later in the template, doubles the
  // result at every meeting; a phrase or a display line is a few words, so stop filling far
  // beyond that.
  constexpr qsizetype kMaxFilledLength = 8192;
  QString result = templ;
  for (const QString &name : names) {
    // The limit is checked before each replacement, so the last replacement may still go past it.
    if (result.size() > kMaxFilledLength)
      break;
    const QString placeholder = u'#' + name + u'#';
    // A null record leaves every field placeholder untouched; only "#$E#" can still be replaced.
    const std::optional<QString> value = record ? record->fieldText(name) : std::nullopt;
    if (value)
      result.replace(placeholder, *value, Qt::CaseInsensitive);
    else if (name == QStringLiteral("$E"))
      result.replace(placeholder, QStringLiteral("\r\n"), Qt::CaseSensitive);
  }
  return result;
}

void SplitToList(const QString &text, QChar delimiter, QStringList &list, bool dequote) {
  list.clear();
  QString piece;
  // Each delimiter ends a piece, so "a,,b," adds a, an empty piece and b, and leaves an empty
  // final piece.
  for (QChar c : text) {
    if (c == delimiter) {
      list << piece;
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The pieces are rejoined as CR LF lines. If that text starts with a quote, the lines of the
  // de-quoted text replace the list, unless de-quoting leaves nothing. The piece after the last
  // delimiter is not in the joined text and is appended afterwards.
  if (dequote) {
    QString joined;
    for (const QString &item : list)
      joined += item + QStringLiteral("\r\n");
    if (joined.startsWith(u'"')) {
      const QString unquoted = dequoted(joined);
      if (!unquoted.isEmpty())
        list = textLines(unquoted);
    }
  }
  if (!piece.isEmpty())
    list << piece;
}

QString GetSepField(const QString &text, QChar delimiter, int index, bool removeQuotes) {
  if (text.isEmpty())
    return QString();
  // A trailing delimiter is added so that the last field ends like the others: "a;b" with index 1
  // becomes "a;b;" and gives b.
  QString rest = text.endsWith(delimiter) ? text : text + delimiter;
  for (int i = 0; i < index; ++i) {
    const qsizetype at = rest.indexOf(delimiter);
    // Running out of delimiters empties the rest, so an index past the last field gives an empty
    // text.
    rest = at < 0 ? QString() : rest.mid(at + 1);
  }
  const qsizetype at = rest.indexOf(delimiter);
  QString field = at < 0 ? rest : rest.left(at);
  if (removeQuotes)
    field = RemoveCharSet(field, QStringLiteral("\""), QString());
  return field;
}

QString RemoveCharSet(const QString &text, const QString &chars, const QString &replacement) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (chars.contains(c))
      out += replacement;
    else
      out += c;
  return out;
}

QString StripAccents(const QString &text) {
  // The two tables pair characters by position, so they must stay the same length and order.
  static const QString accented = QStringLiteral("áčďěéíňóřšťúůýžľöüÁČĎĚÉÍŇÓŘŠŤÚŮÝŽĽÖÜ");
  static const QString plain = QStringLiteral("acdeeinorstuuyzlouACDEEINORSTUUYZLOU");
  QString out = text;
  for (QChar &c : out) {
    const qsizetype at = accented.indexOf(c);
    if (at >= 0)
      c = plain[at];
  }
  return out;
}

QString PadStr(const QString &fill, const QString &text, int width, bool atLeft) {
  if (text.size() >= width)
    return text;
  QString filling;
  // One whole copy of fill is added for each missing char, so a longer fill overshoots: fill "ab",
  // text "x", width 4 gives three copies and "abababx" at the left. The filling is then cut to
  // 255.
  for (qsizetype i = text.size(); i < width && filling.size() < 255; ++i)
    filling += fill;
  filling.truncate(255);
  return atLeft ? filling + text : text + filling;
}

std::optional<qint64> ParseInteger(const QString &text, bool cHex) {
  QString digits = text;
  bool negative = false;
  // A single sign is taken off first, so "-$1F" gives -31.
  if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
    negative = digits.startsWith(u'-');
    digits.remove(0, 1);
  }
  int base = 10;
  if (digits.startsWith(u'$')) {
    base = 16;
    digits.remove(0, 1);
  } else if (cHex && digits.size() > 2 &&
             (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))) {
    base = 16;
    digits.remove(0, 2);
  }
  // toLongLong would also take blanks and a second sign
  if (digits.isEmpty() || !digits[0].isLetterOrNumber())
    return std::nullopt;
  bool ok = false;
  const qlonglong value = digits.toLongLong(&ok, base);
  if (!ok)
    return std::nullopt;
  return negative ? -value : value;
}

int StrToIntDefault(const QString &text, int defaultValue) {
  const std::optional<qint64> value = ParseInteger(text, false);
  if (!value)
    return defaultValue;
  // Only text that starts with "$" itself, with no sign, gets the bit pattern: "$FFFFFFFF" gives
  // -1, while "4294967295" gives defaultValue.
  if (text.startsWith(u'$') && *value >= 0 && *value <= 0xFFFFFFFFLL)
    return int(uint32_t(*value)); // hexadecimal reads the 32-bit pattern
  if (*value < INT32_MIN || *value > INT32_MAX)
    return defaultValue;
  return int(*value);
}

bool StrIsTrue(const QString &text, const QString &trueWord) { return text == trueWord; }

QString DateToSQL(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString IfThenStr(bool condition, const QString &whenTrue, const QString &whenFalse) {
  return condition ? whenTrue : whenFalse;
}

int IfThenInt(bool condition, int whenTrue, int whenFalse) {
  return condition ? whenTrue : whenFalse;
}

void ListFiles(const QString &folder, const QString &mask, QStringList &list) {
  list.clear();
  std::error_code error;
  // The error_code overloads keep a missing or unreadable folder from throwing; the list then
  // stays empty.
  std::filesystem::directory_iterator it(folder.toStdString(), error);
  if (error)
    return;
  const QByteArray pattern = mask.toUtf8();
  for (const auto &entry : it) {
    // An entry whose type cannot be read counts as not a folder and is tested against the mask.
    if (entry.is_directory(error))
      continue;
    const std::string name = entry.path().filename().string();
    // FNM_CASEFOLD lets "*.wav" match "A.WAV" as well.
    if (fnmatch(pattern.constData(), name.c_str(), FNM_CASEFOLD) == 0)
      list << QString::fromStdString(name);
  }
}

void AppendTextToFile(const QString &fileName, const QString &text) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  // Every appended text ends in CR LF, whatever the platform.
  const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
  // A short write is treated as a failure, just as an error is.
  if (file.write(bytes) != bytes.size())
    throw EFileError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}
