// The scrambled record file: any bytes are opened, every record is read in every way and one
// is deleted. No crash, no endless search, and a damaged file fails with "Invalid file format."
#include "data/cp1250.h"
#include "fuzz/fuzz_input.h"
#include "settings/data_file.h"

#include <QFile>
#include <QtEndian>
#include <utility>
#include <vector>

namespace {

QString NameAt(const QByteArray &header, int offset) {
  const QByteArray field = header.mid(offset, TDataFile::kMaxNameLength);
  return fromCp1250(field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0')));
}

// The section and value names of the records up to the first damaged header, walked
// independently of the reader: header = signature, section name at 4, value name at 40,
// data length at 76.
std::vector<std::pair<QString, QString>> List(const QByteArray &file) {
  std::vector<std::pair<QString, QString>> names;
  for (qint64 pos = 0; pos + TDataFile::kHeaderSize <= file.size();) {
    QByteArray header = file.mid(pos, TDataFile::kHeaderSize);
    TDataFile::Scramble(header);
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const qint32 length = qFromLittleEndian<qint32>(bytes + 76);
    if (qFromLittleEndian<qint32>(bytes) != TDataFile::kSignature || length < 0)
      break;
    names.emplace_back(NameAt(header, 4), NameAt(header, 40));
    pos += qint64(TDataFile::kHeaderSize) + length;
  }
  return names;
}

// Runs one operation; a damaged file may stop it, but only with the agreed message.
template <typename F> void Try(F operation) {
  try {
    operation();
  } catch (const EInvalidOperation &e) {
    Require(e.message() == QStringLiteral("Invalid file format."), "an unclear format error");
  }
}

void ReadAll(TDataFile &file, const std::vector<std::pair<QString, QString>> &names) {
  for (const auto &record : names) {
    const QString &section = record.first, &name = record.second;
    Try([&] { file.ReadString(section, name, QString()); });
    Try([&] { file.ReadInteger(section, name, 0); });
    Try([&] { file.ReadBool(section, name, false); });
    Try([&] {
      QStringList lines;
      file.ReadStrings(section, name, lines);
    });
    Try([&] { file.ReadString(section, TDataFile::kAnyName, QString()); });
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString path = ScratchFolder() + QStringLiteral("/records.dat");
  {
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
    file.write(bytes);
  }
  const auto names = List(bytes);
  TDataFile file(path);
  ReadAll(file, names);
  Try([&] { file.ReadString(QStringLiteral("Setup"), QStringLiteral("missing"), QString()); });
  if (!names.empty()) {
    Try([&] { file.DeleteValue(names.front().first, names.front().second); });
    ReadAll(file, names);
  }
  return 0;
}
