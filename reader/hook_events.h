#pragma once

#include <QEvent>
#include <QString>
#include <cstdint>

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

// The hook message: wParam holds the key's Windows virtual-key code in its low 16 bits.
class HookEvent : public QEvent {
public:
  explicit HookEvent(uint32_t wParam) : QEvent(KBHookMessage()), wParam(wParam) {}
  uint32_t wParam;
};
