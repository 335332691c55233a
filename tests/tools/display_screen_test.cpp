/*
 * Checks the screen model by feeding it byte strings and comparing the two 20-character rows it
 * reports, including a feed of one byte per call that splits every command across calls.
 */
#include "tools/display_screen.h"

#include <gtest/gtest.h>

namespace {

// Builds a byte string from the listed byte values followed by the given text, so commands and
// text can be written side by side.
QByteArray Bytes(std::initializer_list<int> values, const char *text = "") {
  QByteArray bytes;
  for (int v : values)
    bytes.append(char(v));
  return bytes + text;
}

// Clears the screen, then for each row clears it and places the cursor so the text is centred:
// with cursor column 8 on row 1, the six letters of VOXTEC fill columns 8 to 13, leaving seven
// spaces on each side.
const QByteArray kGreeting = Bytes({0x0C, 0x1B, 0x6C, 1, 1, 0x18, 0x1B, 0x6C, 8, 1}, "VOXTEC") +
                             Bytes({0x1B, 0x6C, 1, 2, 0x18, 0x1B, 0x6C, 7, 2}, "Hlasatel");

} // namespace

TEST(DisplayScreen, ShowsWhatTheBytesDraw) {
  struct Case {
    const char *name;
    QByteArray bytes;
    QString row1;
    QString row2;
  };
  const Case cases[] = {
      {"greeting", kGreeting, "       VOXTEC       ", "      Hlasatel      "},
      {"clear display", kGreeting + Bytes({0x0C}, "x"), "x                   ",
       "                    "},
      {"clear line keeps the other row", kGreeting + Bytes({0x1B, 0x6C, 5, 2, 0x18}, "ab"),
       "       VOXTEC       ", "ab                  "},
      {"text wraps to the next row and back to the first", Bytes({0x1B, 0x6C, 19, 2}, "1234"),
       "34                  ", "                  12"},
      {"cursor outside the screen is ignored",
       Bytes({0x1B, 0x6C, 3, 1}, "a") + Bytes({0x1B, 0x6C, 0, 1}, "b") +
           Bytes({0x1B, 0x6C, 21, 1}, "c") + Bytes({0x1B, 0x6C, 1, 3}, "d"),
       "  abcd              ", "                    "},
      {"other control bytes and escapes are dropped", Bytes({0x07, 0x0D, 0x0A, 0x1B, 0x40}, "z"),
       "z                   ", "                    "},
      {"code page 1250", QByteArray("Pol\xe9vka \xd8\x9e"), "Polévka Řž          ",
       "                    "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DisplayScreen screen;
    screen.feed(c.bytes);
    EXPECT_EQ(screen.lines(), QStringList({c.row1, c.row2}));
  }
}

TEST(DisplayScreen, CommandsSplitAcrossReadsAndTheCursor) {
  DisplayScreen screen;
  for (const char byte : kGreeting)
    screen.feed(QByteArray(1, byte));
  EXPECT_EQ(screen.line(2), "      Hlasatel      ");
  EXPECT_EQ(screen.cursorRow(), 2);
  // Hlasatel is written from column 7 of row 2 and is eight letters long, so the cursor ends up
  // eight cells further on, at column 15.
  EXPECT_EQ(screen.cursorColumn(), 15);
}
