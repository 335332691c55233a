/*
 * Exercises the audio framework's input, converter and output classes with in-memory test doubles.
 * MemoryOutput drives a MemoryInput through the BeginOutput, OutputStep and EndOutput hooks, and
 * Events counts the asynchronous callbacks and notes whether any of them ran off the GUI thread.
 * RunBlocking is checked on the calling thread. Start runs on a worker, and the tests pump the GUI
 * event loop with ProcessEventsUntil until OnDone arrives. Stop is checked when idle, mid-run both
 * synchronously and asynchronously, from the worker itself, and while the run waits on a GUI call;
 * destruction mid-run is checked too.
 */
#include "audio/au_file_in.h"
#include "audio/au_output.h"
#include "audio/sync_call.h"
#include "audio_test_support.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// An output that moves its input's bytes into memory, one read per step.
class MemoryOutput : public TAuOutput {
public:
  using TAuOutput::TAuOutput;
  // Shuts the worker down here, in the derived destructor, so a run still in progress ends while
  // the overridden hooks and the fields they write still exist; the mid-run destruction test
  // relies on this.
  ~MemoryOutput() override { ShutdownWorker(); }

  // When set, BeginOutput throws after opening the input, so the tests can check that EndOutput
  // still runs and closes it.
  std::atomic<bool> failBegin{false};
  // Milliseconds each step sleeps, so a run lasts long enough for a test to act during it; 0 means
  // no delay.
  std::atomic<int> stepDelayMs{0};
  // Atomic because the worker writes them while the test thread reads them; one run should raise
  // begins and ends by exactly one each.
  std::atomic<int> begins{0}, ends{0}, steps{0};
  // Recorded inside EndOutput, while the run still owns the input, because the tests can only look
  // at it after the worker is done.
  std::atomic<bool> inputClosedAtEnd{false};
  // Not atomic, so tests read it only after the run has ended.
  QByteArray received;

protected:
  void BeginOutput() override {
    ++begins;
    // Opening comes before the possible throw, so a failing begin still leaves an open input that
    // EndOutput must close.
    Input()->Open();
    if (failBegin)
      throw EAuException(QStringLiteral("device gone"));
  }
  // Returning false ends the run, either on abort or once a read yields no bytes.
  bool OutputStep(bool Abort) override {
    if (Abort)
      return false;
    if (stepDelayMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(stepDelayMs));
    ++steps;
    uint8_t *buffer = nullptr;
    uint32_t bytes = 1000;
    // Read points buffer at its data and sets bytes to the count delivered, at most 1000; a spent
    // input gives 0 bytes and a null buffer, as the first test checks.
    Input()->Read(buffer, bytes);
    received.append(reinterpret_cast<const char *>(buffer), bytes);
    return bytes > 0;
  }
  void EndOutput() override {
    Input()->Close();
    inputClosedAtEnd = !Input()->InUse();
    ++ends;
  }
};

// Byte i holds i*7 truncated to a char, so bytes 0 to 3 are 0, 7, 14, 21 and the pattern repeats
// every 256 bytes; a dropped or shifted chunk shows as a mismatch unless the shift is a multiple
// of 256.
QByteArray Ramp(int bytes) {
  QByteArray data(bytes, 0);
  for (int i = 0; i < bytes; ++i)
    data[i] = char(i * 7);
  return data;
}

struct Events {
  std::atomic<int> done{0}, exceptions{0}, progress{0};
  std::atomic<bool> offGuiThread{false};
  void Attach(TAuOutput &out) {
    // Builds one handler per counter; each handler captures its counter by reference and bumps it.
    auto note = [this](std::atomic<int> &counter) {
      return [this, &counter](QObject *) {
        if (!IsGuiThread())
          offGuiThread = true;
        ++counter;
      };
    };
    out.OnDone = note(done);
    out.OnThreadException = note(exceptions);
    out.OnProgress = note(progress);
  }
};

// Voluntary context switches of this process's thread named `name` (-1 when there is none):
// each one is a time the thread went to sleep after being woken.
long long VoluntarySwitches(const QString &name) {
  // Each directory under /proc/self/task is one thread of this process; its comm file holds the
  // thread name followed by a newline, hence the trim.
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(tid + "/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.toUtf8())
      continue;
    QFile status(tasks.filePath(tid + "/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:"))
        return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
  }
  return -1;
}

} // namespace

TEST(AuInput, StreamedReadStopsAtTotalAndStaysEnded) {
  MemoryInput input(Ramp(2500), 16, 1, 8000);
  const QByteArray got = ReadAll(input, 1024, false);
  EXPECT_EQ(got, Ramp(2500));
  for (int i = 0; i < 3; ++i) {
    // Starts non-null so the check below proves that Read clears it.
    uint8_t *buffer = reinterpret_cast<uint8_t *>(&i);
    uint32_t bytes = 100;
    input.Read(buffer, bytes);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(buffer, nullptr);
  }
  input.Close();
}

// With 64-byte reads, ReadFull still gathers all 600 bytes asked for; the second call finds only
// the remaining 400 and reports the end.
TEST(AuInput, ReadFullGathersAcrossReadsAndReportsTheEnd) {
  MemoryInput input(Ramp(1000), 8, 1, 8000);
  input.chunk = 64;
  input.Open();
  QByteArray into(600, 0);
  // Starts true so the first check proves that ReadFull writes false.
  bool ended = true;
  EXPECT_EQ(ReadFull(&input, into.data(), 600, ended), 600u);
  EXPECT_FALSE(ended);
  EXPECT_EQ(ReadFull(&input, into.data(), 600, ended), 400u);
  EXPECT_TRUE(ended);
  EXPECT_EQ(into.left(400), Ramp(1000).mid(600));
}

TEST(AuInput, OpenFailureIsAnAudioErrorAndLeavesTheInputEnded) {
  MemoryInput input(Ramp(10), 8, 1, 8000);
  input.Open();
  try {
    input.Open();
    FAIL() << "opened twice";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "The component is Busy");
  }
  EXPECT_TRUE(input.Exhausted());
}

TEST(AuConverter, ReportsItsInputsFormatWithoutTheMarkerBit) {
  struct Marked : MemoryInput {
    using MemoryInput::MemoryInput;
    uint32_t InBitsPerSample() override { return 0x90; }
  } source(QByteArray(), 16, 2, 44100);
  struct Pass : TAuConverter {
    using TAuConverter::TAuConverter;
    void DoOpen() override {}
    void DoClose() override {}
    void DoRead(uint8_t *&, uint32_t &bytes) override { bytes = 0; }
  } converter;
  // Without an input, the converter reports zero for its format.
  EXPECT_EQ(converter.InBitsPerSample(), 0u);
  EXPECT_EQ(converter.InChannels(), 0u);
  converter.SetInput(&source);
  EXPECT_EQ(converter.InBitsPerSample(), 16u);
  EXPECT_EQ(converter.InChannels(), 2u);
  EXPECT_EQ(converter.InSampleRate(), 44100u);
  // Only with the marker kept does the source's raw bits value pass through unchanged.
  converter.SetKeepBitsMarker(true);
  EXPECT_EQ(converter.InBitsPerSample(), 0x90u);
  // Making the converter its own input is ignored, and the previous source stays.
  converter.SetInput(&converter);
  EXPECT_EQ(converter.Input(), &source);
}

TEST(AuOutput, RunBlockingDeliversEverythingAndClosesTheInput) {
  MemoryInput input(Ramp(5000), 16, 1, 8000);
  MemoryOutput out;
  out.SetInput(&input);
  out.RunBlocking();
  EXPECT_EQ(out.received, Ramp(5000));
  EXPECT_TRUE(out.inputClosedAtEnd);
  EXPECT_FALSE(out.Running());
}

TEST(AuOutput, RunBlockingFailureReachesTheCallerAndTheNextRunWorks) {
  MemoryInput input(Ramp(3000), 16, 1, 8000);
  MemoryOutput out;
  out.SetInput(&input);
  out.failBegin = true;
  // The exception from BeginOutput reaches the RunBlocking caller, yet EndOutput has run and
  // closed the input, so the next run delivers everything.
  EXPECT_THROW(out.RunBlocking(), EAuException);
  EXPECT_EQ(out.ends, 1);
  EXPECT_FALSE(input.InUse());
  EXPECT_FALSE(out.Running());
  out.failBegin = false;
  out.RunBlocking();
  EXPECT_EQ(out.received, Ramp(3000));
}

TEST(AuOutput, StartRunsInTheWorkerAndReportsDoneOnTheGuiThread) {
  MemoryInput input(Ramp(20000), 16, 1, 8000);
  MemoryOutput out;
  Events events;
  events.Attach(out);
  out.SetInput(&input);
  out.Start();
  // ProcessEventsUntil pumps the GUI event loop, which is where OnDone is delivered.
  ASSERT_TRUE(ProcessEventsUntil([&] { return events.done == 1; }));
  EXPECT_EQ(out.received, Ramp(20000));
  EXPECT_GT(events.progress, 0);
  EXPECT_FALSE(events.offGuiThread);
  EXPECT_FALSE(out.Running());
  EXPECT_EQ(out.PercentDone(), 100);
}

TEST(AuOutput, StartWhileRunningIsBusyAndTheRunGoesOn) {
  MemoryInput input(Ramp(4000), 16, 1, 8000, true);
  MemoryOutput out;
  out.SetInput(&input);
  out.stepDelayMs = 2;
  out.Start();
  // Waits until the worker has taken a few steps, so the second Start meets a run that is still in
  // progress.
  ASSERT_TRUE(ProcessEventsUntil([&] { return out.steps > 2; }));
  try {
    out.Start();
    FAIL() << "second start accepted";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "Component is Busy");
  }
  EXPECT_TRUE(out.Running());
  // Stop(false) waits for the run to end; by then there has been one begin and one end.
  out.Stop(false);
  EXPECT_EQ(out.begins, 1);
  EXPECT_EQ(out.ends, 1);
}

TEST(AuOutput, StartWithoutInputFailsAndALaterStartWorks) {
  MemoryOutput out;
  Events events;
  events.Attach(out);
  try {
    out.Start();
    FAIL() << "started without input";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "Input is not assigned");
  }
  EXPECT_FALSE(out.Running());
  MemoryInput input(Ramp(100), 8, 1, 8000);
  out.SetInput(&input);
  out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return events.done == 1; }));
  EXPECT_EQ(out.received, Ramp(100));
}

TEST(AuOutput, StopOnAnIdleOutputReturnsAndStartStillWorks) {
  MemoryInput input(Ramp(300), 8, 1, 8000);
  MemoryOutput out;
  Events events;
  events.Attach(out);
  out.SetInput(&input);
  // Stop on an output that was never started returns at once, even twice, and leaves Start usable.
  out.Stop(false);
  out.Stop(false);
  out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return events.done == 1; }));
  EXPECT_EQ(out.received, Ramp(300));
}

TEST(AuOutput, SyncStopDuringARunWaitsForTheEndAndSkipsOnDone) {
  MemoryInput input(Ramp(4000), 16, 1, 8000, true);
  MemoryOutput out;
  Events events;
  events.Attach(out);
  out.SetInput(&input);
  out.stepDelayMs = 5;
  out.Start();
  // Sleeping without pumping events; Stop must still end the run from here.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  out.Stop(false);
  EXPECT_EQ(out.ends, 1);
  EXPECT_TRUE(out.inputClosedAtEnd);
  EXPECT_FALSE(out.Running());
  // Pumps events for 300 ms so that a queued OnDone would surface; a run ended by a synchronous
  // Stop reports none.
  ProcessEventsUntil([] { return false; }, 300);
  EXPECT_EQ(events.done, 0);
}

TEST(AuOutput, AsyncStopReturnsAtOnceAndOnDoneFollowsOnTheGuiThread) {
  MemoryInput input(Ramp(4000), 16, 1, 8000, true);
  MemoryOutput out;
  Events events;
  std::atomic<bool> idleAtDone{false};
  events.Attach(out);
  // Replaces the handler that Events installed, to sample WorkerIdle at the moment OnDone runs.
  out.OnDone = [&](QObject *sender) {
    idleAtDone = static_cast<TAuOutput *>(sender)->WorkerIdle();
    events.offGuiThread = events.offGuiThread || !IsGuiThread();
    ++events.done;
  };
  out.SetInput(&input);
  out.stepDelayMs = 5;
  out.Start();
  // Returns without waiting; the end of the run and OnDone follow on later.
  out.Stop(true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return events.done == 1; }));
  EXPECT_TRUE(idleAtDone);
  EXPECT_FALSE(events.offGuiThread);
  EXPECT_EQ(out.ends, 1);
}

TEST(AuOutput, StopFromTheWorkerItselfIsRefused) {
  MemoryInput input(Ramp(100), 8, 1, 8000);
  MemoryOutput out;
  std::atomic<bool> refused{false};
  QString message;
  // OnSyncDone runs on the worker, as the refusal message shows, so a Stop(false) there would wait
  // for its own thread and must throw instead.
  out.OnSyncDone = [&](QObject *sender) {
    try {
      static_cast<TAuOutput *>(sender)->Stop(false);
    } catch (const EAuException &e) {
      message = e.message();
      refused = true;
    }
  };
  std::atomic<int> done{0};
  out.OnDone = [&](QObject *) { ++done; };
  out.SetInput(&input);
  out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return done == 1; }));
  EXPECT_TRUE(refused);
  EXPECT_EQ(message, "You are trying to stop this thread from the thread itself!");
}

TEST(AuOutput, FailingWorkerRunKeepsTheMessageAndCanStartAgain) {
  MemoryInput input(Ramp(2000), 16, 1, 8000);
  MemoryOutput out;
  Events events;
  events.Attach(out);
  out.SetInput(&input);
  out.failBegin = true;
  out.Start();
  // Both callbacks are awaited because a failed run reports the exception and still reports done.
  ASSERT_TRUE(ProcessEventsUntil([&] { return events.done == 1 && events.exceptions == 1; }));
  EXPECT_EQ(out.ErrorText(), "device gone");
  EXPECT_EQ(out.ends, 1);
  EXPECT_FALSE(input.InUse());
  EXPECT_FALSE(events.offGuiThread);
  out.failBegin = false;
  out.Start();
  // The previous error text is cleared as soon as Start is called, before the new run ends.
  EXPECT_TRUE(out.ErrorText().isEmpty());
  ASSERT_TRUE(ProcessEventsUntil([&] { return events.done == 2; }));
  EXPECT_EQ(out.received, Ramp(2000));
}

TEST(AuOutput, SyncStopServesTheGuiCallsThatTheRunWaitsFor) {
  // The end of the run waits for a call on the GUI thread while the GUI thread is inside
  // Stop(false), with no event loop running: Stop must run the call rather than wait forever.
  MemoryInput input(Ramp(4000), 16, 1, 8000, true);
  MemoryOutput out;
  std::atomic<bool> servedOnGui{false};
  // RunOnGuiThread blocks the worker until the GUI thread runs the lambda, which it can only do
  // from inside Stop.
  out.OnSyncDone = [&](QObject *) { RunOnGuiThread([&] { servedOnGui = IsGuiThread(); }); };
  std::atomic<int> progress{0};
  out.OnProgress = [&](QObject *) { ++progress; };
  out.SetInput(&input);
  out.stepDelayMs = 1;
  out.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  out.Stop(false);
  EXPECT_TRUE(servedOnGui);
  EXPECT_FALSE(out.Running());
  EXPECT_EQ(out.ends, 1);
}

TEST(AuOutput, DestroyingAnOutputMidRunEndsItCleanly) {
  MemoryInput input(Ramp(4000), 16, 1, 8000, true);
  auto out = std::make_unique<MemoryOutput>();
  std::atomic<int> progress{0};
  out->OnProgress = [&](QObject *) { ++progress; };
  // Destruction must not be followed by OnDone, even after events are pumped below.
  out->OnDone = [&](QObject *) { ADD_FAILURE() << "OnDone after destruction began"; };
  out->SetInput(&input);
  out->stepDelayMs = 1;
  out->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Destroys the output mid-run; the input must come out closed.
  out.reset();
  EXPECT_FALSE(input.InUse());
  ProcessEventsUntil([] { return false; }, 200);
}

TEST(EventHandler, SleepsWhileNothingIsPostedAndStillDeliversAtOnce) {
  MemoryInput input(Ramp(2000), 16, 1, 8000);
  MemoryOutput out;
  Events events;
  events.Attach(out);
  out.SetInput(&input);
  // The dispatcher thread is found by its thread name; -1 means no such thread exists.
  const long long before = VoluntarySwitches(QStringLiteral("hlasatel-events"));
  ASSERT_GE(before, 0) << "no dispatcher thread";
  // 700 ms idle with nothing posted; the dispatcher may switch at most once, and a periodic wake
  // would count several times.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // A timed wait would have woken it several times by now.
  EXPECT_LE(VoluntarySwitches(QStringLiteral("hlasatel-events")) - before, 1);

  // After sleeping, it must still deliver OnDone from a fresh run promptly.
  out.Start();
  EXPECT_TRUE(ProcessEventsUntil([&] { return events.done == 1; }));
  EXPECT_EQ(out.received, Ramp(2000));
}
