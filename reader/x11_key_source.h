#pragma once

#include "reader/key_source.h"

#include <QByteArray>
#include <atomic>
#include <thread>

struct _XDisplay;

// Key presses of the whole X display: XInput2 raw key events on the root window, read through
// a display connection of its own. Raw events see real and XTEST input wherever the focus is.
class X11KeySource : public KeySource {
public:
  // displayName empty: the DISPLAY environment variable.
  explicit X11KeySource(QByteArray displayName = QByteArray());
  ~X11KeySource() override;

  QString name() const override { return QStringLiteral("X11"); }
  QString reads() const override { return QStringLiteral("display ") + displayShown; }
  bool start(KeyPressed onKey, Stopped onStopped, QString *whyNot) override;
  void stop() override;

private:
  void run();

  QByteArray displayName;
  QString displayShown; // the name of the display opened
  _XDisplay *display = nullptr;
  int xiOpcode = 0;
  int wakeFds[2] = {-1, -1};
  std::thread thread;
  std::atomic<bool> connectionLost{false};
  KeyPressed onKey;
  Stopped onStopped;
};
