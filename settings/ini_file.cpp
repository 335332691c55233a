/*
 * Reads and edits INI text line by line so that a write changes only the line it targets.
 * IniDocument splits the bytes into Line records that keep their raw bytes and note whether each
 * is a section header or a key line. Look-ups find the first section of a name and the first
 * matching key below it. IniFile rereads the whole file on every call and checks names and values
 * before changing anything. It applies the one change to a fresh IniDocument and writes the result
 * through WriteFileAtomically.
 */
#include "settings/ini_file.h"

#include "data/cp1250.h"
#include "data/error.h"
#include "data/text_utils.h"
#include "settings/atomic_file.h"

#include <QFile>

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString &text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  while (end > begin && isBlank(text[end - 1]))
    --end;
  return text.mid(begin, end - begin);
}

bool isQuoted(const QString &text) {
  return text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
         text.back() == text.front();
}

bool holdsLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }

// The bytes of the file; none when it does not exist. A file that exists but cannot be read
// gives none for reading, but must not be overwritten blindly: forWrite makes that an error.
std::optional<QByteArray> readFile(const QString &fileName, bool forWrite) {
  QFile file(fileName);
  if (!file.exists())
    return std::nullopt;
  // For a write, going on with no bytes would replace every line of an existing but unreadable
  // file with the one new key.
  if (!file.open(QIODevice::ReadOnly)) {
    if (forWrite)
      throw EFileError(
          QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return std::nullopt;
  }
  return file.readAll();
}

const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

IniDocument::IniDocument(const QByteArray &text) {
  // The UTF-8 mark is three bytes long; it is dropped from the parsed lines and never written
  // back, because bytes() always produces code page 1250.
  utf8_ = text.startsWith(kUtf8ByteOrderMark);
  const QByteArray bytes = utf8_ ? text.mid(3) : text;
  // A single CRLF anywhere makes every written line end in CRLF.
  if (bytes.contains("\r\n"))
    lineBreak_ = "\r\n";
  qsizetype start = 0;
  // Lines are cut at LF and a trailing CR is removed. Text that ends in a line break gives no
  // empty last line, and empty text gives no lines: "a\r\nb\r\n" gives the lines a and b.
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    const qsizetype next = end < 0 ? bytes.size() : end + 1;
    if (end < 0)
      end = bytes.size();
    if (end > start && bytes[end - 1] == '\r')
      --end;
    lines_.push_back(parse(bytes.mid(start, end - start)));
    start = next;
  }
}

QString IniDocument::decode(const QByteArray &raw) const {
  return utf8_ ? QString::fromUtf8(raw) : fromCp1250(raw);
}

QByteArray IniDocument::encode(const QString &text) const {
  return utf8_ ? text.toUtf8() : toCp1250(text);
}

IniDocument::Line IniDocument::parse(const QByteArray &raw) const {
  Line line;
  line.raw = raw;
  const QString text = trimBlanks(decode(raw));
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    if (close > 0) {
      line.isSection = true;
      line.section = trimBlanks(text.mid(1, close - 1));
      return line;
    }
  }
  const qsizetype equals = text.indexOf(u'=');
  // A line starting with ';' is a comment even when it holds '='; a line with neither a header nor
  // '=' is kept only as raw bytes.
  if (equals >= 0 && !text.startsWith(u';')) {
    line.isValue = true;
    line.key = trimBlanks(text.left(equals));
  }
  return line;
}

qsizetype IniDocument::findSection(const QString &section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].isSection && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0)
      return qsizetype(i);
  return -1;
}

qsizetype IniDocument::findKey(qsizetype sectionLine, const QString &key) const {
  // The scan stops at the next header, so a key is found only within its own section; key lines
  // above the first header can never be found.
  for (size_t i = size_t(sectionLine) + 1; i < lines_.size() && !lines_[i].isSection; ++i)
    if (lines_[i].isValue && lines_[i].key.compare(key, Qt::CaseInsensitive) == 0)
      return qsizetype(i);
  return -1;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const {
  const qsizetype sectionLine = findSection(section);
  if (sectionLine < 0)
    return std::nullopt;
  const qsizetype keyLine = findKey(sectionLine, key);
  if (keyLine < 0)
    return std::nullopt;
  const QString text = decode(lines_[size_t(keyLine)].raw);
  QString value = trimBlanks(text.mid(text.indexOf(u'=') + 1));
  if (isQuoted(value))
    value = value.mid(1, value.size() - 2);
  return value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value) {
  // Quotes are added whenever reading back would otherwise change the value. A value with a
  // leading blank is written inside double quotes, and a value already wrapped in quotes, such as
  // 'x', is wrapped again so that reading strips only the outer pair.
  const QString written =
      trimBlanks(value) != value || isQuoted(value) ? QStringLiteral("\"%1\"").arg(value) : value;
  qsizetype sectionLine = findSection(section);
  if (sectionLine < 0) {
    // A new section goes at the end, after an empty separator line unless the last line is already
    // blank.
    if (!lines_.empty() && !trimBlanks(decode(lines_.back().raw)).isEmpty())
      lines_.push_back(parse({}));
    lines_.push_back(parse(encode(QStringLiteral("[%1]").arg(section))));
    sectionLine = qsizetype(lines_.size()) - 1;
  }
  const qsizetype keyLine = findKey(sectionLine, key);
  if (keyLine >= 0) {
    // Keep the key as the file spells it.
    Line &line = lines_[size_t(keyLine)];
    // The line is rebuilt as key=value, so blanks around '=' on the old line are not kept.
    line = parse(encode(line.key) + '=' + encode(written));
    return;
  }
  // A new key goes after the section's last non-blank line, before the blank lines that
  // separate it from the next section.
  size_t insertAt = size_t(sectionLine) + 1;
  for (size_t i = insertAt; i < lines_.size() && !lines_[i].isSection; ++i)
    if (!trimBlanks(decode(lines_[i].raw)).isEmpty())
      insertAt = i + 1;
  lines_.insert(lines_.begin() + qsizetype(insertAt), parse(encode(key + u'=' + written)));
}

std::optional<QString> IniDocument::firstUnmappable() const {
  if (!utf8_)
    return std::nullopt;
  for (const Line &line : lines_) {
    const QString text = decode(line.raw);
    for (qsizetype i = 0; i < text.size(); ++i) {
      // A surrogate pair is tested as one character, so a character beyond U+FFFF is reported
      // whole.
      const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const QString character = text.mid(i, length);
      // A character counts as missing when converting it to code page 1250 and back does not
      // return it.
      if (fromCp1250(toCp1250(character)) != character)
        return character;
      i += length - 1;
    }
  }
  return std::nullopt;
}

QByteArray IniDocument::bytes() const {
  QByteArray out;
  // Every line, the last one included, gets the file's line break; lines of a UTF-8 file are
  // converted, and all others are copied byte for byte.
  for (const Line &line : lines_)
    out += (utf8_ ? toCp1250(decode(line.raw)) : line.raw) + lineBreak_;
  return out;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const {
  const auto bytes = readFile(fileName_, false);
  if (!bytes)
    return std::nullopt;
  return IniDocument(*bytes).value(section, key);
}

QString IniFile::ReadString(const QString &section, const QString &key,
                            const QString &defaultValue) const {
  return value(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const {
  QString text = value(section, key).value_or(QString());
  // "0x1F" becomes "$1F" before StrToIntDefault; a bare "0x" is left as it is.
  if (text.size() > 2 &&
      (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
    text = u'$' + text.mid(2);
  return StrToIntDefault(text, defaultValue);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const {
  // A hand-edited file says "True" as often as 1; WriteBool still writes 1 and 0.
  const QString text = trimBlanks(value(section, key).value_or(QString()));
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  // Any other text is read as an integer; a missing key then gives the default as 1 or 0, so the
  // default comes back unchanged.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  // Names are refused when reading them back would parse differently. A key with '=' would split
  // early, and a key starting with '[' or ';' would read as a header or a comment. A section name
  // holding ']' would end early, and blanks at either end of a name would be trimmed away.
  if (key.isEmpty() || key.contains(u'=') || holdsLineBreak(key) || holdsLineBreak(section) ||
      section.contains(u']') || trimBlanks(section) != section || key.startsWith(u'[') ||
      key.startsWith(u';') || trimBlanks(key) != key)
    throw EFileError(QStringLiteral("Cannot write key \"%1\" of section \"%2\" to file \"%3\": "
                                    "the name cannot be stored in an INI file.")
                         .arg(key, section, fileName_));
  if (holdsLineBreak(value))
    throw EFileError(QStringLiteral("Cannot write key \"%1\" to file \"%2\": "
                                    "an INI value cannot hold a line break.")
                         .arg(key, fileName_));
  // The file is reread just before the change, so lines changed by others since the last read are
  // kept.
  IniDocument document(readFile(fileName_, true).value_or(QByteArray()));
  document.setValue(section, key, value);
  // This check runs before anything is written, so a refused file stays as it was; the code is
  // padded to at least four hex digits, for example U+1F600 gives 1F600.
  if (const auto character = document.firstUnmappable())
    throw EFileError(QStringLiteral("Cannot write file \"%1\". It is in UTF-8 and holds the "
                                    "character \"%2\" (U+%3), which code page 1250, the "
                                    "encoding of this file, lacks; the file is left as it was. "
                                    "Remove the character or save the file in code page 1250.")
                         .arg(fileName_, *character,
                              QString::number(character->toUcs4().value(0), 16)
                                  .toUpper()
                                  .rightJustified(4, u'0')));
  WriteFileAtomically(fileName_, document.bytes());
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
