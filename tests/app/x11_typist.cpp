/*
 * Drives an X display as a second program would: the constructor opens the display, maps a small
 * window titled "another program" and gives it the keyboard focus. type() then sends each
 * character as a faked key press and release through the XTEST extension, with a pause after each.
 * WindowMapped() opens its own connection and looks for a top-level window with a given title that
 * is viewable. The destructor removes the window and closes the connection.
 */
#include "x11_typist.h"

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's headers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// X keycodes of the keys a reader sends: digit row 1..9, 0 and the semicolon.
unsigned KeyCodeOf(QChar c) {
  if (c == QLatin1Char(';'))
    return 47;
  if (c == QLatin1Char('0'))
    return 19;
  // Digits map onto consecutive keycodes: '1' is 10 and '9' is 18.
  if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
    return 10 + (c.unicode() - '1');
  // Any other character fails the test and yields keycode 0.
  ADD_FAILURE() << "no key for " << QString(c).toStdString();
  return 0;
}

} // namespace

X11Typist::X11Typist(const QString &display) {
  display_ = XOpenDisplay(display.toLocal8Bit().constData());
  // With no display the failure is recorded and display_ stays null, so type() and the destructor
  // do nothing.
  if (!display_) {
    ADD_FAILURE() << "cannot open display " << display.toStdString();
    return;
  }
  const int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 700, 10, 200, 100, 1,
                                BlackPixel(display_, screen), WhitePixel(display_, screen));
  XStoreName(display_, window_, "another program");
  XMapWindow(display_, window_);
  XSync(display_, False);
  // The wait gives the window time to become viewable, since X refuses the focus to a window that
  // is not.
  usleep(100000);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

X11Typist::~X11Typist() {
  if (display_) {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
}

void X11Typist::type(const QString &text, int delayMs) {
  if (!display_)
    return;
  for (QChar c : text) {
    const unsigned code = KeyCodeOf(c);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Flushing after each press and release makes the pause fall between keys as the server gets
    // them.
    XSync(display_, False);
    usleep(delayMs * 1000);
  }
}

bool WindowMapped(const QString &displayName, const QString &title) {
  Display *display = XOpenDisplay(displayName.toLocal8Bit().constData());
  if (!display)
    return false;
  bool found = false;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // XQueryTree lists only the direct children of the root, so only top-level windows are compared,
  // and the loop stops at the first match.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      char *name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name) {
        found = QString::fromUtf8(name) == title;
        XFree(name);
      }
    }
    if (children)
      XFree(children);
  }
  XCloseDisplay(display);
  return found;
}
