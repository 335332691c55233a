#pragma once

// The audio subsystem on Linux, by the names the program uses:
//   TAuInput, TAuOutput  a pull pipeline of PCM; each output runs its own worker thread
//   TDXAudioOut   playback: a ring on an ALSA PCM, polled and kept full
//   TDXAudioIn    capture from an ALSA PCM into a ring of at least 500 ms, read in short polls;
//                 overruns counted per recording (Overruns)
//   TMP3In        an MP3 clip decoded by libmpg123 from a stream or a file; DecodeError says
//                 why a clip cannot be played
//   SetSoundSystemMessageSink  where ALSA's own messages go instead of standard error
//   TGainProcessor  the level and silence stage, loudness measured by libreplaygain
//   TMP3Out       an MP3 file written by LAME; ID3v2 fields by TagLib's C library when present
//   TEventHandler the thread that hands the outputs' events to the GUI thread
// The sound devices hide behind audio/sound_device.h; only alsa_device.cpp sees ALSA, and only
// mp3_in.cpp, gain_processor.cpp and mp3_out.cpp see their libraries.

#include "audio/au_input.h"
#include "audio/event_handler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TAuOutput;

using TOutputDoneEvent = TAuNotifyEvent;
using TOutputProgressEvent = TAuNotifyEvent;
using TThreadExceptionEvent = TAuNotifyEvent;

// The worker of one output: idle until Start, then one run after another while Start keeps
// coming. Lives as long as its output.
class TAuThread {
public:
  explicit TAuThread(TAuOutput *output);
  ~TAuThread();

  bool Waiting() const { return FWaiting; }
  bool RunEnded() const { return FRunEnded; }
  bool IsCurrentThread() const { return std::this_thread::get_id() == FThread.get_id(); }

private:
  friend class TAuOutput;
  void Execute();
  void RunOnce();

  TAuOutput *FOutput;
  std::mutex FWakeLock; // guards the idle wait and the wake-up from Start
  std::condition_variable FWake;
  std::atomic<bool> FStartAsked{false}; // set by Start, taken by the worker
  std::atomic<bool> FWaiting{false};
  std::atomic<bool> FStopAsked{false};
  std::atomic<bool> FRunEnded{true};
  std::atomic<bool> FReportDone{true};
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

// The push side of a pipeline: pulls its input and moves the data to a device or file, either in
// the caller's thread (RunBlocking) or in its worker (Start). Events reach the GUI thread through
// the process-wide dispatcher; OnSyncDone runs in the worker.
class TAuOutput : public QObject {
public:
  explicit TAuOutput(QObject *owner = nullptr);
  ~TAuOutput() override;

  TAuInput *Input() const { return FInput; }
  virtual void SetInput(TAuInput *input);

  // Begins a run in the worker and returns at once.
  void Start();
  // Runs in the calling thread until the input has ended; a failure reaches the caller after
  // the output and its input have been closed.
  void RunBlocking();
  // Asks a worker run to stop; unless Async, returns after the run has finished. On the GUI
  // thread it keeps serving the dispatcher's calls while it waits.
  void Stop(bool Async);
  int32_t PercentDone();

  bool Running() const { return FRunning; }
  QString ErrorText() const;
  // True while the worker waits for a Start.
  bool WorkerIdle() const { return FWorker->Waiting(); }

  TOutputDoneEvent OnDone;
  TOutputDoneEvent OnSyncDone;
  TOutputProgressEvent OnProgress;
  TThreadExceptionEvent OnThreadException;

protected:
  // Moves one portion; true to be called again. Abort asks the output to stop.
  virtual bool OutputStep(bool Abort) = 0;
  // Finishes the device or file and closes the input, releasing only what BeginOutput acquired.
  virtual void EndOutput() = 0;
  // Opens the input and prepares the device or file.
  virtual void BeginOutput() = 0;

  void FinishRun();
  // True once a Stop has asked the worker's run to end; a long step checks it between reads.
  bool StopRequested() const { return FWorker->FStopAsked; }
  void SetErrorText(const QString &text);
  // Queues `handler` (if assigned) for the GUI thread, with this output as Sender.
  void PostCall(const TAuNotifyEvent &handler);
  // Stops any run and ends the worker; concrete outputs call it from their destructor, while
  // their BeginOutput, OutputStep and EndOutput still exist.
  void ShutdownWorker();

  std::atomic<bool> FRunning{false};
  std::atomic<bool> FOutputEnabled{false};
  int32_t FLastPercent = 0;

private:
  friend class TAuThread;

  QPointer<TAuInput> FInput;
  mutable std::mutex FErrorLock;
  QString FErrorText;
  std::mutex FStartLock;
  TEventHandler *FDispatcher;
  std::unique_ptr<TAuThread> FWorker;
};
