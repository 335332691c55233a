#include "tray/tray_comp.h"

#include "tray/taskbar.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWidget>

TTrayComp::TTrayComp(QWidget *owner)
    : QObject(owner), owner_(owner), tray_(new QSystemTrayIcon(this)),
      available_(&QSystemTrayIcon::isSystemTrayAvailable) {
  connect(tray_, &QSystemTrayIcon::activated, this, &TTrayComp::activated);
  owner_->installEventFilter(this);
  setShowIcon(true);
}

TTrayComp::~TTrayComp() { tray_->hide(); }

void TTrayComp::setShowForm(bool show) {
  if (show) {
    showOwner();
  } else if (iconInTray()) {
    owner_->hide();
    hiddenToTray_ = true;
  }
  showForm_ = show;
  hideTaskbarButton();
}

void TTrayComp::setShowInTaskBar(bool show) {
  showInTaskBar_ = show;
  hideTaskbarButton();
}

void TTrayComp::setShowIcon(bool show) {
  showIcon_ = show;
  updateIcon();
  // Without the icon nothing could bring a hidden owner back.
  if (!show && hiddenToTray_)
    showOwner();
}

void TTrayComp::setIcon(const QIcon &icon) {
  icon_ = icon;
  updateIcon();
}

void TTrayComp::setToolTip(const QString &toolTip) {
  toolTip_ = toolTip.left(MaxToolTip);
  tray_->setToolTip(toolTip_);
}

// The platform icon shows only with an image; an icon switched on before its image is
// assigned appears when the image comes.
void TTrayComp::updateIcon() {
  tray_->setIcon(icon_);
  tray_->setVisible(showIcon_ && !icon_.isNull());
}

bool TTrayComp::iconInTray() const { return tray_->isVisible() && trayAvailable(); }

void TTrayComp::hideTaskbarButton() { SetSkipTaskbar(owner_, !showInTaskBar_); }

void TTrayComp::Loaded() {
  if ((owner_->windowState() & Qt::WindowMinimized) && !runMinimized_)
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
  if (!showForm_ && iconInTray()) {
    owner_->hide();
    hiddenToTray_ = true;
  }
}

void TTrayComp::showOwner() {
  hiddenToTray_ = false;
  owner_->setWindowState(owner_->windowState() & ~Qt::WindowMinimized);
  owner_->show();
  owner_->raise();
  owner_->activateWindow();
}

void TTrayComp::hideOwnerToTray() {
  // Still only when the icon is there to bring the window back.
  if (!(owner_->windowState() & Qt::WindowMinimized) || showInTaskBar_ || !iconInTray())
    return;
  owner_->setWindowState(owner_->windowState() & ~Qt::WindowMinimized);
  owner_->hide();
  hiddenToTray_ = true;
}

void TTrayComp::activated(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
  case QSystemTrayIcon::Trigger:
  case QSystemTrayIcon::DoubleClick: // the second release of a double click
    leftClick();
    break;
  case QSystemTrayIcon::Context:
    rightClick(QCursor::pos());
    break;
  default:
    break;
  }
}

void TTrayComp::leftClick() {
  if (OnLeftClick)
    OnLeftClick(this);
  else if (defLClick_ && showForm_)
    showOwner();
}

void TTrayComp::rightClick(const QPoint &cursor) {
  if (OnRightClick)
    OnRightClick(this, Qt::RightButton, Qt::NoModifier, cursor.x(), cursor.y());
  else if (defRClick_ && showForm_)
    showOwner();
  if (popupMenu_) {
    owner_->activateWindow();
    popupMenu_->popup(cursor);
  }
}

void TTrayComp::mouseMove() {
  if (OnMouseMove)
    OnMouseMove(this);
}

bool TTrayComp::eventFilter(QObject *watched, QEvent *event) {
  if (watched == owner_) {
    switch (event->type()) {
    case QEvent::Show:
      // (the window system also reports a restore from minimised as a show, even of a
      // window that was hidden meanwhile)
      if (!owner_->isHidden())
        hiddenToTray_ = false;
      hideTaskbarButton();
      break;
    case QEvent::WindowStateChange:
      // Hidden once the state change has run its course, so the window system agrees.
      if ((owner_->windowState() & Qt::WindowMinimized) && !showInTaskBar_ && iconInTray())
        QMetaObject::invokeMethod(this, &TTrayComp::hideOwnerToTray, Qt::QueuedConnection);
      break;
    default:
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}
