/*
 * Connects the system-wide key sources to the application. HookKB builds one KeySourceHub over
 * DefaultKeySources, starts it and deletes it while the application object is destroyed. Each
 * source calls keyPressed from its own thread; for non-exclusive sources keyPressed drops copies
 * of a press under the mutex, then posts a HookEvent to the receiver. A source's stop callback
 * clears the choice, so another source takes over with its next key.
 */
#include "reader/hook_kb.h"

#include "reader/evdev_key_source.h"
#include "reader/hook_events.h"
#include "reader/x11_key_source.h"

#include <QCoreApplication>
#include <QtGlobal>

KeySourceHub::KeySourceHub(std::vector<std::unique_ptr<KeySource>> sources, QObject *receiver,
                           int handOverMs)
    : sources(std::move(sources)), started(this->sources.size(), false), receiver(receiver),
      handOver(handOverMs) {}

KeySourceHub::~KeySourceHub() {
  for (auto &source : sources)
    source->stop();
}

bool KeySourceHub::start() {
  RegisterHookMessages();
  QStringList reasons;
  for (size_t i = 0; i < sources.size(); ++i) {
    // The index is captured by value so each callback still names its own source after the loop
    // ends.
    const int index = int(i);
    QString whyNot;
    started[i] = sources[i]->start([this, index](ReaderKey key) { keyPressed(index, key); },
                                   [this, index](const QString &why) {
                                     qWarning("Key source %s stopped: %s",
                                              qUtf8Printable(this->sources[index]->name()),
                                              qUtf8Printable(why));
                                     std::lock_guard lock(mutex);
                                     if (chosen == index)
                                       chosen = -1;
                                   },
                                   &whyNot);
    if (!started[i])
      reasons << sources[i]->name() + QStringLiteral(": ") + whyNot;
  }
  if (running().isEmpty()) {
    qWarning("No system-wide key source could start (%s); the reader sees only keys typed into "
             "this program.",
             qUtf8Printable(reasons.join(QStringLiteral("; "))));
    return false;
  }
  return true;
}

QStringList KeySourceHub::running() const {
  QStringList names;
  for (size_t i = 0; i < sources.size(); ++i)
    if (started[i])
      names << sources[i]->name();
  return names;
}

QString KeySourceHub::report() const {
  QStringList parts;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!started[i])
      continue;
    const QString reads = sources[i]->reads();
    parts << (reads.isEmpty() ? sources[i]->name()
                              : sources[i]->name() + QStringLiteral(" (") + reads + u')');
  }
  return parts.isEmpty() ? QStringLiteral("no system-wide key source runs")
                         : QStringLiteral("key sources: ") + parts.join(QStringLiteral("; "));
}

void KeySourceHub::keyPressed(int source, ReaderKey key) {
  const auto now = std::chrono::steady_clock::now();
  if (!sources[size_t(source)]->exclusive()) {
    std::lock_guard lock(mutex);
    // Example with the 1000 ms hand-over: X11 (index 0) is chosen and evdev (index 1) reports the
    // same press 5 ms later, so it is dropped; had X11 last reported 1.2 s ago, evdev would become
    // the chosen source.
    if (source != chosen && chosen != -1 && now - chosenLastKey < handOver)
      return; // a copy of a press the listened source reports
    chosen = source;
    chosenLastKey = now;
  }
  // Posting queues the event for the receiver's thread, and Qt takes ownership of the new event.
  QCoreApplication::postEvent(receiver, new HookEvent(key));
}

std::vector<std::unique_ptr<KeySource>> DefaultKeySources(const QString &readerDevice) {
  std::vector<std::unique_ptr<KeySource>> sources;
  sources.push_back(std::make_unique<X11KeySource>());
  sources.push_back(
      std::make_unique<EvdevKeySource>(QStringLiteral("/dev/input"), 500, readerDevice));
  return sources;
}

namespace {
KeySourceHub *hub = nullptr;
} // namespace

bool HookKB(const QString &readerDevice) {
  // Like a system hook, the sources run as long as the application object they post to; they
  // are stopped while it is destroyed, so no key is posted to a destroyed object.
  static bool running = false;
  // Only the first call builds the hub; later calls, even with another readerDevice, return its
  // result.
  if (!hub) {
    hub = new KeySourceHub(DefaultKeySources(readerDevice), QCoreApplication::instance());
    running = hub->start();
    // Post routines run while the application object is destroyed; deleting the hub stops every
    // source before its receiver is gone.
    qAddPostRoutine([] {
      delete hub;
      hub = nullptr;
      running = false;
    });
  }
  return running;
}

QString HookKBReport() { return hub ? hub->report() : QString(); }
