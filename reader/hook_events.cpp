/*
 * Maps event names to Qt custom event types once per process; each hook message accessor keeps its
 * type in a function-local static after the first lookup.
 */
#include "reader/hook_events.h"

#include <QHash>
#include <QMutex>

QEvent::Type RegisteredEventType(const QString &name) {
  static QMutex mutex;
  static QHash<QString, QEvent::Type> types;
  // The lock lets threads ask at once; a name seen before returns its stored type instead of
  // registering another.
  QMutexLocker lock(&mutex);
  auto found = types.constFind(name);
  if (found != types.constEnd())
    return *found;
  const auto type = QEvent::Type(QEvent::registerEventType());
  types.insert(name, type);
  return type;
}

void RegisterHookMessages() {
  KBHookMessage();
  KBSomeOneHook();
}

QEvent::Type KBHookMessage() {
  static const QEvent::Type type = RegisteredEventType(QStringLiteral("KBHookMessage"));
  return type;
}

QEvent::Type KBSomeOneHook() {
  static const QEvent::Type type = RegisteredEventType(QStringLiteral("KBSomeOneHook"));
  return type;
}
