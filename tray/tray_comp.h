#pragma once

// The tray on Linux, by the names the program uses:
//   TTrayComp        a QSystemTrayIcon (the desktop's StatusNotifier or XEmbed tray)
//   SetSkipTaskbar   the _NET_WM_STATE_SKIP_TASKBAR hint of an X11 window (x11_taskbar.cpp);
//                    nothing on other platforms

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>

#include <QMenu>
class QWidget;

// The notification-area icon of a window (its owner): an icon with a tool tip, reports of
// clicks on it, no taskbar entry for the owner, and a minimise of the owner turned into
// hiding. Where the desktop has no notification area the owner is never hidden: a minimise
// stays a minimise and ShowForm does not hide it, since nothing could bring it back.
class TTrayComp : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool HideApp READ HideApp WRITE setHideApp)
  Q_PROPERTY(bool ShowForm READ ShowForm WRITE setShowForm)
  Q_PROPERTY(bool ShowInTaskBar READ ShowInTaskBar WRITE setShowInTaskBar)
  Q_PROPERTY(bool RunMinimized READ RunMinimized WRITE setRunMinimized)
  Q_PROPERTY(bool ShowIcon READ ShowIcon WRITE setShowIcon)
  Q_PROPERTY(QIcon Icon READ Icon WRITE setIcon)
  Q_PROPERTY(QString ToolTip READ ToolTip WRITE setToolTip)
  Q_PROPERTY(bool DefRClick READ DefRClick WRITE setDefRClick)
  Q_PROPERTY(bool DefLClick READ DefLClick WRITE setDefLClick)

public:
  static constexpr int MaxToolTip = 62;

  explicit TTrayComp(QWidget *owner);
  ~TTrayComp() override;

  // Linux has no service-process registration, so this always reads false.
  bool HideApp() const { return false; }
  void setHideApp(bool) {}
  bool ShowForm() const { return showForm_; }
  void setShowForm(bool show);
  bool ShowInTaskBar() const { return showInTaskBar_; }
  void setShowInTaskBar(bool show);
  bool RunMinimized() const { return runMinimized_; }
  void setRunMinimized(bool allowed) { runMinimized_ = allowed; }
  bool ShowIcon() const { return showIcon_; }
  void setShowIcon(bool show);
  QIcon Icon() const { return icon_; }
  void setIcon(const QIcon &icon);
  QString ToolTip() const { return toolTip_; }
  // Longer texts are cut to their first MaxToolTip characters.
  void setToolTip(const QString &toolTip);
  QMenu *PopupMenu() const { return popupMenu_; }
  void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }
  bool DefRClick() const { return defRClick_; }
  void setDefRClick(bool on) { defRClick_ = on; }
  bool DefLClick() const { return defLClick_; }
  void setDefLClick(bool on) { defLClick_ = on; }

  // Left button released over the icon.
  std::function<void(TTrayComp *sender)> OnLeftClick;
  // Right button released over the icon, with the cursor's screen position.
  std::function<void(TTrayComp *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                     int y)>
      OnRightClick;
  // Mouse moved over the icon. The Linux notification areas report no such movement, so it
  // is raised only by callers that learn of it themselves.
  std::function<void(TTrayComp *sender)> OnMouseMove;

  // Call once the owner's properties are set: a minimised start without RunMinimized ends
  // the program, and ShowForm false keeps the owner hidden.
  void Loaded();

  // What the platform reports, also callable by whoever learns of it.
  void leftClick();
  void rightClick(const QPoint &cursor);
  void mouseMove();

  // Whether the desktop has a notification area now; QSystemTrayIcon's answer unless
  // replaced (a desktop without one can be told apart from one with it only by asking).
  void setTrayAvailability(std::function<bool()> available) { available_ = std::move(available); }
  bool trayAvailable() const { return available_(); }
  // The icon is really in the notification area: shown, and the area exists.
  bool iconInTray() const;
  QSystemTrayIcon *trayIcon() const { return tray_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void activated(QSystemTrayIcon::ActivationReason reason);
  void updateIcon();
  void hideTaskbarButton();
  void showOwner();
  void hideOwnerToTray();

  QWidget *owner_;
  QSystemTrayIcon *tray_;
  QPointer<QMenu> popupMenu_;
  std::function<bool()> available_;
  QIcon icon_;
  QString toolTip_;
  bool showForm_ = true;
  bool showInTaskBar_ = false;
  bool runMinimized_ = false;
  bool showIcon_ = false;
  bool defRClick_ = false;
  bool defLClick_ = true;
  bool hiddenToTray_ = false; // hidden by this component, the icon being the way back
};
