#include "x11_test_keyboard.h"

#include <QProcess>
#include <QRegularExpression>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace keycode {

unsigned Digit(int digit) { return digit == 0 ? 19 : 9 + unsigned(digit); }

unsigned Keypad(int digit) {
  static const unsigned codes[] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
  return codes[digit];
}

std::vector<unsigned> Of(const QString &text) {
  std::vector<unsigned> codes;
  for (QChar c : text) {
    if (c.isDigit())
      codes.push_back(Digit(c.digitValue()));
    else if (c == u';')
      codes.push_back(Semicolon);
    else if (c == u'[')
      codes.push_back(BracketLeft);
    else if (c == u']')
      codes.push_back(BracketRight);
    else if (c == u',')
      codes.push_back(Comma);
    else if (c == u'.')
      codes.push_back(Period);
    else if (c == u'\r')
      codes.push_back(Return);
    else if (c == u' ')
      codes.push_back(CapsLock);
  }
  return codes;
}

} // namespace keycode

X11TestKeyboard::X11TestKeyboard() {
  display = XOpenDisplay(nullptr);
  int event, error, major, minor;
  if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
  }
}

X11TestKeyboard::~X11TestKeyboard() {
  if (!display)
    return;
  if (window)
    XDestroyWindow(display, window);
  XCloseDisplay(display);
}

void X11TestKeyboard::press(unsigned keycode) {
  XTestFakeKeyEvent(display, keycode, True, CurrentTime);
  XSync(display, False);
}

void X11TestKeyboard::release(unsigned keycode) {
  XTestFakeKeyEvent(display, keycode, False, CurrentTime);
  XSync(display, False);
}

void X11TestKeyboard::tap(unsigned keycode) {
  press(keycode);
  release(keycode);
}

void X11TestKeyboard::tap(const std::vector<unsigned> &keycodes) {
  for (unsigned code : keycodes)
    tap(code);
}

void X11TestKeyboard::focusOwnWindow() {
  if (!window) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapRaised(display, window);
    XSync(display, False);
  }
  XSetInputFocus(display, window, RevertToNone, CurrentTime);
  XSync(display, False);
}

void X11TestKeyboard::focusNone() {
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
}

void X11TestKeyboard::focusPointerRoot() {
  XSetInputFocus(display, PointerRoot, RevertToNone, CurrentTime);
  XSync(display, False);
}

void X11TestKeyboard::focus(unsigned long otherWindow) {
  XSetInputFocus(display, otherWindow, RevertToNone, CurrentTime);
  XSync(display, False);
}

void X11TestKeyboard::movePointer(int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

bool SetKeyboardLayout(const QString &layout) {
  if (QProcess::execute(QStringLiteral("setxkbmap"), {layout}) != 0)
    return false;
  QProcess query;
  query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
  if (!query.waitForFinished(5000))
    return false;
  return QString::fromLocal8Bit(query.readAllStandardOutput())
      .contains(QRegularExpression(QStringLiteral("layout:\\s+%1\\b").arg(layout)));
}
