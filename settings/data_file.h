#pragma once

#include "data/error.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

// An operation that the object's state or the file's content does not allow, e.g. a record file
// whose header is damaged ("Invalid file format.").
class EInvalidOperation : public Error {
public:
  using Error::Error;
};

// The scrambled record file: a sequence of records, each an 80-byte header (signature 274,
// section name, value name, data length) followed by its data block; header and data are each
// scrambled on their own with the program's fixed key. Names match without regard to case.
// The file is opened shared and stays open while the object lives.
class TDataFile {
public:
  static constexpr int kHeaderSize = 80;
  static constexpr qint32 kSignature = 274;
  static constexpr int kMaxNameLength = 35;
  // Reading with this value name gives the first record of the section, whatever its name.
  static const QString kAnyName;

  // Opens the file for reading and writing, creating it empty when it is missing. Throws
  // EFileError when it can be neither opened nor created.
  explicit TDataFile(const QString &fileName);

  bool ReadBool(const QString &section, const QString &name, bool defaultValue);
  int ReadInteger(const QString &section, const QString &name, int defaultValue);
  QString ReadString(const QString &section, const QString &name, const QString &defaultValue);
  // The record's data as lines of text; the list is emptied first and stays empty without a
  // record.
  void ReadStrings(const QString &section, const QString &name, QStringList &list);

  void WriteBool(const QString &section, const QString &name, bool value);
  void WriteInteger(const QString &section, const QString &name, int value);
  void WriteString(const QString &section, const QString &name, const QString &value);
  // Replaces the record of that section and name by a new one at the end of the file holding
  // data. Names longer than 35 characters (in code page 1250) do not fit the header: Error.
  void WriteBlock(const QString &section, const QString &name, const QByteArray &data);
  // Removes the first record of that section and name, if any, moving the rest of the file down.
  void DeleteValue(const QString &section, const QString &name);

  // Scrambles a block in place; the same call unscrambles it. Byte 0 stays as it is, byte i is
  // combined with the key character (i - 1) mod 29.
  static void Scramble(QByteArray &block);

private:
  struct Record {
    qint64 headerPos;
    qint32 length;
  };
  // The first matching record; the file position is then at its data block. Throws
  // EInvalidOperation "Invalid file format." on a header without the signature.
  std::optional<Record> search(const QString &section, const QString &name);
  // The record's data block, unscrambled (shorter when the file ends early).
  QByteArray readData(const Record &record);
  // The data block as text, up to its first zero byte.
  QString readText(const Record &record);
  void check(bool ok, const char *action);

  QFile file_;
};
