// The positional format routine: a random format (first line) and arguments (one a line, a
// line starting with "#" an integer). It either formats or throws its own error.
#include "data/error.h"
#include "data/format.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput input(data, size);
  const QString format = input.text();
  FormatArgs args;
  while (!input.atEnd()) {
    const QString line = input.text();
    if (line.startsWith(u'#'))
      args.emplace_back(line.mid(1).toLongLong());
    else
      args.emplace_back(line);
  }
  try {
    const QString result = Format(format, args);
    if (!format.contains(u'%'))
      Require(result == format, "a format without placeholders changed");
  } catch (const EFormatError &e) {
    Require(e.message().startsWith(QStringLiteral("Format '")), "an unclear format error");
  }
  return 0;
}
