/*
 * Tests for the capture input TDXAudioIn and the gain stage TGainProcessor. The AlsaCapture tests
 * store a byte pattern with WriteCaptureSource, open the input in a given format, and check the
 * bytes read, the ring size and the open errors. ScriptedCapture takes the device's place through
 * UseDevices and answers from a Script the test fills in, so overruns, stalls and device errors
 * can be driven under ManualClock. The gain stage tests feed sox tones and silence through a
 * MemoryInput and check the one-block delay, the 8-sample averaging, the shrinking of long
 * silences and the formats it refuses.
 */
#include "audio/dx_audio_in.h"
#include "audio/gain_processor.h"
#include "recording_test_support.h"
#include "tests/common/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <deque>
#include <gtest/gtest.h>

namespace {

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
// 1, so bytes out of place show up.
QByteArray Pattern(qsizetype bytes) {
  QByteArray data(bytes, '\0');
  for (qsizetype i = 0; i < bytes; ++i)
    data[i] = char(i * 7 + i / 251);
  return data;
}

struct CaptureCase {
  const char *name;
  uint32_t bits, channels, rate;
  int64_t samplesToRead;
  int32_t recTime; // set after samplesToRead when not -1
  qsizetype expectedBytes;
};

class AlsaCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(AlsaCapture, DeliversTheDeviceFramesUpToTheLimit) {
  const CaptureCase &c = GetParam();
  const QByteArray source = Pattern(200000);
  WriteCaptureSource(source);
  TDXAudioIn in;
  in.SetInBitsPerSample(c.bits);
  in.SetInChannels(c.channels);
  in.SetInSampleRate(c.rate);
  in.SetLatency(70);
  in.SetSamplesToRead(c.samplesToRead);
  if (c.recTime != -1)
    in.SetRecTime(c.recTime);
  const QByteArray got = ReadAll(in, 5000);
  EXPECT_EQ(got.size(), c.expectedBytes);
  // Comparing with a prefix of the source catches reordered or altered bytes; the length is
  // checked separately.
  EXPECT_TRUE(got == source.left(got.size())) << "captured bytes differ from the source";
  EXPECT_FALSE(in.InUse());
}

// samplesToRead counts frames here: 30000 stereo 16-bit frames are 120000 bytes, 3 s of 8000 Hz
// mono 16-bit is 48000 bytes, and 12345 8-bit mono frames are 12345 bytes.
INSTANTIATE_TEST_SUITE_P(
    Capture, AlsaCapture,
    ::testing::Values(CaptureCase{"StereoFrames", 16, 2, 44100, 30000, -1, 120000},
                      CaptureCase{"NothingToRead", 16, 2, 44100, 0, -1, 0},
                      CaptureCase{"RecTimeInSeconds", 16, 1, 8000, -1, 3, 48000},
                      CaptureCase{"EightBitMono", 8, 1, 8000, 12345, -1, 12345}),
    [](const auto &info) { return std::string(info.param.name); });

// The ring holds at least half a second, so a reading thread held up for a moment loses
// nothing; a longer latency asked for is kept.
TEST(AlsaCapture, RingHoldsAtLeastHalfASecond) {
  // The least ring is half a second of frames at the rate: 44100 / 2 = 22050. A latency of 2000 ms
  // at 8000 Hz keeps its 16000 frames, and a preset of 100 frames is still raised to 4000. The
  // upper bound allows up to a quarter more.
  const struct {
    uint32_t latencyMs, rate, framesInBufferBefore;
    uint32_t leastFrames;
  } cases[] = {
      {70, 44100, 0, 22050}, {0, 8000, 100, 4000}, {500, 16000, 0, 8000}, {2000, 8000, 0, 16000}};
  WriteCaptureSource(Pattern(1000));
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.latencyMs << " ms at " << c.rate);
    TDXAudioIn in;
    in.SetInBitsPerSample(16);
    in.SetInChannels(1);
    in.SetInSampleRate(c.rate);
    in.SetLatency(c.latencyMs);
    if (c.framesInBufferBefore)
      in.SetFramesInBuffer(c.framesInBufferBefore);
    in.Open();
    EXPECT_GE(in.FramesInBuffer(), c.leastFrames);
    EXPECT_LE(in.FramesInBuffer(), c.leastFrames * 5 / 4);
    if (c.latencyMs != 0) {
      EXPECT_LE(in.PollingInterval(), 35u);
    }
    in.Close();
  }
}

TEST(AlsaCapture, OpenFailures) {
  WriteCaptureSource(Pattern(1000));
  TDXAudioIn in;
  in.SetInBitsPerSample(16);
  in.SetInChannels(2);
  in.SetInSampleRate(44100);
  // Device numbers start at 0, so DeviceCount() is one past the last.
  in.SetDeviceNumber(in.DeviceCount());
  try {
    in.Open();
    ADD_FAILURE() << "opened a device past the list";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "Invalid device number");
  }
  in.SetDeviceNumber(0);
  in.Open();
  try {
    in.Open();
    ADD_FAILURE() << "opened twice";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "The component is busy");
  }
  in.Close();
  // Closed and released: it opens again.
  in.Open();
  in.Close();
}

// A device whose answers a test writes down in advance; below the capture source only.
class ScriptedCapture : public CaptureDevice {
public:
  // createError is Create's result, a negative errno such as -EBUSY. reads holds Read's first
  // results, where -EPIPE counts as an overrun.
  struct Script {
    int createError = 0;
    std::deque<long> available; // then `rest` for ever
    long rest = 1000;
    int recovers = 0;
    std::deque<long> reads; // what Read returns first; then it reads what is asked
  };
  explicit ScriptedCapture(Script *script) : FScript(script) {}
  int Create(const QString &) override { return FScript->createError; }
  int CreateBuffer(const TPcmFormat &, uint32_t &) override { return 0; }
  int Start() override { return 0; }
  long Available() override {
    if (FScript->available.empty())
      return FScript->rest;
    const long next = FScript->available.front();
    FScript->available.pop_front();
    return next;
  }
  long Read(void *data, long frames) override {
    if (!FScript->reads.empty()) {
      const long next = FScript->reads.front();
      FScript->reads.pop_front();
      return next;
    }
    // Four bytes per frame, matching the 16-bit stereo format these tests set.
    std::memset(data, 0x11, size_t(frames) * 4);
    return frames;
  }
  int Stop() override { return 0; }
  int Recover(int) override {
    ++FScript->recovers;
    return 0;
  }

private:
  Script *FScript;
};

struct ScriptCase {
  const char *name;
  ScriptedCapture::Script script;
  QString failure; // empty: 8000 bytes are read
  int overruns;
};

class ScriptedCaptureDevice : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptedCaptureDevice, OverrunsAndFailures) {
  ManualClock clock; // the polls' sleeping takes no time
  // A copy rather than a reference, since the device pops the script's queues and counts recovers
  // into it.
  ScriptCase c = GetParam();
  TDXAudioIn in;
  in.SetInBitsPerSample(16);
  in.SetInChannels(2);
  in.SetInSampleRate(44100);
  // 2000 frames of 16-bit stereo are the 8000 bytes of 0x11 a clean case expects.
  in.SetSamplesToRead(2000);
  in.UseDevices([&] { return std::make_unique<ScriptedCapture>(&c.script); }, {"scripted"});
  int overrunEvents = 0;
  in.OnOverrun = [&](QObject *sender) {
    EXPECT_EQ(sender, &in);
    ++overrunEvents;
  };
  QString failure;
  QByteArray got;
  try {
    got = ReadAll(in, 4000);
  } catch (const EAuException &e) {
    failure = e.message();
  }
  // Reset releases the input even after a throw, so InUse can be checked. The overrun count
  // survives it until the next Open.
  in.Reset();
  EXPECT_EQ(failure, c.failure);
  if (c.failure.isEmpty()) {
    EXPECT_EQ(got, QByteArray(8000, 0x11));
  }
  EXPECT_EQ(overrunEvents, c.overruns);
  EXPECT_EQ(int(in.Overruns()), c.overruns);
  EXPECT_EQ(c.script.recovers, c.overruns);
  EXPECT_FALSE(in.InUse());
  if (c.failure.isEmpty()) { // the count is the last recording's
    in.Open();
    EXPECT_EQ(in.Overruns(), 0u);
    in.Reset();
  }
}

// OverrunRecovered has one -EPIPE among the Available answers, giving one recovery and one
// overrun. OverrunOnRead has two -EPIPE reads, giving two. In Stalled, Available always answers 0.
// DeviceError gets -EIO from Available, and CreateRefused gets -EBUSY from Create. The texts are
// those of the errno values.
INSTANTIATE_TEST_SUITE_P(
    Capture, ScriptedCaptureDevice,
    ::testing::Values(
        ScriptCase{"OverrunRecovered", {0, {300, -EPIPE, 0, 500}, 1000, 0, {}}, {}, 1},
        ScriptCase{"OverrunOnRead", {0, {}, 1000, 0, {-EPIPE, -EPIPE}}, {}, 2},
        ScriptCase{
            "Stalled", {0, {}, 0, 0, {}}, "Input failed: the capture device delivers no data", 0},
        ScriptCase{
            "DeviceError", {0, {100, -EIO}, 1000, 0, {}}, "Capture failed: Input/output error", 0},
        ScriptCase{"CreateRefused",
                   {-EBUSY, {}, 1000, 0, {}},
                   "Failed to open the capture device: Device or resource busy",
                   0}),
    [](const auto &info) { return std::string(info.param.name); });

// The stage's output for an input, read in the writer's portions.
QByteArray ThroughStage(TGainProcessor &stage, const QByteArray &pcm, uint32_t channels = 2,
                        uint32_t rate = 44100) {
  MemoryInput input(pcm, 16, channels, rate);
  stage.SetInput(&input);
  const QByteArray out = ReadAll(stage, 4608);
  // The stage closes every input open it made, so opens and closes balance.
  EXPECT_EQ(input.opens, input.closes);
  return out;
}

std::vector<int16_t> Samples(const QByteArray &bytes) {
  std::vector<int16_t> s(size_t(bytes.size()) / 2);
  std::memcpy(s.data(), bytes.constData(), s.size() * 2);
  return s;
}

WavData AsWav(const QByteArray &bytes, int channels = 2) {
  WavData wav;
  wav.rate = 44100;
  wav.channels = channels;
  wav.bits = 16;
  wav.samples = Samples(bytes);
  return wav;
}

// 8820 frames of 16-bit stereo, 35280 bytes, which is 0.2 s at 44100 Hz; the stage's output lags
// its input by this block.
constexpr qsizetype BlockBytes = 8820 * 4;

TEST(GainStage, WithoutSkippingDeliversAZeroBlockThenTheSmoothedInput) {
  QTemporaryDir dir;
  const QByteArray pcm =
      SoxTone(dir.path(), 440, 0.4) + Silence(1.6) + SoxTone(dir.path(), 440, 0.4);
  TGainProcessor stage;
  int changes = 0;
  stage.OnStateChanged = [&](QObject *) { ++changes; };
  const QByteArray out = ThroughStage(stage, pcm);
  // Without skipping nothing is dropped: the output is the input plus one leading zero block.
  ASSERT_EQ(out.size(), pcm.size() + BlockBytes);
  EXPECT_EQ(out.left(BlockBytes), QByteArray(BlockBytes, '\0'));
  EXPECT_EQ(changes, 0) << "skipping began";

  // Each sample becomes the mean of its channel's last 8.
  const std::vector<int16_t> in = Samples(pcm), got = Samples(out.mid(BlockBytes));
  int worst = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    int sum = 0;
    // The same channel's earlier samples lie 2 apart in interleaved stereo, and samples before the
    // start count as 0, so i = 3 sums only in[3] and in[1]. The exact match means the stage
    // truncates its division toward zero too.
    for (size_t k = 0; k < 8; ++k)
      sum += i >= 2 * k ? in[i - 2 * k] : 0;
    worst = std::max(worst, std::abs(sum / 8 - got[i]));
  }
  EXPECT_EQ(worst, 0);
  // No offset is left behind: the silence after a tone is silence again.
  const size_t toneEnd = SoxTone(dir.path(), 440, 0.4).size() / 2;
  // 16 interleaved samples are the 8 frames one window spans, after which the window holds only
  // silence; 44100 samples are half a second of stereo.
  for (size_t i = toneEnd + 16; i < toneEnd + 16 + 44100; ++i)
    ASSERT_EQ(got[i], 0) << "sample " << i;
}

struct SilenceCase {
  const char *name;
  double silence; // seconds between two 1 s tones
  bool shortened; // otherwise it passes whole
  int stateChanges;
};

class GainStageSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(GainStageSilence, LongSilenceShrinksShortSilencePasses) {
  const SilenceCase &c = GetParam();
  QTemporaryDir dir;
  const QByteArray pcm =
      SoxTone(dir.path(), 440, 1.0) + Silence(c.silence) + SoxTone(dir.path(), 880, 1.0);
  TGainProcessor stage;
  stage.SetSkipSilenceEnabled(true);
  std::vector<uint8_t> states;
  stage.OnStateChanged = [&](QObject *) { states.push_back(stage.SilenceState()); };
  const QByteArray out = ThroughStage(stage, pcm);

  const std::vector<LoudStretch> loud = LoudStretches(AsWav(out));
  ASSERT_EQ(loud.size(), 2u);
  EXPECT_NEAR(loud[0].hz, 440, 10);
  EXPECT_NEAR(loud[1].hz, 880, 20);
  EXPECT_NEAR(loud[0].seconds, 1.0, 0.03);
  EXPECT_NEAR(loud[1].seconds, 1.0, 0.03);
  // Gap from the end of the first loud stretch to the start of the second.
  const double gap = loud[1].start - loud[0].start - loud[0].seconds;
  if (c.shortened) {
    // The interval, the block looked ahead, and one frame per skipped block.
    EXPECT_GT(gap, 0.9);
    EXPECT_LT(gap, 1.5);
    EXPECT_EQ(states, (std::vector<uint8_t>{2, 0}));
  } else {
    // A silence that passes whole leaves the output one block longer than the input, like the
    // unskipped stage.
    EXPECT_EQ(out.size(), pcm.size() + BlockBytes);
    EXPECT_NEAR(gap, c.silence, 0.02);
  }
  EXPECT_EQ(int(states.size()), c.stateChanges);
}

INSTANTIATE_TEST_SUITE_P(Stage, GainStageSilence,
                         ::testing::Values(SilenceCase{"ShortPasses", 0.6, false, 0},
                                           SilenceCase{"LongShrinks", 3.0, true, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

struct OpenFailureCase {
  const char *name;
  uint32_t channels, rate;
  QString message;
};

class GainStageOpen : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(GainStageOpen, RefusesAndClosesItsInput) {
  const OpenFailureCase &c = GetParam();
  MemoryInput input(QByteArray(4096, '\0'), 16, c.channels, c.rate);
  TGainProcessor stage;
  stage.SetInput(&input);
  try {
    stage.Open();
    ADD_FAILURE() << "opened";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), c.message);
  }
  // A refused Open must still close the input it opened.
  EXPECT_EQ(input.opens, input.closes);
  EXPECT_FALSE(stage.InUse());
}

// RateUnknownToTheAnalysis has both 4 channels and 7000 Hz and gets the channel message, so the
// channel check comes first.
INSTANTIATE_TEST_SUITE_P(
    Stage, GainStageOpen,
    ::testing::Values(OpenFailureCase{"FourChannels", 4, 44100,
                                      "Only mono or stereo soures are supported."},
                      OpenFailureCase{"RateUnknownToTheAnalysis", 4, 7000,
                                      "Only mono or stereo soures are supported."},
                      OpenFailureCase{"RateRefused", 2, 7000,
                                      "Failed to set up gain analysis. Possible cause: sample "
                                      "rate 7000 is not supported."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
