// The tray icon on a real X display (Qt's xcb platform on the Xvfb service), with and without
// a notification area: the area is an X client that owns the _NET_SYSTEM_TRAY_S0 selection.
#include "tray/tray_comp.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A notification area as far as applications can tell: the selection's owner.
class NotificationArea {
public:
  // Opens a second X connection of its own, so the selection belongs to a client separate from the
  // application's connection, as a real notification area would be.
  NotificationArea() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
      return;
    const Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    // Owning this selection is what makes the screen count as having a notification area.
    XSetSelectionOwner(display_, selection, window_, CurrentTime);
    // The announcement a tray manager broadcasts on the root window, carrying the time, the
    // selection and the owner window in that order.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(window_);
    XSendEvent(display_, root, False, StructureNotifyMask, &manager);
    // Waits until the server has handled the ownership and the broadcast, so the test that follows
    // sees them.
    XSync(display_, False);
  }
  // Destroying the owner window ends its ownership of the selection, so the area disappears for
  // any later test.
  ~NotificationArea() {
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }
  bool ok() const { return display_ && window_; }

private:
  Display *display_;
  Window window_ = 0;
};

// Whether the window carries _NET_WM_STATE_SKIP_TASKBAR, read through a connection of our own.
bool skipsTaskbar(QWidget &window) {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  bool found = false;
  // Reads up to 64 atoms of the window's state list as stored on the server, with no cached copy
  // in between.
  if (XGetWindowProperty(display, window.winId(), state, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    const auto *atoms = reinterpret_cast<const Atom *>(data);
    for (unsigned long i = 0; i < count; ++i)
      found = found || atoms[i] == skip;
    XFree(data);
  }
  XCloseDisplay(display);
  return found;
}

// Unlike the unit tests, this window keeps the real platform availability check, so the tray's
// presence depends on the X server alone.
struct MainWindow {
  QWidget window;
  TTrayComp tc{&window};
  MainWindow() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkBlue);
    tc.setIcon(QIcon(pixmap));
    tc.setToolTip(QStringLiteral("Hlasatel - hlasový výdej"));
    window.resize(240, 120);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  }
  void minimise() {
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    // Gives the queued hide and the window manager's replies time to arrive before the test checks
    // the window.
    QTest::qWait(50);
  }
};

} // namespace

// In this order: first a desktop without a notification area, then one with it.
TEST(TrayOnX11, WithoutANotificationAreaMinimiseStaysAMinimise) {
  // Without an area the platform must report no tray, so the minimise and setShowForm(false) below
  // both keep the window on screen.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  MainWindow main;
  main.minimise();
  EXPECT_FALSE(main.window.isHidden());
  EXPECT_TRUE(main.window.windowState() & Qt::WindowMinimized);
  main.tc.setShowForm(false);
  EXPECT_FALSE(main.window.isHidden());
}

TEST(TrayOnX11, WithANotificationAreaMinimiseHidesAndTheIconBringsItBack) {
  NotificationArea area;
  ASSERT_TRUE(area.ok());
  // The application learns of the new selection owner asynchronously, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000));
  MainWindow main;
  EXPECT_TRUE(main.tc.iconInTray());
  // The skip-taskbar request is made when the window is shown, through hideTaskbarButton in the
  // event filter.
  EXPECT_TRUE(skipsTaskbar(main.window));
  main.minimise();
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.window.isHidden(); }, 3000));
  emit main.tc.trayIcon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(main.window.isVisible());
  EXPECT_FALSE(main.window.windowState() & Qt::WindowMinimized);

  // Asks the desktop to list the window again, so the state atom is expected to be gone.
  main.tc.setShowInTaskBar(true);
  EXPECT_FALSE(skipsTaskbar(main.window));
  main.minimise();
  // With a taskbar button present, the minimise stays a minimise and the window is not hidden.
  EXPECT_FALSE(main.window.isHidden());
}
