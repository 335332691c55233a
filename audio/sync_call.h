#pragma once

#include <functional>

// Calls that worker threads make on the GUI thread and wait for. They are delivered through the
// Qt event loop, and a GUI thread that must wait for a worker runs them itself
// (RunPendingSyncCalls), so neither side can wait for the other forever.

// Runs `call` on the GUI thread and returns after it has run. On the GUI thread itself, or
// without a Qt application, the call runs at once in the calling thread. An exception thrown by
// the call is logged and dropped: it must not unwind the waiting worker.
void RunOnGuiThread(std::function<void()> call);

// Runs the calls waiting for the GUI thread; does nothing on any other thread.
void RunPendingSyncCalls();

// True in the thread of the Qt application object (or always, without one).
bool IsGuiThread();

// Waits until `done` returns true, serving pending synchronised calls meanwhile when the caller
// is the GUI thread. Polls every millisecond.
void WaitServingCalls(const std::function<bool()> &done);
