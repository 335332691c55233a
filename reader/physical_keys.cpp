/*
 * Maps Linux key codes to the decoder's keys by physical position: letters by scanning three US
 * letter rows, main-row 1 to 9 by arithmetic and everything else by a switch; codes with no
 * mapping give an empty key.
 */
#include "reader/physical_keys.h"

#include <linux/input-event-codes.h>

ReaderKey ReaderKeyOfEvdevCode(uint32_t code) {
  // Letters by their place on a US keyboard, row by row.
  static const struct {
    uint32_t first;
    const char *letters;
  } letterRows[] = {{KEY_Q, "QWERTYUIOP"}, {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
  for (const auto &row : letterRows) {
    // Example: KEY_W is KEY_Q plus 1, so it gives the row's second letter, 'W'.
    for (uint32_t i = 0; row.letters[i]; ++i)
      if (code == row.first + i)
        return {char16_t(row.letters[i])};
  }
  // KEY_0 follows KEY_9, so arithmetic would give ':'; it is left to the switch with the keypad
  // zero.
  if (code >= KEY_1 && code <= KEY_9)
    return {char16_t(u'1' + (code - KEY_1))};
  switch (code) {
  case KEY_0:
  case KEY_KP0:
    return {u'0'};
  // The keypad codes follow the keypad's rows, not numeric order, so each digit needs its own
  // case.
  case KEY_KP1:
    return {u'1'};
  case KEY_KP2:
    return {u'2'};
  case KEY_KP3:
    return {u'3'};
  case KEY_KP4:
    return {u'4'};
  case KEY_KP5:
    return {u'5'};
  case KEY_KP6:
    return {u'6'};
  case KEY_KP7:
    return {u'7'};
  case KEY_KP8:
    return {u'8'};
  case KEY_KP9:
    return {u'9'};
  case KEY_ENTER:
  case KEY_KPENTER:
    return {u'\r'};
  case KEY_CAPSLOCK:
    return {u' '};
  case KEY_SEMICOLON:
    return {u';'};
  case KEY_COMMA:
    return {u'<'};
  case KEY_DOT:
    return {u'>'};
  case KEY_LEFTBRACE:
    return {u'['};
  case KEY_RIGHTBRACE:
    return {u']'};
  default:
    return {};
  }
}
