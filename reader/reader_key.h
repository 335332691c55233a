#pragma once

#include <cstdint>

// A key press in the decoder's terms: the character the key adds to a reader code. Keys are
// named by their place on the keyboard, as a US keyboard labels it, never by the layout in
// use: digits (main row and keypad) '0'-'9', letters 'A'-'Z', ';' for the semicolon key, '<'
// and '>' for the comma and period keys, '[' and ']', '\r' for Enter and ' ' for Caps Lock
// (which ends a chip code). Any other key gives 0 and still counts as a keystroke.
struct ReaderKey {
  char16_t character = 0;

  bool isEnter() const { return character == u'\r'; }
  friend bool operator==(ReaderKey, ReaderKey) = default;
};
