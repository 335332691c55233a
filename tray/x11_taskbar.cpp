/*
 * Sets or clears the skip-taskbar state of a widget's X11 window by rewriting the window's
 * _NET_WM_STATE property and asking the window manager for the same change; it does nothing off
 * X11 or without a window.
 */
#include "tray/taskbar.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <vector>

// _NET_WM_STATE_SKIP_TASKBAR: set on the window's own property (read by the window manager
// when it maps the window) and, for a mapped window, requested from the window manager.
void SetSkipTaskbar(QWidget *window, bool skip) {
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->display() || !window)
    return;
  Display *display = x11->display();
  const Window id = window->winId();
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);

  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // Reads at most the first 64 atoms of the current state; a failed read or other type leaves the
  // list empty.
  if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_ATOM && format == 32) {
      const auto *held = reinterpret_cast<const Atom *>(data);
      // Drops any existing skip-taskbar entry, so it appears at most once after the push below.
      for (unsigned long i = 0; i < count; ++i)
        if (held[i] != skipTaskbar)
          atoms.push_back(held[i]);
    }
    XFree(data);
  }
  if (skip)
    atoms.push_back(skipTaskbar);
  // Replaces the whole property, so the other held states are kept only because they were copied
  // in above.
  XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(atoms.data()), int(atoms.size()));

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = id;
  request.xclient.message_type = state;
  request.xclient.format = 32;
  request.xclient.data.l[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
  request.xclient.data.l[1] = long(skipTaskbar);
  request.xclient.data.l[3] = 1; // from a normal application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // Sends the buffered requests now instead of waiting for the next Xlib call.
  XFlush(display);
}
