#include "reader/key_message_filter.h"

#include "reader/hook_events.h"
#include "reader/physical_keys.h"
#include "reader/tcp_klavesnice.h"
#include "reader/x11_input_focus.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <utility>

namespace {

// Qt's key code for where no physical key is known; shifted legends count as their key.
ReaderKey ReaderKeyOfQtKey(int key) {
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
    return {char16_t(key)};
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return {u'\r'};
  case Qt::Key_CapsLock:
    return {u' '};
  case Qt::Key_Semicolon:
  case Qt::Key_Colon:
    return {u';'};
  case Qt::Key_Comma:
  case Qt::Key_Less:
    return {u'<'};
  case Qt::Key_Period:
  case Qt::Key_Greater:
    return {u'>'};
  case Qt::Key_BracketLeft:
  case Qt::Key_BraceLeft:
    return {u'['};
  case Qt::Key_BracketRight:
  case Qt::Key_BraceRight:
    return {u']'};
  default:
    return {};
  }
}

bool PlatformReportsXKeycodes() {
  const QString platform = QGuiApplication::platformName();
  return platform == u"xcb" || platform.startsWith(u"wayland");
}

class KeyMessageFilter : public QObject {
public:
  explicit KeyMessageFilter(TcpKlavesnice *decoder) : decoder(decoder) {}

  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type == KBHookMessage()) {
      // While the window system sends keys to this program's windows, its keys arrive as its
      // own key events; the system-wide copy of the same press must not count again.
      if (OwnWindowReceivesKeys())
        return false;
      // Keys go elsewhere, so a key still held here is released there: without this the
      // decoder would wait for that release and ignore the hook meanwhile. A press handled a
      // moment ago may be this very key, its copy reaching us just after the focus moved on.
      if (ownKeyHeld && ownKeyPressed.elapsed() > kHeldKeyGraceMs)
        releaseOwnKey();
      decoder->HookKey(static_cast<HookEvent *>(event)->key);
      return false;
    }
    if (type == QEvent::ApplicationStateChange &&
        QGuiApplication::applicationState() != Qt::ApplicationActive) {
      // The program lost the keyboard: a key held in it is released in another window.
      releaseOwnKey();
      return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
      return false;
    // A key event travels from the window to the focus widget and on to its parents, passing
    // this filter at every step; the window sees each physical press exactly once.
    if (event == blank || !watched->isWindowType())
      return false;
    auto *key = static_cast<QKeyEvent *>(event);
    ownKeyHeld = type == QEvent::KeyPress;
    if (ownKeyHeld)
      ownKeyPressed.start();
    if (type == QEvent::KeyRelease) {
      decoder->OwnKeyUp();
      return false;
    }
    if (!decoder->OwnKeyDown(ReaderKeyOfKeyEvent(*key)))
      return false;
    // The decoder neutralised this key (the Enter that completed a read): the focused control
    // still gets a key press, but one that types nothing.
    QKeyEvent replacement(QEvent::KeyPress, 0, key->modifiers(), key->nativeScanCode(),
                          key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                          key->isAutoRepeat(), 1, key->device());
    QEvent *const outer = std::exchange(blank, &replacement);
    QCoreApplication::sendEvent(watched, &replacement);
    blank = outer;
    return true;
  }

private:
  void releaseOwnKey() {
    ownKeyHeld = false;
    decoder->OwnKeyUp();
  }

  // Longer than a hook copy of a press takes to follow the program's own key event.
  static constexpr qint64 kHeldKeyGraceMs = 100;

  TcpKlavesnice *decoder;
  bool ownKeyHeld = false; // the last own key event was a press
  QElapsedTimer ownKeyPressed;
  QEvent *blank = nullptr; // the replacement being delivered, not to be decoded again
};

} // namespace

ReaderKey ReaderKeyOfKeyEvent(const QKeyEvent &event) {
  const quint32 keycode = event.nativeScanCode();
  if (PlatformReportsXKeycodes() && keycode >= 8 && keycode < 8 + 0x10000)
    return ReaderKeyOfEvdevCode(keycode - 8);
  return ReaderKeyOfQtKey(event.key());
}

bool OwnWindowReceivesKeys() {
  // The offscreen and minimal platforms never get keys from a real keyboard.
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen" || platform.startsWith(u"minimal"))
    return false;
  // On X, Qt's active window is only what the window manager's focus messages said; without a
  // window manager the server sends keys by the pointer while Qt keeps (or never gets) its
  // idea of the focus, so the server is asked.
  if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    std::vector<uint32_t> windows;
    for (QWindow *window : QGuiApplication::allWindows())
      if (window->handle()) // winId() would create the native window
        windows.push_back(uint32_t(window->winId()));
    return X11KeysGoTo(x11->connection(), windows);
  }
  return QGuiApplication::focusWindow() != nullptr;
}

std::unique_ptr<QObject> InstallKeyMessageFilter(TcpKlavesnice *decoder) {
  auto filter = std::make_unique<KeyMessageFilter>(decoder);
  QCoreApplication::instance()->installEventFilter(filter.get());
  return filter;
}
