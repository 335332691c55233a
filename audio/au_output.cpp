/*
 * Runs outputs in the caller's thread or in a worker thread owned by each output. Start hands the
 * worker a run through FStartAsked under FWakeLock and waits until the worker takes it. RunOnce
 * calls BeginOutput, then OutputStep until it returns false or a stop is asked, then FinishRun,
 * and posts its events to the dispatcher. Stop sets FStopAsked and interrupts the input; when
 * synchronous, it waits for the worker to go idle while serving dispatcher calls. Worker failures
 * become the error text rather than exceptions.
 */
#include "audio/au_output.h"

#include "audio/sync_call.h"

#include <cmath>

namespace {

// Turns a caught exception into the text ErrorText returns, with a fixed text for thrown values
// that are not exceptions.
QString MessageOf(const std::exception_ptr &failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Error &e) {
    return e.message();
  } catch (const std::exception &e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

} // namespace

TAuThread::TAuThread(TAuOutput *output) : FOutput(output) {
  // The thread starts at construction and idles in Execute until the first Start.
  FThread = std::thread([this] { Execute(); });
}

TAuThread::~TAuThread() {
  {
    std::lock_guard<std::mutex> lock(FWakeLock);
    // Set under the lock so the worker cannot miss the wake-up between its check and its wait.
    FTerminated = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TAuThread::Execute() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(FWakeLock);
      // A Start that came while the last run was finishing is served without idling.
      if (!FStartAsked) {
        // FRunEnded and FWaiting are what a synchronous Stop waits for.
        FRunEnded = true;
        FWaiting = true;
        FWake.wait(lock, [this] { return FStartAsked || FTerminated; });
        FWaiting = false;
      }
      if (FTerminated)
        return;
      FStartAsked = false;
    }
    FWake.notify_all(); // Start waits for its request to be taken
    RunOnce();
  }
}

void TAuThread::RunOnce() {
  TAuOutput *out = FOutput;
  std::exception_ptr failure;
  try {
    out->BeginOutput();
    out->FOutputEnabled = true;
    bool more = true;
    while (more && !FStopAsked) {
      const int32_t percent = out->PercentDone();
      // Progress is posted only when the percentage changes, not on every step.
      if (percent != out->FLastPercent) {
        out->FLastPercent = percent;
        if (out->OnProgress)
          out->FDispatcher->Post({ekProgress, out, out->OnProgress, true});
      }
      more = out->OutputStep(FStopAsked);
    }
    // A run that ends without failure clears the stop request for the next run.
    FStopAsked = false;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    out->SetErrorText(MessageOf(failure));
    out->PostCall(out->OnThreadException);
    FStopAsked = true;
  }
  try {
    // If FinishRun fails, the output is still marked not running, so a later Start is accepted.
    out->FinishRun();
  } catch (...) {
    out->FRunning = false;
  }
  // OnSyncDone runs here in the worker, before the done event is posted; its failures are
  // swallowed so the worker keeps going.
  if (out->OnSyncDone) {
    try {
      out->OnSyncDone(out);
    } catch (...) {
    }
  }
  // FReportDone is false after a synchronous Stop, whose caller already waited for the run to end.
  out->FDispatcher->Post({ekDone, out, nullptr, FReportDone});
}

TAuOutput::TAuOutput(QObject *owner)
    : QObject(owner), FDispatcher(TEventHandler::Acquire()),
      FWorker(std::make_unique<TAuThread>(this)) {}

TAuOutput::~TAuOutput() {
  ShutdownWorker();
  TEventHandler::Release();
}

void TAuOutput::ShutdownWorker() {
  if (!FWorker)
    return;
  // Stopping, then muting and waiting out any event being handled, keeps the dispatcher from
  // calling this output while the worker is destroyed.
  Stop(false);
  FDispatcher->Mute(this);
  FDispatcher->WaitNotHandling(this);
  FWorker.reset();
  FDispatcher->Unmute(this);
}

void TAuOutput::SetInput(TAuInput *input) {
  // A running worker run is stopped, given the new input and started again; otherwise only the
  // pointer changes.
  if (FRunning && FWorker && !FWorker->Waiting()) {
    Stop(false);
    FInput = input;
    Start();
  } else {
    FInput = input;
  }
}

QString TAuOutput::ErrorText() const {
  std::lock_guard<std::mutex> lock(FErrorLock);
  return FErrorText;
}

void TAuOutput::SetErrorText(const QString &text) {
  std::lock_guard<std::mutex> lock(FErrorLock);
  FErrorText = text;
}

void TAuOutput::PostCall(const TAuNotifyEvent &handler) {
  if (handler)
    FDispatcher->Post({ekCall, this, handler, true});
}

void TAuOutput::Start() {
  std::lock_guard<std::mutex> startLock(FStartLock);
  // The last error is cleared even when Start then refuses.
  SetErrorText(QString());
  if (FRunning)
    throw EAuException(QStringLiteral("Component is Busy"));
  if (!FInput)
    throw EAuException(QStringLiteral("Input is not assigned"));
  // The lock is taken before the flags change so the worker sees them together when it wakes.
  std::unique_lock<std::mutex> lock(FWorker->FWakeLock);
  FRunning = true;
  FWorker->FRunEnded = false;
  FWorker->FStopAsked = false;
  FWorker->FStartAsked = true;
  FWorker->FWake.notify_all();
  // Return only once the worker has taken the request, so a Stop right after sees the run.
  FWorker->FWake.wait(lock, [this] { return !FWorker->FStartAsked; });
}

void TAuOutput::RunBlocking() {
  if (FRunning)
    throw EAuException(QStringLiteral("Component is Busy"));
  FRunning = true;
  try {
    BeginOutput();
    FOutputEnabled = true;
    while (OutputStep(false)) {
    }
  } catch (...) {
    // The output is closed before the failure is rethrown; a second failure from closing is
    // dropped so the first reaches the caller.
    try {
      FinishRun();
    } catch (...) {
    }
    throw;
  }
  FinishRun();
}

void TAuOutput::FinishRun() {
  if (!FRunning)
    return;
  // Output is disabled before EndOutput; FRunning is cleared whether EndOutput succeeds or throws.
  FOutputEnabled = false;
  try {
    EndOutput();
  } catch (...) {
    FRunning = false;
    throw;
  }
  FRunning = false;
}

void TAuOutput::Stop(bool Async) {
  // A stop from the worker itself, e.g. from OnSyncDone, would wait on its own run, so it is
  // refused.
  if (FWorker->IsCurrentThread())
    throw EAuException(
        QStringLiteral("You are trying to stop this thread from the thread itself!"));
  FWorker->FReportDone = Async;
  FWorker->FStopAsked = true;
  // A step waiting for the capture would otherwise hold the stop for a whole block of sound.
  if (FInput)
    FInput->Interrupt();
  if (Async)
    return;
  // While waiting, this output's events are muted; the run counts as stopped once the worker is
  // idle or its run has ended.
  FDispatcher->Mute(this);
  WaitServingCalls([this] { return FWorker->Waiting() || FWorker->RunEnded(); });
  FDispatcher->Unmute(this);
  FWorker->FReportDone = true;
}

int32_t TAuOutput::PercentDone() {
  if (!FInput)
    return 0;
  const int64_t total = FInput->TotalBytes();
  // -1 passes through for inputs of unknown length; otherwise e.g. 250 of 1000 bytes gives 25.
  if (total == -1)
    return -1;
  if (total == 0)
    return 0;
  return int32_t(std::lround(double(FInput->BytesDelivered()) / double(total) * 100.0));
}
