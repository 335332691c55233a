#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>

// The application's idle event: OnIdle runs each time the GUI thread's event queue has
// become empty and the loop is about to wait for the next event.
class ApplicationEvents : public QObject {
  Q_OBJECT
public:
  explicit ApplicationEvents(QObject *parent = nullptr);

  std::function<void()> OnIdle;

private:
  void idle();
  bool inIdle_ = false;
};
