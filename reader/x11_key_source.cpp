#include "reader/x11_key_source.h"

#include "reader/physical_keys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

// Xlib's default reaction to a lost connection is to end the process; for the key sources'
// own connections it only stops the source. The I/O error handler is process-wide, so it
// passes every other connection on to the handler that was there before.
std::mutex ownDisplaysMutex;
std::set<Display *> ownDisplays;
XIOErrorHandler previousHandler = nullptr;

int OnIOError(Display *display) {
  {
    std::lock_guard lock(ownDisplaysMutex);
    if (ownDisplays.count(display))
      return 0; // the display's exit handler below runs next
  }
  return previousHandler(display);
}

void NoteConnectionLost(Display *, void *source) {
  static_cast<std::atomic<bool> *>(source)->store(true);
}

void Watch(Display *display, std::atomic<bool> *lost) {
  std::lock_guard lock(ownDisplaysMutex);
  if (!previousHandler)
    previousHandler = XSetIOErrorHandler(OnIOError);
  ownDisplays.insert(display);
  XSetIOErrorExitHandler(display, NoteConnectionLost, lost);
}

// After an I/O error Xlib's locks may be left taken and closing the display can wait forever,
// so a display whose connection broke is not closed: its client side is kept, unused, for the
// rest of the run.
void Unwatch(Display *display, bool connectionLost) {
  std::lock_guard lock(ownDisplaysMutex);
  ownDisplays.erase(display);
  static std::vector<Display *> broken;
  if (connectionLost)
    broken.push_back(display);
}

} // namespace

X11KeySource::X11KeySource(QByteArray displayName) : displayName(std::move(displayName)) {}

X11KeySource::~X11KeySource() { stop(); }

bool X11KeySource::start(KeyPressed keyPressed, Stopped stopped, QString *whyNot) {
  if (display)
    return true;
  const char *name = displayName.isEmpty() ? nullptr : displayName.constData();
  Display *dpy = XOpenDisplay(name);
  if (!dpy) {
    *whyNot = QStringLiteral("cannot open the X display \"%1\"")
                  .arg(QString::fromLocal8Bit(XDisplayName(name)));
    return false;
  }
  int event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(dpy, "XInputExtension", &xiOpcode, &event, &error) ||
      XIQueryVersion(dpy, &major, &minor) != Success || major < 2) {
    *whyNot = QStringLiteral("the X display has no XInput2");
    XCloseDisplay(dpy);
    return false;
  }
  // Master devices only: a slave's raw events are repeated by its master.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
  XSync(dpy, False);
  if (pipe2(wakeFds, O_CLOEXEC) != 0) {
    *whyNot = QStringLiteral("cannot create a pipe");
    XCloseDisplay(dpy);
    return false;
  }
  connectionLost = false;
  Watch(dpy, &connectionLost);
  display = dpy;
  displayShown = QString::fromLocal8Bit(DisplayString(dpy));
  onKey = std::move(keyPressed);
  onStopped = std::move(stopped);
  thread = std::thread([this] { run(); });
  return true;
}

void X11KeySource::run() {
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
  while (!connectionLost) {
    while (!connectionLost && XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      XGenericEventCookie *cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != xiOpcode ||
          !XGetEventData(display, cookie))
        continue;
      if (cookie->evtype == XI_RawKeyPress) {
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        if (!(raw->flags & XIKeyRepeat) && raw->detail >= 8)
          onKey(ReaderKeyOfEvdevCode(uint32_t(raw->detail - 8)));
      }
      XFreeEventData(display, cookie);
    }
    if (connectionLost)
      break;
    if (poll(fds, 2, -1) < 0 && errno != EINTR)
      break;
    if (fds[1].revents)
      return; // stop() asked
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      connectionLost = true;
      break;
    }
  }
  if (onStopped)
    onStopped(QStringLiteral("the connection to the X display was lost"));
}

void X11KeySource::stop() {
  if (!display)
    return;
  const char wake = 1;
  [[maybe_unused]] const auto written = write(wakeFds[1], &wake, 1);
  thread.join();
  if (!connectionLost)
    XCloseDisplay(display); // still watched: an I/O error while closing ends nothing
  Unwatch(display, connectionLost);
  display = nullptr;
  close(wakeFds[0]);
  close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}
