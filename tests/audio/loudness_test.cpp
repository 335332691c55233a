// Loudness of clips (EBU R128) and the gain stage with its limiter, played through ALSA.
#include "audio/dx_audio_out.h"
#include "audio/loudness.h"
#include "audio/loudness_gain.h"
#include "audio/mp3_in.h"
#include "audio_test_support.h"
#include "common/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// 16-bit PCM at 44.1 kHz: a 1 kHz sine whose peak is `db` below full scale.
QByteArray Sine(double db, double seconds, int channels) {
  // For example, 0.25 s gives 11025 frames; samples are interleaved, with channel c of frame f at
  // f*channels+c.
  const int rate = 44100, frames = int(seconds * rate);
  // For example, -6 dB gives an amplitude of about 16423.
  const double amplitude = 32767 * std::pow(10.0, db / 20);
  QByteArray pcm(frames * channels * 2, 0);
  auto *s = reinterpret_cast<int16_t *>(pcm.data());
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      s[f * channels + c] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * 1000 * f / rate)));
  return pcm;
}

// Writes the PCM as raw data and encodes it with the lame command-line tool as 192 kbps mono at
// 44.1 kHz. An empty result means writing, encoding or reading back failed.
QByteArray EncodeMp3(const QString &dir, const QString &name, const QByteArray &pcm) {
  const QString raw = dir + "/" + name + ".raw", mp3 = dir + "/" + name + ".mp3";
  QFile file(raw);
  if (!file.open(QIODevice::WriteOnly) || file.write(pcm) != pcm.size())
    return {};
  file.close();
  if (!RunTool("lame", {"--silent", "-r", "-s", "44.1", "--bitwidth", "16", "--signed",
                        "--little-endian", "-m", "m", "-b", "192", raw, mp3}))
    return {};
  QFile encoded(mp3);
  return encoded.open(QIODevice::ReadOnly) ? encoded.readAll() : QByteArray();
}

// RMS level relative to 32768, in dB; an empty vector gives -200 as a floor, and a full-scale sine
// gives about -3.
double RmsDb(const std::vector<int16_t> &samples) {
  double sum = 0;
  for (int16_t s : samples)
    sum += double(s) * s;
  return samples.empty() ? -200
                         : 10 * std::log10(sum / double(samples.size()) / (32768.0 * 32768.0));
}

// Largest absolute 16-bit sample; the int conversion lets -32768 give 32768 without overflow.
int PeakOf(const QByteArray &pcm) {
  const auto *s = reinterpret_cast<const int16_t *>(pcm.constData());
  int peak = 0;
  for (qsizetype i = 0; i < pcm.size() / 2; ++i)
    peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

} // namespace

TEST(Loudness, SineIsMeasuredAtItsKnownLoudnessAndSilenceHasNone) {
  // A full-scale 1 kHz sine is -3.01 LUFS; EBU R128's weighting is near 0 dB at 1 kHz.
  struct Case {
    double db, seconds;
    int channels;
    double lufs;
  };
  // For example, a -6 dB mono sine measures -3.01 - 6, about -9 LUFS.
  const Case cases[] = {
      {-6, 2.0, 1, -9.0},
      {-26, 2.0, 1, -29.0},
      {-6, 2.0, 2, -6.0},    // two channels add 3 dB
      {-12, 0.25, 1, -15.0}, // shorter than a gating block
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.db << " dB " << c.seconds << " s " << c.channels);
    MemoryInput input(Sine(c.db, c.seconds, c.channels), 16, c.channels, 44100);
    EXPECT_NEAR(MeasureLoudness(input), c.lufs, 0.3);
    EXPECT_FALSE(input.InUse());
  }
  // Four seconds of stereo zeros must measure exactly as SilentLufs.
  MemoryInput silence(QByteArray(44100 * 4, 0), 16, 2, 44100);
  EXPECT_EQ(MeasureLoudness(silence), SilentLufs);
  EXPECT_EQ(GainTowards(SilentLufs, -18), 0) << "silence is left as it is";
  MemoryInput eightBit(QByteArray(8000, char(128)), 8, 1, 8000);
  // Only 16-bit input is measured; 8-bit input throws and is still left closed.
  EXPECT_THROW(MeasureLoudness(eightBit), EAuException);
  EXPECT_FALSE(eightBit.InUse());
}

TEST(Loudness, GainStageScalesAndItsLimiterKeepsEverySampleBelowTheCeiling) {
  // The ceiling in sample units, one above the truncated value to allow for rounding in the
  // limiter.
  const int ceiling = int(32767 * std::pow(10.0, TLoudnessGain::CeilingDb / 20)) + 1;
  struct Case {
    double gainDb;
    double toneDb;
  };
  const Case cases[] = {{0, -6}, {-10, -6}, {6, -20}, {20, -6}, {40, -3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.gainDb << " dB on " << c.toneDb);
    const QByteArray tone = Sine(c.toneDb, 0.5, 2);
    MemoryInput input(tone, 16, 2, 44100);
    input.chunk = 1001; // pieces that split frames
    TLoudnessGain gain;
    gain.SetInput(&input);
    gain.SetGainDb(c.gainDb);
    // ReadAll pulls 3000 bytes at a time through the gain stage, which must cope with input pieces
    // of 1001 bytes that end mid-frame.
    const QByteArray out = ReadAll(gain, 3000);
    ASSERT_EQ(out.size(), tone.size());
    if (c.gainDb == 0) {
      EXPECT_EQ(out, tone) << "untouched at 0 dB";
      continue;
    }
    // For example, {20, -6} gives 16423 × 10 = 164230, far above full scale, so the limiter branch
    // applies.
    const double expectedPeak = PeakOf(tone) * std::pow(10.0, c.gainDb / 20);
    if (expectedPeak < ceiling) {
      EXPECT_NEAR(PeakOf(out), expectedPeak, 2);
    } else {
      EXPECT_LE(PeakOf(out), ceiling);
      EXPECT_GT(PeakOf(out), ceiling * 0.9) << "limited, not silenced";
    }
  }
}

TEST(Loudness, ClipsSixAndTwentySixDecibelsDownPlayBackEquallyLoud) {
  // Path of the WAV file into which ALSA playback is captured; ReadWav reads it back after each
  // run.
  const QString wavPath = RequiredEnv("HLASATEL_ALSA_PLAYBACK");
  QTemporaryDir dir;
  std::vector<double> played;
  for (double db : {-6.0, -26.0}) {
    SCOPED_TRACE(db);
    const QByteArray mp3 = EncodeMp3(dir.path(), QString::number(-db), Sine(db, 1.5, 1));
    ASSERT_FALSE(mp3.isEmpty());
    QBuffer stream;
    stream.setData(mp3);
    stream.open(QIODevice::ReadOnly);
    TMP3In clip;
    clip.SetFileName(" ");
    clip.AttachStream(&stream);
    const double lufs = MeasureLoudness(clip);

    // Measuring has read the buffer to its end; rewinding and attaching it again lets the same
    // clip be played.
    stream.seek(0);
    clip.AttachStream(&stream);
    TLoudnessGain gain;
    gain.SetInput(&clip);
    // Gain in dB that moves the measured loudness to -18 LUFS, so the -6 and -26 dB clips get
    // gains about 20 dB apart.
    gain.SetGainDb(GainTowards(lufs, -18));
    TDXAudioOut ao;
    ao.SetInput(&gain);
    ao.RunBlocking();
    const WavData wav = ReadWav(wavPath);
    ASSERT_FALSE(wav.samples.empty());
    // The steady middle of the tone, away from the coder's ramps and the drain's silence.
    const size_t from = size_t(wav.rate) / 4, to = size_t(wav.rate) * 5 / 4;
    ASSERT_GT(wav.samples.size(), to);
    played.push_back(RmsDb({wav.samples.begin() + long(from), wav.samples.begin() + long(to)}));
  }
  EXPECT_NEAR(played[0], played[1], 1.0);
  // -18 LUFS for a mono 1 kHz sine is an RMS of about -18 dBFS.
  EXPECT_NEAR(played[0], -18, 1.0);
}
