#pragma once

#include <QString>

typedef struct _XDisplay Display;

// Another program's window on the X display, holding the keyboard focus, and a typist that
// injects key presses through XTEST, as a chip reader's keystrokes arrive system-wide.
class X11Typist {
public:
  explicit X11Typist(const QString &display);
  ~X11Typist();
  bool ok() const { return display_ != nullptr; }
  // Types digits and ";" on the physical keys (digit row), delayMs between keys.
  void type(const QString &text, int delayMs = 10);

private:
  Display *display_ = nullptr;
  unsigned long window_ = 0;
};

// Whether a top-level window with this title is mapped on the display (the program is up).
bool WindowMapped(const QString &display, const QString &title);
