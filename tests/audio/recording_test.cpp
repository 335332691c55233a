#include "audio/dx_audio_in.h"
#include "audio/gain_processor.h"
#include "audio/mp3_out.h"
#include "audio/sync_call.h"
#include "recording_test_support.h"
#include "tests/common/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The recording pipeline as the data module sets it up: capture, level stage, MP3 writer.
struct Recorder {
  Recorder() {
    ai.SetLatency(70);
    ai.SetInBitsPerSample(16);
    ai.SetInChannels(2);
    ai.SetInSampleRate(44100);
    ai.SetFramesInBuffer(12000);
    ai.SetPollingInterval(20);
    stage.SetInput(&ai);
    stage.SetSkipSilenceEnabled(true);
    stage.OnStateChanged = [this](QObject *) { ++changes; };
    out.SetInput(&stage);
    out.SetBitRate(mbr320);
  }
  TDXAudioIn ai;
  TGainProcessor stage;
  TMP3Out out;
  std::atomic<int> changes{0};
};

TEST(Recording, CapturedTonesAreKeptAndTheLongSilenceBetweenShrinks) {
  QTemporaryDir dir;
  // After its source the capture device delivers silence, so the recording ends in skipping.
  WriteCaptureSource(SoxTone(dir.path(), 440, 1.0) + Silence(3.0) + SoxTone(dir.path(), 880, 1.0));
  RecordingMessageBoxes boxes;
  Recorder r;
  r.out.SetFileName(dir.filePath("voice.mp3"));
  r.out.Start();
  // Skipping begins, ends at the second tone, and begins again after it.
  ASSERT_TRUE(ProcessEventsUntil([&] { return r.changes >= 3; }, 30000))
      << r.out.ErrorText().toStdString();
  r.out.Stop(false);
  EXPECT_FALSE(r.out.Running());
  EXPECT_EQ(r.out.ErrorText(), QString());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(r.ai.InUse());
  EXPECT_FALSE(r.stage.InUse());

  const QByteArray file = ReadFileBytes(r.out.FileName());
  ASSERT_GT(file.size(), 128);
  EXPECT_EQ(file.right(128), EmptyId3v1Block());
  int walked = 0;
  const std::vector<MpegFrame> frames = WalkFrames(file, 128, &walked);
  EXPECT_EQ(walked, file.size() - 128);
  for (const MpegFrame &f : frames) {
    ASSERT_EQ(f.kbps, 320);
    ASSERT_EQ(f.mode, 0);
  }

  const WavData wav = DecodeMp3(r.out.FileName());
  const std::vector<LoudStretch> loud = LoudStretches(wav);
  ASSERT_EQ(loud.size(), 2u);
  EXPECT_NEAR(loud[0].hz, 440, 10);
  EXPECT_NEAR(loud[1].hz, 880, 20);
  EXPECT_NEAR(loud[0].seconds, 1.0, 0.03);
  EXPECT_NEAR(loud[1].seconds, 1.0, 0.03);
  // The recording begins with the stage's block of zeros (and the encoder's delay).
  EXPECT_GE(loud[0].start, 0.2);
  const double gap = loud[1].start - loud[0].start - loud[0].seconds;
  EXPECT_GT(gap, 0.9);
  EXPECT_LT(gap, 1.5);
  const double seconds = double(wav.samples.size()) / wav.channels / wav.rate;
  EXPECT_LT(seconds, 0.2 + 1 + 1.5 + 1 + 0.5) << "the trailing silence was not skipped";
}

TEST(Recording, StopWhileSkippingReturnsPromptlyAndServesTheWorkersGuiCalls) {
  QTemporaryDir dir;
  WriteCaptureSource(Silence(0.5));
  Recorder r;
  std::atomic<int> guiCalls{0};
  r.stage.OnStateChanged = [&](QObject *) {
    ++r.changes;
    // A handler that needs the GUI thread while the GUI thread is stopping the recording.
    RunOnGuiThread([&] { ++guiCalls; });
  };
  r.out.SetFileName(dir.filePath("silence.mp3"));
  for (int run = 0; run < 2; ++run) {
    r.changes = 0;
    r.out.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return r.changes >= 1; }, 20000));
    QElapsedTimer timer;
    timer.start();
    r.out.Stop(false);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(r.out.Running());
    EXPECT_EQ(r.out.ErrorText(), QString());
    EXPECT_TRUE(ReadFileBytes(r.out.FileName()).endsWith(EmptyId3v1Block()));
  }
  EXPECT_GE(guiCalls, 2);
}

TEST(Recording, ACaptureFailureEndsTheRunQuietlyAndTheNextStartRecords) {
  QTemporaryDir dir;
  WriteCaptureSource(SoxTone(dir.path(), 440, 0.5));
  RecordingMessageBoxes boxes;
  Recorder r;
  r.ai.SetInChannels(4);
  r.out.SetFileName(dir.filePath("voice.mp3"));
  r.out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !r.out.Running(); }));
  r.out.Stop(false);
  EXPECT_EQ(r.out.ErrorText(), "Only mono or stereo soures are supported.");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(r.ai.InUse());
  EXPECT_EQ(ReadFileBytes(r.out.FileName()).size(), 0);

  r.ai.SetInChannels(2);
  r.out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return r.changes >= 1; }, 20000));
  r.out.Stop(false);
  EXPECT_EQ(r.out.ErrorText(), QString());
  EXPECT_EQ(LoudStretches(DecodeMp3(r.out.FileName())).size(), 1u);
}

// A microphone that delivers its sound as fast as it is asked and then nothing at all, as a
// capture device does while the next block of sound is still being spoken.
class ScriptedMicrophone : public CaptureDevice {
public:
  ScriptedMicrophone(QByteArray pcm, std::atomic<bool> *waiting)
      : FPcm(std::move(pcm)), FWaiting(waiting) {}
  int Create(const QString &) override { return 0; }
  int CreateBuffer(const TPcmFormat &, uint32_t &) override { return 0; }
  int Start() override { return 0; }
  long Available() override {
    const long frames = long(FPcm.size() - FRead) / 4;
    if (frames == 0)
      *FWaiting = true;
    return std::min(frames, 2000L);
  }
  long Read(void *data, long frames) override {
    const long taken = std::min(frames, Available());
    std::memcpy(data, FPcm.constData() + FRead, size_t(taken) * 4);
    FRead += taken * 4;
    return taken;
  }
  int Stop() override { return 0; }
  int Recover(int) override { return 0; }

private:
  QByteArray FPcm;
  qsizetype FRead = 0;
  std::atomic<bool> *FWaiting;
};

struct StopCase {
  const char *name;
  double toneSeconds, silenceSeconds; // what the microphone has delivered before the Stop
  bool skipping;                      // the stage is skipping silence when Stop comes
};

class RecordingStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(RecordingStop, DoesNotWaitForSoundNotYetCaptured) {
  const StopCase c = GetParam();
  QTemporaryDir dir;
  Recorder r;
  std::atomic<bool> waiting{false};
  const QByteArray pcm = SoxTone(dir.path(), 440, c.toneSeconds) + Silence(c.silenceSeconds);
  r.ai.UseDevices([&] { return std::make_unique<ScriptedMicrophone>(pcm, &waiting); },
                  {"scripted"});
  r.out.SetFileName(dir.filePath("voice.mp3"));
  r.out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return waiting.load(); }, 20000))
      << r.out.ErrorText().toStdString();
  EXPECT_EQ(r.stage.SilenceState() == 2, c.skipping);

  QElapsedTimer timer;
  timer.start();
  r.out.Stop(false);
  // Waiting for the capture would take until the device counts as stalled (2 s) and fail.
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_FALSE(r.out.Running());
  EXPECT_EQ(r.out.ErrorText(), QString());
  const QByteArray file = ReadFileBytes(r.out.FileName());
  EXPECT_TRUE(file.endsWith(EmptyId3v1Block()));
  const std::vector<LoudStretch> loud = LoudStretches(DecodeMp3(r.out.FileName()));
  ASSERT_EQ(loud.size(), 1u);
  EXPECT_NEAR(loud[0].hz, 440, 10);
}

INSTANTIATE_TEST_SUITE_P(Recording, RecordingStop,
                         ::testing::Values(StopCase{"DuringSpeech", 2.0, 0.0, false},
                                           StopCase{"DuringSkippedSilence", 0.6, 2.5, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(Recording, InputLevelFollowsTheCaptureAndSilenceShowsAsSkipping) {
  QTemporaryDir dir;
  // A sine 6 dB below full scale: its RMS is 9 dB below.
  WriteCaptureSource(SoxTone(dir.path(), 440, 1.0) + Silence(2.0));
  Recorder r;
  r.out.SetFileName(dir.filePath("level.mp3"));
  r.out.Start();
  float loudestPeak = TGainProcessor::SilentDb, loudestRms = TGainProcessor::SilentDb;
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        loudestPeak = std::max(loudestPeak, r.stage.PeakDb());
        loudestRms = std::max(loudestRms, r.stage.RmsDb());
        return r.stage.Skipping();
      },
      30000))
      << r.out.ErrorText().toStdString();
  EXPECT_NEAR(loudestPeak, -6, 0.5);
  EXPECT_NEAR(loudestRms, -9, 0.5);
  // While skipping, the capture delivers digital silence.
  EXPECT_EQ(r.stage.PeakDb(), TGainProcessor::SilentDb);
  // Measured as the capture hands out pieces, often enough for a meter.
  const double seconds = double(r.ai.BytesDelivered()) / (44100 * 4);
  EXPECT_GE(r.stage.LevelUpdates() / seconds, 10.0);
  r.out.Stop(false);
}
