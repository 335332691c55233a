#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// An INI file with the Windows rules, in code page 1250 (a file that begins with the UTF-8
// byte-order mark is read as UTF-8, and written back in code page 1250 when every character
// of it has a place there; otherwise writing it is refused): section and key names match without
// regard to case, blanks around keys and values are ignored, a value enclosed in a pair of
// matching quotes is read without them. Every read looks at the file as it is now; every
// write rewrites the file at once (atomically) and leaves all other lines as they were, byte
// for byte: comments, unknown lines, foreign sections. The file is created on the first write.
// Values are never cut, whatever their length.
class IniFile {
public:
  explicit IniFile(QString fileName) : fileName_(std::move(fileName)) {}

  const QString &fileName() const { return fileName_; }

  // The key's value; none when the file, the section or the key is missing.
  std::optional<QString> value(const QString &section, const QString &key) const;

  QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
  // Decimal, or hexadecimal after "0x"/"0X" (or "$"); a missing key or a text that is not a
  // 32-bit number gives the default.
  int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
  // The value read as an integer, true when not 0.
  bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

  // Creates the file, the section and the key as needed. A value with blanks at either end is
  // written in quotes so that it reads back whole. Throws EFileError when the file cannot be
  // written (read-only, or in UTF-8 with a character code page 1250 lacks) or the key or value
  // cannot be held by a line (line breaks, a key with "=").
  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value);

private:
  QString fileName_;
};

// The parsed lines of an INI text; lines keep their original bytes unless replaced. A text
// that begins with the UTF-8 byte-order mark is UTF-8, any other code page 1250.
class IniDocument {
public:
  explicit IniDocument(const QByteArray &bytes);

  std::optional<QString> value(const QString &section, const QString &key) const;
  void setValue(const QString &section, const QString &key, const QString &value);
  // The first character of a UTF-8 text that code page 1250 lacks (an undecodable byte
  // counts as one); none for a text in code page 1250 or one that converts whole.
  std::optional<QString> firstUnmappable() const;
  // The text in code page 1250: a UTF-8 text loses its byte-order mark, and characters the
  // code page lacks become "?" (check firstUnmappable first).
  QByteArray bytes() const;

private:
  struct Line {
    QByteArray raw;  // without its line break
    QString section; // name of a section line
    QString key;     // key of a value line
    bool isSection = false;
    bool isValue = false;
  };
  Line parse(const QByteArray &raw) const;
  QString decode(const QByteArray &raw) const;
  QByteArray encode(const QString &text) const;
  // Index of the first section line of that name; -1 when none.
  qsizetype findSection(const QString &section) const;
  // Index of the key's line within the section starting at sectionLine; -1 when none.
  qsizetype findKey(qsizetype sectionLine, const QString &key) const;

  std::vector<Line> lines_;
  QByteArray lineBreak_ = "\n";
  bool utf8_ = false; // the lines' bytes are UTF-8, not code page 1250
};
