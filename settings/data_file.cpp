#include "settings/data_file.h"

#include "data/cp1250.h"

#include <QRegularExpression>
#include <QtEndian>
#include <array>

namespace {

// Any fixed key of 29 letters and digits; files scrambled with another key cannot be read.
constexpr std::array<char, 29> kKey = {'H', 'l', '4', 's', 'a', 't', '3', 'l', 'V', 'o',
                                       'x', 't', 'e', 'c', 'N', 'a', 's', 't', 'a', 'v',
                                       'e', 'n', 'i', '2', 'K', 'l', '1', 'c', 'Q'};

constexpr int kSectionOffset = 4;
constexpr int kNameOffset = 40;
constexpr int kLengthOffset = 76;

QString nameField(const QByteArray &header, int offset) {
  QByteArray field = header.mid(offset, TDataFile::kMaxNameLength);
  const qsizetype zero = field.indexOf('\0');
  if (zero >= 0)
    field.truncate(zero);
  return fromCp1250(field);
}

QByteArray fittingName(const QString &name) {
  QByteArray bytes = toCp1250(name);
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0)
    bytes.truncate(zero);
  if (bytes.size() > TDataFile::kMaxNameLength)
    throw Error(QStringLiteral("The name \"%1\" is longer than %2 characters and cannot be "
                               "stored in a record file.")
                    .arg(name)
                    .arg(TDataFile::kMaxNameLength));
  return bytes;
}

} // namespace

const QString TDataFile::kAnyName = QStringLiteral("$test");

TDataFile::TDataFile(const QString &fileName) : file_(fileName) {
  if (!file_.open(QIODevice::ReadWrite))
    throw EFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file_.errorString()));
}

void TDataFile::check(bool ok, const char *action) {
  if (!ok)
    throw EFileError(QStringLiteral("Cannot %1 file \"%2\". %3")
                         .arg(QString::fromLatin1(action), file_.fileName(), file_.errorString()));
}

void TDataFile::Scramble(QByteArray &block) {
  for (qsizetype i = 1; i < block.size(); ++i)
    block[i] = char(block[i] ^ kKey[size_t((i - 1) % qsizetype(kKey.size()))]);
}

std::optional<TDataFile::Record> TDataFile::search(const QString &section, const QString &name) {
  check(file_.seek(0), "read");
  for (;;) {
    const qint64 headerPos = file_.pos();
    QByteArray header = file_.read(kHeaderSize);
    if (header.size() < kHeaderSize)
      return std::nullopt;
    Scramble(header);
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const qint32 length = qFromLittleEndian<qint32>(bytes + kLengthOffset);
    // A negative length would send the search backwards for ever.
    if (qFromLittleEndian<qint32>(bytes) != kSignature || length < 0)
      throw EInvalidOperation(QStringLiteral("Invalid file format."));
    if (nameField(header, kSectionOffset).compare(section, Qt::CaseInsensitive) == 0 &&
        (name == kAnyName ||
         nameField(header, kNameOffset).compare(name, Qt::CaseInsensitive) == 0))
      return Record{headerPos, length};
    check(file_.seek(file_.pos() + length), "read");
  }
}

QByteArray TDataFile::readData(const Record &record) {
  const qint64 available = std::max<qint64>(0, file_.size() - file_.pos());
  QByteArray data = file_.read(std::min<qint64>(record.length, available));
  Scramble(data);
  return data;
}

bool TDataFile::ReadBool(const QString &section, const QString &name, bool defaultValue) {
  const auto record = search(section, name);
  if (!record)
    return defaultValue;
  const QByteArray data = readData(*record);
  return data.isEmpty() ? defaultValue : data[0] != 0;
}

int TDataFile::ReadInteger(const QString &section, const QString &name, int defaultValue) {
  const auto record = search(section, name);
  if (!record)
    return defaultValue;
  const QByteArray data = readData(*record);
  if (data.size() < 4)
    return defaultValue;
  return qFromLittleEndian<qint32>(data.constData());
}

QString TDataFile::readText(const Record &record) {
  QByteArray data = readData(record);
  const qsizetype zero = data.indexOf('\0');
  if (zero >= 0)
    data.truncate(zero);
  return fromCp1250(data);
}

QString TDataFile::ReadString(const QString &section, const QString &name,
                              const QString &defaultValue) {
  const auto record = search(section, name);
  return record ? readText(*record) : defaultValue;
}

void TDataFile::ReadStrings(const QString &section, const QString &name, QStringList &list) {
  list.clear();
  const auto record = search(section, name);
  if (!record)
    return;
  list = readText(*record).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  if (list.back().isEmpty())
    list.removeLast();
}

void TDataFile::DeleteValue(const QString &section, const QString &name) {
  const auto record = search(section, name);
  if (!record)
    return;
  const qint64 end = std::min(file_.size(), record->headerPos + kHeaderSize + record->length);
  check(file_.seek(end), "read");
  const QByteArray rest = file_.readAll();
  check(file_.seek(record->headerPos), "write");
  check(file_.write(rest) == rest.size(), "write");
  check(file_.resize(record->headerPos + rest.size()), "write");
}

void TDataFile::WriteBlock(const QString &section, const QString &name, const QByteArray &data) {
  const QByteArray sectionBytes = fittingName(section);
  const QByteArray nameBytes = fittingName(name);
  DeleteValue(section, name);

  QByteArray header(kHeaderSize, '\0');
  auto *bytes = reinterpret_cast<uchar *>(header.data());
  qToLittleEndian<qint32>(kSignature, bytes);
  std::copy(sectionBytes.begin(), sectionBytes.end(), header.begin() + kSectionOffset);
  std::copy(nameBytes.begin(), nameBytes.end(), header.begin() + kNameOffset);
  qToLittleEndian<qint32>(qint32(data.size()), bytes + kLengthOffset);
  Scramble(header);
  QByteArray block = data;
  Scramble(block);

  check(file_.seek(file_.size()), "write");
  check(file_.write(header + block) == kHeaderSize + block.size(), "write");
  check(file_.flush(), "write");
}

void TDataFile::WriteBool(const QString &section, const QString &name, bool value) {
  WriteBlock(section, name, QByteArray(1, value ? '\1' : '\0'));
}

void TDataFile::WriteInteger(const QString &section, const QString &name, int value) {
  QByteArray data(4, '\0');
  qToLittleEndian<qint32>(value, data.data());
  WriteBlock(section, name, data);
}

void TDataFile::WriteString(const QString &section, const QString &name, const QString &value) {
  QByteArray data = toCp1250(value);
  const qsizetype zero = data.indexOf('\0');
  if (zero >= 0)
    data.truncate(zero);
  WriteBlock(section, name, data + '\0');
}
