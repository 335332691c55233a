/*
 * Lets worker threads run a function on the GUI thread and block until it finishes. Calls go into
 * a shared queue under a mutex, and a queued invocation asks the Qt event loop to drain it. Each
 * finished call is marked done, and waiting threads are woken through one condition variable. The
 * GUI thread can also drain the queue itself while it waits for a worker.
 */
#include "audio/sync_call.h"

#include "data/error.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Shared by the waiting worker and the draining GUI thread; done is read and written under
// queueLock.
struct PendingCall {
  std::function<void()> call;
  bool done = false;
};

std::mutex queueLock;
std::condition_variable callDone;
std::deque<std::shared_ptr<PendingCall>> pending;

void RunGuarded(const std::function<void()> &call) {
  try {
    call();
  } catch (const Error &e) {
    qWarning("audio event handler failed: %s", e.what());
  } catch (const std::exception &e) {
    qWarning("audio event handler failed: %s", e.what());
  } catch (...) {
    qWarning("audio event handler failed");
  }
}

} // namespace

bool IsGuiThread() {
  QCoreApplication *app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(std::function<void()> call) {
  if (IsGuiThread()) {
    RunGuarded(call);
    return;
  }
  auto item = std::make_shared<PendingCall>();
  item->call = std::move(call);
  {
    std::lock_guard<std::mutex> lock(queueLock);
    pending.push_back(item);
  }
  // Several drain requests may be queued; the first to run takes every queued call, and the rest
  // find the queue empty.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &RunPendingSyncCalls,
                            Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(queueLock);
  // Waits on this call's own flag, because one notification wakes every waiting worker.
  callDone.wait(lock, [&] { return item->done; });
}

void RunPendingSyncCalls() {
  if (!IsGuiThread())
    return;
  for (;;) {
    std::shared_ptr<PendingCall> item;
    {
      std::lock_guard<std::mutex> lock(queueLock);
      if (pending.empty())
        return;
      item = pending.front();
      pending.pop_front();
    }
    RunGuarded(item->call);
    {
      std::lock_guard<std::mutex> lock(queueLock);
      // Set under the lock so a worker checking its flag cannot miss the notify that follows.
      item->done = true;
    }
    callDone.notify_all();
  }
}

void WaitServingCalls(const std::function<bool()> &done) {
  const bool gui = IsGuiThread();
  while (!done()) {
    if (gui)
      RunPendingSyncCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
