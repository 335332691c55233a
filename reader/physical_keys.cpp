#include "reader/physical_keys.h"

#include <linux/input-event-codes.h>

uint16_t VirtualKeyOfEvdevCode(uint32_t code) {
  // Letters by their place on a US keyboard, row by row.
  static const struct {
    uint32_t first;
    const char *letters;
  } letterRows[] = {{KEY_Q, "QWERTYUIOP"}, {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
  for (const auto &row : letterRows) {
    for (uint32_t i = 0; row.letters[i]; ++i)
      if (code == row.first + i)
        return uint16_t(row.letters[i]);
  }
  if (code >= KEY_1 && code <= KEY_9)
    return uint16_t('1' + (code - KEY_1));
  if (code >= KEY_F1 && code <= KEY_F10)
    return uint16_t(112 + (code - KEY_F1));
  switch (code) {
  case KEY_0:
    return '0';
  case KEY_KP0:
    return 96;
  case KEY_KP1:
    return 97;
  case KEY_KP2:
    return 98;
  case KEY_KP3:
    return 99;
  case KEY_KP4:
    return 100;
  case KEY_KP5:
    return 101;
  case KEY_KP6:
    return 102;
  case KEY_KP7:
    return 103;
  case KEY_KP8:
    return 104;
  case KEY_KP9:
    return 105;
  case KEY_ENTER:
  case KEY_KPENTER:
    return 13;
  case KEY_CAPSLOCK:
    return 20;
  case KEY_SEMICOLON:
    return 186;
  case KEY_EQUAL:
    return 187;
  case KEY_COMMA:
    return 188;
  case KEY_MINUS:
    return 189;
  case KEY_DOT:
    return 190;
  case KEY_SLASH:
    return 191;
  case KEY_GRAVE:
    return 192;
  case KEY_LEFTBRACE:
    return 219;
  case KEY_BACKSLASH:
    return 220;
  case KEY_RIGHTBRACE:
    return 221;
  case KEY_APOSTROPHE:
    return 222;
  case KEY_102ND:
    return 226;
  case KEY_BACKSPACE:
    return 8;
  case KEY_TAB:
    return 9;
  case KEY_LEFTSHIFT:
  case KEY_RIGHTSHIFT:
    return 16;
  case KEY_LEFTCTRL:
  case KEY_RIGHTCTRL:
    return 17;
  case KEY_LEFTALT:
  case KEY_RIGHTALT:
    return 18;
  case KEY_ESC:
    return 27;
  case KEY_SPACE:
    return 32;
  case KEY_PAGEUP:
    return 33;
  case KEY_PAGEDOWN:
    return 34;
  case KEY_END:
    return 35;
  case KEY_HOME:
    return 36;
  case KEY_LEFT:
    return 37;
  case KEY_UP:
    return 38;
  case KEY_RIGHT:
    return 39;
  case KEY_DOWN:
    return 40;
  case KEY_INSERT:
    return 45;
  case KEY_DELETE:
    return 46;
  case KEY_KPASTERISK:
    return 106;
  case KEY_KPPLUS:
    return 107;
  case KEY_KPMINUS:
    return 109;
  case KEY_KPDOT:
    return 110;
  case KEY_KPSLASH:
    return 111;
  case KEY_F11:
    return 122;
  case KEY_F12:
    return 123;
  case KEY_NUMLOCK:
    return 144;
  default:
    return 0;
  }
}
