/*
 * Exercises the tray component against a plain widget, with the tray availability check replaced
 * so that each case can choose whether a notification area exists. Minimising goes through the
 * component's event filter, which queues the hide, so each test processes events before it looks
 * at the window. Clicks are simulated either by emitting the icon's activated signal or by calling
 * rightClick directly.
 */
#include "tray/tray_comp.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A filled 16 by 16 pixmap, because the icon only becomes visible once it has a non-null image.
QIcon someIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkGreen);
  return QIcon(pixmap);
}

// The main window's tray icon on a shown window, with the notification area present or not.
struct Owner {
  QWidget window;
  TTrayComp tc{&window};
  explicit Owner(bool trayPresent) {
    // Replaces the platform check that iconInTray consults, so the case itself decides whether a
    // notification area is present.
    tc.setTrayAvailability([trayPresent] { return trayPresent; });
    tc.setHideApp(true);
    tc.setShowIcon(true);
    tc.setIcon(someIcon());
    tc.setToolTip(QStringLiteral("Hlasatel - hlasový výdej"));
    window.resize(200, 100);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  }
  // The event filter queues the hide, so events are processed here before the test looks at the
  // window.
  void minimise() {
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    QCoreApplication::processEvents();
  }
  // Emits the platform signal directly, so the call takes the same path through activated as a
  // real click.
  void click(QSystemTrayIcon::ActivationReason reason) { emit tc.trayIcon()->activated(reason); }
};

} // namespace

TEST(TrayComp, ToolTipIsCutToSixtyTwoCharacters) {
  QWidget window;
  TTrayComp tc(&window);
  // Sixty ASCII characters plus ten accented ones make seventy; the cut keeps the sixty and the
  // first two accented letters, counting QString characters rather than encoded bytes.
  const QString seventy = QString(60, QLatin1Char('x')) + QStringLiteral("ěščřžýáíéů");
  tc.setToolTip(seventy);
  EXPECT_EQ(tc.ToolTip(), seventy.left(62));
  EXPECT_EQ(tc.trayIcon()->toolTip(), seventy.left(62));
  // A tooltip that is already at the limit is kept whole.
  tc.setToolTip(seventy.left(62));
  EXPECT_EQ(tc.ToolTip().size(), 62);
}

TEST(TrayComp, HideAppReadsFalseWithoutServiceRegistration) {
  QWidget window;
  TTrayComp tc(&window);
  tc.setProperty("HideApp", true);
  EXPECT_FALSE(tc.property("HideApp").toBool());
}

TEST(TrayComp, MinimiseBecomesHideOnlyWhereTheIconCanBringTheWindowBack) {
  struct Case {
    bool trayPresent;
    bool showInTaskBar;
    bool showIcon;
    bool hidden;
  };
  // The window is hidden only when all three conditions hold (an area exists, there is no taskbar
  // button, the icon is shown), which are the same conditions hideOwnerToTray checks.
  const Case cases[] = {
      {true, false, true, true},
      {true, true, true, false},   // the taskbar button brings it back
      {false, false, true, false}, // no notification area: a normal minimise
      {true, false, false, false}, // no icon
  };
  for (const Case &c : cases) {
    Owner owner(c.trayPresent);
    owner.tc.setShowInTaskBar(c.showInTaskBar);
    owner.tc.setShowIcon(c.showIcon);
    owner.minimise();
    EXPECT_EQ(owner.window.isHidden(), c.hidden) << c.trayPresent << c.showInTaskBar << c.showIcon;
    // Hiding to the tray also clears the minimised flag, so the window is either hidden or
    // minimised but never both.
    EXPECT_EQ(bool(owner.window.windowState() & Qt::WindowMinimized), !c.hidden);
    if (c.hidden) { // and the left click brings it back, not minimised
      owner.click(QSystemTrayIcon::Trigger);
      EXPECT_TRUE(owner.window.isVisible());
      EXPECT_FALSE(owner.window.windowState() & Qt::WindowMinimized);
    }
  }
}

TEST(TrayComp, ShowFormHidesOnlyWithAnIconInTheTray) {
  for (bool trayPresent : {true, false}) {
    Owner owner(trayPresent);
    owner.tc.setShowForm(false);
    // setShowForm(false) hides the window only when iconInTray is true; without an area the window
    // stays shown.
    EXPECT_EQ(owner.window.isHidden(), trayPresent);
    owner.tc.setShowForm(true);
    EXPECT_TRUE(owner.window.isVisible());
  }
}

TEST(TrayComp, RemovingTheIconBringsAHiddenOwnerBack) {
  Owner owner(true);
  owner.minimise();
  ASSERT_TRUE(owner.window.isHidden());
  owner.tc.setShowIcon(false);
  EXPECT_TRUE(owner.window.isVisible());

  Owner other(true); // a window hidden by its own program stays hidden
  // This hide does not go through the component, so no hidden-to-tray mark is set and removing the
  // icon leaves the window hidden.
  other.window.hide();
  other.tc.setShowIcon(false);
  EXPECT_TRUE(other.window.isHidden());
}

TEST(TrayComp, LeftClickRunsTheHandlerForEveryRelease) {
  Owner owner(true);
  int clicks = 0;
  // A handler replaces the default show, and each activation that reaches leftClick calls it
  // exactly once.
  owner.tc.OnLeftClick = [&](TTrayComp *sender) {
    EXPECT_EQ(sender, &owner.tc);
    ++clicks;
    // the main window's handler: hide when visible, else show
    owner.window.setVisible(!owner.window.isVisible());
  };
  owner.click(QSystemTrayIcon::Trigger);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(owner.window.isHidden());
  owner.click(QSystemTrayIcon::DoubleClick); // a double click is a second release
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(owner.window.isVisible());
}

TEST(TrayComp, DefaultClicksShowTheOwner) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    bool defLClick;
    bool defRClick;
    bool shown;
  };
  // Without handlers, Trigger shows the owner only when defLClick is set and Context only when
  // defRClick is set; MiddleClick reaches no case in activated and does nothing.
  const Case cases[] = {
      {QSystemTrayIcon::Trigger, true, false, true},
      {QSystemTrayIcon::Trigger, false, false, false},
      {QSystemTrayIcon::Context, true, false, false}, // the main window's setting: nothing
      {QSystemTrayIcon::Context, false, true, true},
      {QSystemTrayIcon::MiddleClick, true, true, false},
  };
  for (const Case &c : cases) {
    Owner owner(true);
    owner.window.hide();
    owner.tc.setDefLClick(c.defLClick);
    owner.tc.setDefRClick(c.defRClick);
    owner.click(c.reason);
    EXPECT_EQ(owner.window.isVisible(), c.shown) << c.reason;
  }
}

TEST(TrayComp, RightClickReportsThePositionAndPopsTheMenuUp) {
  Owner owner(true);
  QMenu menu;
  menu.addAction(QStringLiteral("Konec"));
  QPoint reported;
  owner.tc.OnRightClick = [&](TTrayComp *, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                              int y) {
    EXPECT_EQ(button, Qt::RightButton);
    reported = {x, y};
  };
  owner.tc.setPopupMenu(&menu);
  // Called directly with a fixed point so the reported position is known; the handler runs first,
  // then the menu pops up at that same point.
  owner.tc.rightClick({40, 30});
  EXPECT_EQ(reported, QPoint(40, 30));
  EXPECT_TRUE(menu.isVisible());
  // Closes the popup so that it does not outlive the test.
  menu.hide();
}

TEST(TrayComp, IconFollowsShowIconAndTheImage) {
  QWidget window;
  TTrayComp tc(&window);
  EXPECT_TRUE(tc.ShowIcon());
  EXPECT_FALSE(tc.trayIcon()->isVisible()); // no image yet
  tc.setIcon(someIcon());
  EXPECT_TRUE(tc.trayIcon()->isVisible());
  tc.setShowIcon(false);
  EXPECT_FALSE(tc.trayIcon()->isVisible());
  // Neither a new tooltip nor a new image brings the icon back while ShowIcon is false, because
  // updateIcon also checks that flag.
  tc.setToolTip(QStringLiteral("jiný"));
  tc.setIcon(someIcon());
  EXPECT_FALSE(tc.trayIcon()->isVisible());
}
