#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class TAuOutput;

// Every event of the audio components has the sender as its only parameter.
using TAuNotifyEvent = std::function<void(QObject *Sender)>;

enum TAuEventKind : uint8_t { ekProgress = 0, ekDone = 1, ekCall = 2 };

// One event waiting for the dispatcher.
struct TAuEvent {
  TAuEventKind Kind = ekCall;
  TAuOutput *Sender = nullptr;
  TAuNotifyEvent Handler; // ekProgress and ekCall
  bool ReportDone = true; // ekDone: whether OnDone is wanted for this run
};

// The process-wide dispatcher: one thread that delivers the outputs' events on the GUI thread,
// one at a time, waiting for each. It lives while at least one output does.
class TEventHandler {
public:
  // Takes a reference, creating the dispatcher for the first output.
  static TEventHandler *Acquire();
  // Drops a reference; the last one stops and frees the dispatcher.
  static void Release();

  void Post(TAuEvent event);
  // Discards the queued events of `sender` and every event it posts until Unmute.
  void Mute(TAuOutput *sender);
  void Unmute(TAuOutput *sender);
  // Waits until the dispatcher is not handling an event of `sender` (serving the GUI thread's
  // synchronised calls meanwhile), so the sender can be destroyed.
  void WaitNotHandling(TAuOutput *sender);

private:
  TEventHandler();
  ~TEventHandler();
  void Execute();
  void Handle(const TAuEvent &event);
  void DropQueued(TAuOutput *sender);
  bool IsMuted(TAuOutput *sender);

  std::mutex FQueueLock;
  std::condition_variable FWake;
  std::deque<TAuEvent> FQueue;
  std::set<TAuOutput *> FMuted;
  std::atomic<TAuOutput *> FCurrentSender{nullptr};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};
