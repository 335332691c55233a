// The display monitor's byte stream: any bytes keep the screen its size and the cursor on it.
#include "fuzz/fuzz_input.h"
#include "tools/display_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput input(data, size);
  const int cols = 1 + input.byte() % 40;
  const int rows = 1 + input.byte() % 4;
  DisplayScreen screen(cols, rows);
  // Fed in two pieces, so a command cut between two writes is covered too.
  const QByteArray bytes = input.rest();
  const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(data[0]) % bytes.size();
  screen.feed(bytes.left(cut));
  screen.feed(bytes.mid(cut));
  const QStringList lines = screen.lines();
  Require(lines.size() == rows, "the screen lost rows");
  for (const QString &line : lines)
    Require(line.size() == cols, "a row is not the display's width");
  Require(screen.cursorColumn() >= 1 && screen.cursorColumn() <= cols && screen.cursorRow() >= 1 &&
              screen.cursorRow() <= rows,
          "the cursor left the screen");
  return 0;
}
