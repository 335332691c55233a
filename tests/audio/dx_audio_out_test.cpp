/*
 * Tests for the playback output TDXAudioOut. Two tests play through the real sound system into a
 * WAV file named by HLASATEL_ALSA_PLAYBACK and compare it with a sox/lame sweep or with silence.
 * Most replace the device through UseDevices with ScriptedDevice, which records the format, ring
 * request and bytes written and answers Available from a queue. Others use PacedDevice, which
 * drains in step with GetTickCount, and most of these run under ManualClock. They check ring and
 * polling sizes, ordering across polls, underrun recovery, stall detection, error texts, reuse
 * after failures, and gapless ends.
 */
#include "audio/dx_audio_in.h"
#include "audio/dx_audio_out.h"
#include "audio/mp3_in.h"
#include "audio/sync_call.h"
#include "audio_test_support.h"
#include "common/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// What a scripted device was told and what it answers. Available() answers come from `avail`
// in order, then `steadyAvail`.
struct DeviceScript {
  int createResult = 0;
  int bufferResult = 0;
  std::deque<long> avail;
  // 1 << 20 frames leaves room for everything these tests write.
  long steadyAvail = 1 << 20;
  TPcmFormat format;
  // Frames the output asked for when setting up the ring.
  uint32_t framesAsked = 0;
  QString name;
  QByteArray played;
  int starts = 0, stops = 0, recovers = 0;
  bool destroyed = false;
};

class ScriptedDevice : public PlaybackDevice {
public:
  // Keeps a reference, so the script must outlive every device made from it.
  explicit ScriptedDevice(DeviceScript &script) : s(script) {}
  ~ScriptedDevice() override { s.destroyed = true; }
  int Create(const QString &name) override {
    s.name = name;
    return s.createResult;
  }
  int CreateBuffer(const TPcmFormat &format, uint32_t &frames) override {
    s.format = format;
    s.framesAsked = frames;
    return s.bufferResult;
  }
  long Available() override {
    if (s.avail.empty())
      return s.steadyAvail;
    const long a = s.avail.front();
    s.avail.pop_front();
    return a;
  }
  long Write(const void *data, long frames) override {
    // Bytes per write are frames times channels times bits / 8, so 300 stereo 16-bit frames are
    // 1200 bytes.
    s.played.append(static_cast<const char *>(data),
                    frames * s.format.Channels * s.format.Bits / 8);
    return frames;
  }
  int Start() override { return ++s.starts, 0; }
  int Stop() override { return ++s.stops, 0; }
  int Recover(int) override { return ++s.recovers, 0; }

private:
  DeviceScript &s;
};

// Names the devices dev0 to devN-1. Every device the output creates shares the one script, so
// counts add up over runs.
void UseScript(TDXAudioOut &out, DeviceScript &script, int devices = 1) {
  QStringList names;
  for (int i = 0; i < devices; ++i)
    names << QStringLiteral("dev%1").arg(i);
  out.UseDevices([&script] { return std::make_unique<ScriptedDevice>(script); }, names);
}

// Each sample is 1 + (i * 37) % 20000, so it lies between 1 and 20000 and is never 0.
QByteArray Ramp16(int frames, int channels) {
  QByteArray data(frames * channels * 2, 0);
  auto *s = reinterpret_cast<int16_t *>(data.data());
  for (int i = 0; i < frames * channels; ++i)
    s[i] = int16_t(1 + (i * 37) % 20000);
  return data;
}

class AlsaPlayback : public ::testing::Test {
protected:
  // One 1.2 s mono 22050 Hz sweep is made for the whole suite and freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    clip = new TestClip(MakeSweepClip(dir->path(), "sweep", 22050, 1, 1.2));
  }
  static void TearDownTestSuite() {
    delete clip;
    delete dir;
  }
  static QTemporaryDir *dir;
  static TestClip *clip;
};
QTemporaryDir *AlsaPlayback::dir = nullptr;
TestClip *AlsaPlayback::clip = nullptr;

} // namespace

TEST_F(AlsaPlayback, ClipPlaysWholeIntoTheDeviceFollowedBySilence) {
  const QString wavPath = RequiredEnv("HLASATEL_ALSA_PLAYBACK");
  ASSERT_FALSE(clip->mp3.isEmpty());
  TMP3In mp3In;
  mp3In.SetFileName(" ");
  TDXAudioOut ao;
  ao.SetInput(&mp3In);
  ao.SetPrefetchData(false);
  ao.SetPollingInterval(80);
  // Twice over the same stream: the second play starts from the beginning again.
  QBuffer stream;
  stream.setData(clip->mp3);
  stream.open(QIODevice::ReadOnly);
  // The test never rewinds the buffer, so the second round passes only if the input starts the
  // stream over itself.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ao.Stop(false);
    mp3In.AttachStream(&stream);
    ao.RunBlocking();
    EXPECT_FALSE(ao.Running());
    EXPECT_FALSE(mp3In.InUse());
    // 2205 frames are a tenth of a second at 22050 Hz.
    EXPECT_EQ(ao.FramesInBuffer(), 2205u);
    const WavData wav = ReadWav(wavPath);
    ASSERT_EQ(wav.rate, 22050);
    ASSERT_EQ(wav.channels, 1);
    ASSERT_EQ(wav.bits, 16);
    int offset = -1;
    EXPECT_GT(BestCorrelation(clip->pcm, wav.samples, 50, &offset), 0.97);
    // Offset 0 means the played samples line up with the source from the first sample.
    EXPECT_EQ(offset, 0);
    ASSERT_GE(wav.samples.size(), clip->pcm.size());
    const size_t tail = wav.samples.size() - clip->pcm.size();
    EXPECT_GT(tail, 0u) << "the drain writes silence after the clip";
    // Whatever follows the clip in the file must be exact zeros.
    for (size_t i = clip->pcm.size(); i < wav.samples.size(); ++i)
      ASSERT_EQ(wav.samples[i], 0) << "at " << i;
  }
}

TEST_F(AlsaPlayback, GarbageClipPlaysOnlySilenceWithoutError) {
  const QString wavPath = RequiredEnv("HLASATEL_ALSA_PLAYBACK");
  TMP3In mp3In;
  TDXAudioOut ao;
  ao.SetInput(&mp3In);
  QBuffer stream;
  stream.setData(QByteArray("this is no clip at all ").repeated(50));
  stream.open(QIODevice::ReadOnly);
  mp3In.AttachStream(&stream);
  EXPECT_NO_THROW(ao.RunBlocking());
  const WavData wav = ReadWav(wavPath);
  EXPECT_EQ(wav.rate, 8000);
  EXPECT_EQ(wav.bits, 8);
  // 800 frames are a tenth of a second at the 8000 Hz the file reports.
  EXPECT_EQ(ao.FramesInBuffer(), 800u);
  // 8-bit silence is the middle value.
  QFile file(wavPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // 44 bytes is the plain WAV header. 8-bit PCM is unsigned, so silence is 128.
  const QByteArray data = file.readAll().mid(44);
  EXPECT_FALSE(data.isEmpty());
  EXPECT_EQ(data.count(char(128)), data.size());
}

TEST(AudioDevices, ListStartsWithTheDefaultDeviceWithoutNullOrRepeats) {
  TDXAudioOut ao;
  ASSERT_GE(ao.DeviceCount(), 1);
  EXPECT_LE(ao.DeviceCount(), 16);
  EXPECT_EQ(ao.DeviceName(0), "default");
  QStringList seen;
  for (int i = 0; i < ao.DeviceCount(); ++i) {
    EXPECT_NE(ao.DeviceName(i), "null");
    EXPECT_FALSE(seen.contains(ao.DeviceName(i)));
    seen << ao.DeviceName(i);
  }
}

// Everything written to the process's standard error while it lives, at the descriptor.
class StandardErrorCapture {
public:
  StandardErrorCapture() {
    // Flushing first sends text already buffered by stdio to the old standard error. dup2 then
    // points descriptor 2 at a temporary file, which catches writes that bypass stdio too.
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    file = std::tmpfile();
    dup2(fileno(file), STDERR_FILENO);
  }
  ~StandardErrorCapture() { restore(); }
  // The capture is read only once: saved is -1 afterwards, so later calls and the destructor just
  // return what was captured.
  QByteArray restore() {
    if (saved >= 0) {
      std::fflush(stderr);
      dup2(saved, STDERR_FILENO);
      close(saved);
      saved = -1;
      std::rewind(file);
      char chunk[4096];
      for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        captured.append(chunk, qsizetype(got));
      std::fclose(file);
    }
    return captured;
  }

private:
  int saved = -1;
  FILE *file = nullptr;
  QByteArray captured;
};

// A device name the sound system does not know: both directions say why in its words, and the
// sound system's own messages reach the program's sink, none of them standard error.
TEST(AudioDevices, UnknownDeviceFailsWithTheSoundSystemsReason) {
  const QStringList unknown{QStringLiteral("hlasatel_no_such_device")};
  const QString reason = QStringLiteral(": No such file or directory");
  QStringList messages;
  SetSoundSystemMessageSink([&](const QString &message) { messages << message; });
  StandardErrorCapture standardError;
  MemoryInput input(Ramp16(100, 1), 16, 1, 8000);
  TDXAudioOut out;
  out.UseDevices(CreateSystemPlaybackDevice, unknown);
  out.SetInput(&input);
  try {
    out.RunBlocking();
    ADD_FAILURE() << "played on an unknown device";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Failed to open the playback device") + reason);
  }
  TDXAudioIn in;
  in.UseDevices(CreateSystemCaptureDevice, unknown);
  try {
    in.Open();
    ADD_FAILURE() << "captured from an unknown device";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Failed to open the capture device") + reason);
  }
  EXPECT_EQ(standardError.restore().toStdString(), "");
  // The sink is cleared before the ASSERT, which could return early and leave it pointing at the
  // local list.
  SetSoundSystemMessageSink({});
  ASSERT_FALSE(messages.isEmpty());
  // Two messages name the device, one per direction.
  EXPECT_EQ(messages.filter(QStringLiteral("hlasatel_no_such_device")).size(), 2)
      << messages.join(u'\n').toStdString();
}

TEST(ScriptedPlayback, LatencyDecidesTheRingAndThePolling) {
  struct Case {
    uint32_t rate;
    float speed;
    uint32_t latency;
    uint32_t deviceRate, frames, polling, latencyAfter;
  };
  // The device rate is the rate times the speed: 22050 * 2 = 44100. Frames are the device rate
  // times latency / 1000, so 100 ms gives 4410, and polling is a third of the latency, 33 ms. A
  // latency of 5 ms is raised to 10 ms, giving 441 frames and 3 ms polls. A latency of 0 keeps
  // 1000 frames and 7 ms.
  const Case cases[] = {
      {44100, 1.0f, 100, 44100, 4410, 33, 100},
      {22050, 2.0f, 100, 44100, 4410, 33, 100},
      {44100, 1.0f, 5, 44100, 441, 3, 10},
      {8000, 1.0f, 0, 8000, 1000, 7, 0}, // Latency 0 keeps the properties as set
  };
  ManualClock clock;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate * 10 + c.latency);
    DeviceScript script;
    MemoryInput input(Ramp16(100, 1), 16, 1, c.rate);
    TDXAudioOut out;
    UseScript(out, script);
    out.SetInput(&input);
    out.SetLatency(c.latency);
    out.SetSpeedFactor(c.speed);
    out.SetFramesInBuffer(1000);
    out.SetPollingInterval(7);
    out.RunBlocking();
    EXPECT_EQ(script.format.Rate, c.deviceRate);
    EXPECT_EQ(script.framesAsked, c.frames);
    EXPECT_EQ(out.FramesInBuffer(), c.frames);
    EXPECT_EQ(out.PollingInterval(), c.polling);
    EXPECT_EQ(out.Latency(), c.latencyAfter);
    // The first 100 frames reach the device unchanged; speed changes only the device rate.
    EXPECT_EQ(script.played.left(200), Ramp16(100, 1));
  }
}

TEST(ScriptedPlayback, LongInputIsWrittenInOrderAcrossPolls) {
  struct Case {
    bool prefetch;
    uint32_t chunk; // most bytes per read of the input; 3 splits frames
  };
  // A chunk of 3 splits the 4-byte frames across reads, and 5000 frames at 300 per poll take many
  // polls.
  const Case cases[] = {{false, 4096}, {true, 4096}, {true, 3}, {false, 3}};
  ManualClock clock;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chunk + c.prefetch);
    DeviceScript script;
    script.steadyAvail = 300; // the device takes 300 frames per poll
    const QByteArray pcm = Ramp16(5000, 2);
    MemoryInput input(pcm, 16, 2, 8000);
    input.chunk = c.chunk;
    TDXAudioOut out;
    UseScript(out, script);
    out.SetInput(&input);
    out.SetPrefetchData(c.prefetch);
    out.RunBlocking();
    EXPECT_EQ(script.played.left(pcm.size()), pcm);
    // After the clip come only zero bytes.
    EXPECT_EQ(script.played.mid(pcm.size()).count('\0'), script.played.size() - pcm.size());
    EXPECT_EQ(out.Underruns(), 0u);
    // The device is destroyed and the input closed by the time RunBlocking returns.
    EXPECT_TRUE(script.destroyed);
    EXPECT_FALSE(input.InUse());
  }
}

TEST(ScriptedPlayback, UnderrunIsCountedFilledWithSilenceAndPlaybackResumes) {
  ManualClock clock;
  DeviceScript script;
  // Priming, then a healthy poll, then the device reports it ran dry.
  script.avail = {800, -EPIPE, 800};
  script.steadyAvail = 800;
  const QByteArray pcm = Ramp16(8000, 1);
  MemoryInput input(pcm, 16, 1, 8000);
  TDXAudioOut out;
  UseScript(out, script);
  std::atomic<int> underruns{0};
  out.OnUnderrun = [&](QObject *) { ++underruns; };
  out.SetInput(&input);
  out.SetPrefetchData(false);
  out.RunBlocking();
  EXPECT_EQ(out.Underruns(), 1u);
  EXPECT_EQ(script.recovers, 1);
  EXPECT_GE(script.starts, 2) << "playback resumed after the underrun";
  // OnUnderrun is waited for through the event loop rather than assumed to have run during
  // RunBlocking.
  EXPECT_TRUE(ProcessEventsUntil([&] { return underruns == 1; }));
  // Every sample arrives, in order, with silence where the ring was refilled.
  QByteArray audible = script.played;
  // With zero bytes removed in pairs, only the ramp's samples should remain, in order.
  audible.replace(QByteArray(2, '\0'), QByteArray());
  EXPECT_EQ(audible, pcm);
}

TEST(ScriptedPlayback, StalledDeviceFailsAfterSixteenPollsAndTheOutputRunsAgain) {
  ManualClock clock;
  DeviceScript script;
  script.steadyAvail = 0; // takes the priming, then nothing more
  MemoryInput input(Ramp16(40000, 1), 16, 1, 8000);
  TDXAudioOut out;
  UseScript(out, script);
  out.SetInput(&input);
  const uint32_t before = clock.now;
  try {
    out.RunBlocking();
    FAIL() << "stall not reported";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "Audio output error");
  }
  EXPECT_EQ(out.ErrorText(), "Audio output error");
  // Exactly 16 polling intervals of manual time pass before the stall is reported.
  EXPECT_EQ(clock.now - before, 16 * out.PollingInterval());
  EXPECT_TRUE(script.destroyed);
  EXPECT_FALSE(input.InUse());

  // The same output, given a working device, plays again.
  DeviceScript healthy;
  UseScript(out, healthy);
  EXPECT_NO_THROW(out.RunBlocking());
  EXPECT_FALSE(healthy.played.isEmpty());
}

TEST(ScriptedPlayback, StallInAWorkerRunReachesOnThreadException) {
  DeviceScript script;
  script.avail = {100000};
  script.steadyAvail = 0;
  MemoryInput input(Ramp16(40000, 1), 16, 1, 8000);
  TDXAudioOut out;
  UseScript(out, script);
  out.SetInput(&input);
  // With no ManualClock here, the stall comes in real time, after 16 polls of about 3 ms.
  out.SetLatency(10); // polls of 3 ms
  std::atomic<int> failures{0}, done{0};
  std::atomic<bool> onGui{true};
  out.OnThreadException = [&](QObject *) {
    // Stays true only if every call runs on the GUI thread.
    onGui = onGui && IsGuiThread();
    ++failures;
  };
  out.OnDone = [&](QObject *) { ++done; };
  out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return done == 1; }));
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(onGui);
  EXPECT_EQ(out.ErrorText(), "Audio output error");
}

TEST(ScriptedPlayback, DeviceFailuresKeepTheSystemsTextsAndCloseTheInput) {
  struct Case {
    int devices, deviceNumber, createResult, bufferResult;
    const char *message;
  };
  // Device number 16 with 16 devices is one past the last, and -1 is below the first. Negative
  // errno results come back with the system's text.
  const Case cases[] = {
      {16, 16, 0, 0, "Invalid device number"},
      {1, -1, 0, 0, "Invalid device number"},
      {1, 0, -ENOENT, 0, "Failed to open the playback device: No such file or directory"},
      {1, 0, 0, -EINVAL, "Failed to set up the playback buffer: Invalid argument"},
  };
  ManualClock clock;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    DeviceScript script;
    script.createResult = c.createResult;
    script.bufferResult = c.bufferResult;
    MemoryInput input(Ramp16(100, 1), 16, 1, 8000);
    TDXAudioOut out;
    UseScript(out, script, c.devices);
    out.SetDeviceNumber(c.deviceNumber);
    out.SetInput(&input);
    try {
      out.RunBlocking();
      FAIL() << "no failure";
    } catch (const EAuException &e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_FALSE(input.InUse());
    EXPECT_FALSE(out.Running());
    // The output is usable again once the device is.
    script.createResult = script.bufferResult = 0;
    out.SetDeviceNumber(0);
    EXPECT_NO_THROW(out.RunBlocking());
  }
}

namespace {

// A device that plays in step with the application clock: what it holds drains at its rate
// while the output sleeps. It keeps what it was given and what it still held when stopped.
class PacedDevice : public PlaybackDevice {
public:
  // written holds every byte accepted; queuedAtStop is the frames still unplayed when Stop came,
  // or -1 if Stop never came.
  struct Log {
    QByteArray written;
    long queuedAtStop = -1;
  };
  explicit PacedDevice(Log &log) : log_(log) {}
  int Create(const QString &) override { return 0; }
  int CreateBuffer(const TPcmFormat &format, uint32_t &frames) override {
    format_ = format;
    buffer_ = frames;
    return 0;
  }
  // Free room is the ring minus what is still queued after draining.
  long Available() override { return long(buffer_) - Queued(); }
  long Write(const void *data, long frames) override {
    // Brings queued_ up to date before the free room is worked out. A write larger than the room
    // is cut to fit it.
    Queued();
    frames = std::min(frames, long(buffer_) - queued_);
    log_.written.append(static_cast<const char *>(data),
                        frames * format_.Channels * format_.Bits / 8);
    queued_ += frames;
    return frames;
  }
  int Start() override {
    playing_ = true;
    since_ = GetTickCount();
    return 0;
  }
  int Stop() override {
    // A value of 0 here means the device had played everything before it was stopped.
    log_.queuedAtStop = Queued();
    playing_ = false;
    queued_ = 0;
    return 0;
  }
  int Recover(int) override { return 0; }

private:
  long Queued() {
    if (playing_) {
      const uint32_t now = GetTickCount();
      // Drains the elapsed ms times rate / 1000 frames, never going below 0, so 10 ms at 44100 Hz
      // drains 441. The product is taken in 64 bits and now - since_ in unsigned 32 bits, so a
      // tick-count wrap still gives the right difference.
      queued_ = std::max(0L, queued_ - long(uint64_t(now - since_) * format_.Rate / 1000));
      since_ = now;
    }
    return queued_;
  }
  Log &log_;
  TPcmFormat format_;
  uint32_t buffer_ = 0;
  long queued_ = 0;
  bool playing_ = false;
  uint32_t since_ = 0;
};

} // namespace

TEST(ScriptedPlayback, GaplessEndWritesNoSilenceAndStopsOnceAllIsPlayed) {
  struct Case {
    bool gapless;
    int clipFrames;
  };
  // Clips shorter and longer than the 100 ms ring.
  const Case cases[] = {{false, 2000}, {false, 20000}, {true, 2000}, {true, 20000}};
  ManualClock clock;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.gapless << " " << c.clipFrames);
    PacedDevice::Log log;
    const QByteArray clip = Ramp16(c.clipFrames, 2);
    MemoryInput input(clip, 16, 2, 44100);
    input.chunk = 1000; // short pieces, so the last read of a step comes up short
    TDXAudioOut out;
    out.UseDevices([&log] { return std::make_unique<PacedDevice>(log); }, {"paced"});
    out.SetInput(&input);
    out.SetPrefetchData(false);
    out.SetGapless(c.gapless);
    const uint32_t start = GetTickCount();
    out.RunBlocking();
    const uint32_t took = GetTickCount() - start;
    ASSERT_TRUE(log.written.startsWith(clip));
    // 4 bytes per 16-bit stereo frame.
    const int silentFrames = int(log.written.size() - clip.size()) / 4;
    // 2000 frames are 45 ms and 20000 are 453 ms at 44100 Hz.
    const int clipMs = c.clipFrames * 1000 / 44100;
    if (c.gapless) {
      EXPECT_EQ(silentFrames, 0);
      // Stopped once the device had played everything, and not much later.
      EXPECT_EQ(log.queuedAtStop, 0);
      // Allows 5 ms and one 33 ms poll past the clip's play time.
      EXPECT_LE(took, uint32_t(clipMs + 5 + 33));
    } else {
      // 4410 frames are the 100 ms ring at 44100 Hz.
      EXPECT_GE(silentFrames, 4410) << "a ring of silence after the clip";
      EXPECT_GE(took, 100u) << "a ring's play time drained after the end";
    }
  }
}
