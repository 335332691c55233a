#include "app/application_events.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

ApplicationEvents::ApplicationEvents(QObject *parent) : QObject(parent) {
  // The dispatcher exists once the application object does; without one there is no idle.
  if (auto *dispatcher = QAbstractEventDispatcher::instance(
          QCoreApplication::instance() ? QCoreApplication::instance()->thread()
                                       : QThread::currentThread()))
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ApplicationEvents::idle);
}

void ApplicationEvents::idle() {
  // A handler that processes events itself (an error box) must not run again inside.
  if (inIdle_ || !OnIdle)
    return;
  inIdle_ = true;
  struct Reset {
    bool &flag;
    ~Reset() { flag = false; }
  } reset{inIdle_};
  OnIdle();
}
