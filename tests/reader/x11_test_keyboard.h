#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct _XDisplay;

// Physical keys as X keycodes (evdev code + 8), the same under every layout.
namespace keycode {
constexpr unsigned Semicolon = 47, Return = 36, CapsLock = 66, BracketLeft = 34, BracketRight = 35,
                   Comma = 59, Period = 60, A = 38, Z = 52, Q = 24;
// The digit row's key for a digit.
unsigned Digit(int digit);
// The numeric keypad's key for a digit.
unsigned Keypad(int digit);
// The keys of a text written with ";", "[", "]", ",", ".", digits, "\r" and " " (Caps Lock).
std::vector<unsigned> Of(const QString &text);
} // namespace keycode

// A client of the test display that presses keys through XTEST (seen by XInput2 raw events,
// unlike synthetic events) and can hold a bare window of its own to take the focus.
class X11TestKeyboard {
public:
  X11TestKeyboard();
  ~X11TestKeyboard();
  bool ok() const { return display != nullptr; }

  void press(unsigned keycode);
  void release(unsigned keycode);
  void tap(unsigned keycode);
  void tap(const std::vector<unsigned> &keycodes);
  // Maps a window of this client and gives it the input focus.
  void focusOwnWindow();
  // Gives the focus to nothing (None) or to whatever is under the pointer (PointerRoot).
  void focusNone();
  void focusPointerRoot();
  // Gives the focus to a window of another client (as a window manager would on a click).
  void focus(unsigned long otherWindow);
  // Moves the pointer to a point of the screen, as a mouse would.
  void movePointer(int x, int y);

private:
  _XDisplay *display = nullptr;
  unsigned long window = 0;
};

// Sets the display's keyboard layout with setxkbmap; true on success.
bool SetKeyboardLayout(const QString &layout);
