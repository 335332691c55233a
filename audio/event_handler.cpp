#include "audio/event_handler.h"

#include "audio/au_output.h"
#include "audio/sync_call.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace {
std::mutex instanceLock;
TEventHandler *instance = nullptr;
int references = 0;
} // namespace

TEventHandler *TEventHandler::Acquire() {
  std::lock_guard<std::mutex> lock(instanceLock);
  if (references++ == 0)
    instance = new TEventHandler;
  return instance;
}

void TEventHandler::Release() {
  TEventHandler *last = nullptr;
  {
    std::lock_guard<std::mutex> lock(instanceLock);
    if (--references == 0) {
      last = instance;
      instance = nullptr;
    }
  }
  delete last;
}

TEventHandler::TEventHandler() {
  FThread = std::thread([this] { Execute(); });
  // Named, so that it can be told apart in tools such as top -H.
  pthread_setname_np(FThread.native_handle(), "hlasatel-events");
}

TEventHandler::~TEventHandler() {
  {
    // Under the lock, so the thread cannot miss it between its check and its wait.
    std::lock_guard<std::mutex> lock(FQueueLock);
    FTerminated = true;
  }
  FWake.notify_all();
  // The thread may be waiting for the GUI thread to run one of its calls.
  WaitServingCalls([this] { return FFinished.load(); });
  FThread.join();
}

void TEventHandler::Post(TAuEvent event) {
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    if (FMuted.count(event.Sender))
      return;
    FQueue.push_back(std::move(event));
  }
  FWake.notify_all();
}

void TEventHandler::Mute(TAuOutput *sender) {
  std::lock_guard<std::mutex> lock(FQueueLock);
  FMuted.insert(sender);
  DropQueued(sender);
}

void TEventHandler::Unmute(TAuOutput *sender) {
  std::lock_guard<std::mutex> lock(FQueueLock);
  FMuted.erase(sender);
}

void TEventHandler::WaitNotHandling(TAuOutput *sender) {
  WaitServingCalls([this, sender] { return FCurrentSender.load() != sender; });
}

void TEventHandler::DropQueued(TAuOutput *sender) {
  FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(),
                              [sender](const TAuEvent &e) { return e.Sender == sender; }),
               FQueue.end());
}

bool TEventHandler::IsMuted(TAuOutput *sender) {
  std::lock_guard<std::mutex> lock(FQueueLock);
  return FMuted.count(sender) != 0;
}

void TEventHandler::Execute() {
  while (!FTerminated) {
    TAuEvent event;
    {
      std::unique_lock<std::mutex> lock(FQueueLock);
      // No timed wake-ups: an idle program should not keep the processor busy.
      FWake.wait(lock, [this] { return FTerminated || !FQueue.empty(); });
      if (FTerminated)
        break;
      event = std::move(FQueue.front());
      FQueue.pop_front();
      FCurrentSender = event.Sender;
    }
    Handle(event);
    FCurrentSender = nullptr;
  }
  FFinished = true;
}

void TEventHandler::Handle(const TAuEvent &event) {
  TAuOutput *sender = event.Sender;
  if (event.Kind == ekDone) {
    // OnDone comes only once the worker is idle again.
    while (!sender->WorkerIdle() && !FTerminated && !IsMuted(sender))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
      std::lock_guard<std::mutex> lock(FQueueLock);
      DropQueued(sender);
    }
    if (!event.ReportDone || !sender->OnDone)
      return;
    TAuNotifyEvent handler = sender->OnDone;
    RunOnGuiThread([this, sender, handler] {
      if (!IsMuted(sender))
        handler(sender);
    });
    return;
  }
  if (!event.Handler)
    return;
  TAuNotifyEvent handler = event.Handler;
  RunOnGuiThread([this, sender, handler] {
    if (!IsMuted(sender))
      handler(sender);
  });
}
