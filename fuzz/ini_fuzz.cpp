// Hlasatel.ini: any text is read, one key is written, and every value read before reads the
// same afterwards, byte for byte, except the written one, which reads as written. Input: the
// section, key and value to write on the first three lines, then the file's bytes.
#include "data/cp1250.h"
#include "data/error.h"
#include "fuzz/fuzz_input.h"
#include "settings/ini_file.h"

#include <QFile>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Only what code page 1250 can hold can be written; the rest is written as "?".
QString Representable(const QString &text) { return fromCp1250(toCp1250(text)); }

// Section and key names to ask for: every "[...]" and every "...=" of the text, roughly as
// the file's reader splits them; a name the reader spells differently just reads as missing.
std::vector<std::pair<QString, QString>> NamesIn(const QByteArray &bytes) {
  std::vector<std::pair<QString, QString>> names;
  QString section;
  for (const QByteArray &raw : bytes.split('\n')) {
    const QString line = fromCp1250(raw).trimmed();
    if (line.startsWith(u'[') && line.indexOf(u']') > 0)
      section = line.mid(1, line.indexOf(u']') - 1).trimmed();
    else if (line.contains(u'='))
      names.emplace_back(section, line.left(line.indexOf(u'=')).trimmed());
  }
  return names;
}

bool Same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput input(data, size);
  const QString section = Representable(input.text());
  const QString key = Representable(input.text());
  const QString value = Representable(input.text());
  const QByteArray bytes = input.rest();

  const QString path = ScratchFolder() + QStringLiteral("/Hlasatel.ini");
  {
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
    file.write(bytes);
  }
  IniFile ini(path);
  const auto names = NamesIn(bytes);
  std::vector<std::optional<QString>> before;
  for (const auto &[s, k] : names)
    before.push_back(ini.value(s, k));

  bool written = true;
  try {
    ini.WriteString(section, key, value);
  } catch (const EFileError &) {
    written = false; // a name or value that a line cannot hold; the file stays as it was
  }
  if (written)
    Require(ini.value(section, key) == value, "the written value does not read back");
  for (size_t i = 0; i < names.size(); ++i) {
    const auto &[s, k] = names[i];
    const bool overwritten = written && Same(s, section) && Same(k, key);
    Require(ini.value(s, k) == (overwritten ? std::optional<QString>(value) : before[i]),
            "a value changed that was not written");
  }
  return 0;
}
