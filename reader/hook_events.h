#pragma once

#include "reader/reader_key.h"

#include <QEvent>
#include <QString>

// Custom event types registered by name: the same name always gives the same type within the
// process, so parts that never see each other agree on an event by naming it.
QEvent::Type RegisteredEventType(const QString &name);

// Registers "KBHookMessage" and then "KBSomeOneHook". Call once at start-up, before any window
// exists; the types live for the whole run.
void RegisterHookMessages();

// The event type of the hook message (one per key press anywhere in the system).
QEvent::Type KBHookMessage();
// Registered alongside; nothing in the program uses it.
QEvent::Type KBSomeOneHook();

// The hook message: one key pressed somewhere in the system.
class HookEvent : public QEvent {
public:
  explicit HookEvent(ReaderKey key) : QEvent(KBHookMessage()), key(key) {}
  const ReaderKey key;
};
