/*
 * Builds and inspects audio data for the recording tests. PCM comes from sox tones or zero-filled
 * silence and can be written to the capture file named by an environment variable. MP3 output is
 * decoded with mpg123, and its frame headers are walked from the file's start. Loud stretches are
 * found in 10 ms RMS windows, and each stretch's frequency is estimated from zero crossings of the
 * first channel.
 */
#include "recording_test_support.h"

#include "tests/common/test_support.h"
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

QByteArray SoxTone(const QString &dir, int hz, double seconds, int channels, int rate) {
  // The raw file is named by folder and frequency only, so a second tone of the same hz in the
  // same folder overwrites the first. The function returns an empty array if sox fails.
  const QString raw = QStringLiteral("%1/tone%2.raw").arg(dir).arg(hz);
  if (!RunTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                       "16", "-e", "signed-integer", "-t", "raw", raw, "synth",
                       QString::number(seconds), "sine", QString::number(hz), "gain", "-6"}))
    return {};
  QFile file(raw);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Silence(double seconds, int channels, int rate) {
  // At 2 bytes per sample, 0.5 s of stereo at 44100 Hz is 22050 × 2 × 2 = 88200 bytes.
  return QByteArray(qsizetype(std::lround(seconds * rate)) * channels * 2, '\0');
}

void WriteCaptureSource(const QByteArray &pcm) {
  // The ASSERTs end only this helper, which is why it returns void.
  QFile file(RequiredEnv("HLASATEL_ALSA_CAPTURE"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(pcm), pcm.size());
}

QByteArray ReadFileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray EmptyId3v1Block() { return QByteArray("TAG") + QByteArray(125, '\0'); }

WavData DecodeMp3(const QString &mp3) {
  // The decoded WAV is written beside the MP3; an empty WavData means mpg123 failed.
  const QString wav = mp3 + QStringLiteral(".wav");
  if (!RunTool("mpg123", {"-q", "-w", wav, mp3}))
    return {};
  return ReadWav(wav);
}

std::vector<MpegFrame> WalkFrames(const QByteArray &file, int trailer, int *walked) {
  static const int kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int rates1[] = {44100, 48000, 32000};
  std::vector<MpegFrame> frames;
  qsizetype at = 0;
  // An ID3v2 tag in front: its size is 4 bytes of 7 bits each after the 10-byte header.
  if (file.startsWith("ID3") && file.size() >= 10) {
    const auto *h = reinterpret_cast<const uint8_t *>(file.constData());
    // The four size bytes carry 7 bits each, and the tag occupies 10 + size bytes.
    at = 10 + (qsizetype(h[6]) << 21 | qsizetype(h[7]) << 14 | qsizetype(h[8]) << 7 | h[9]);
  }
  const qsizetype end = file.size() - trailer;
  while (at + 4 <= end) {
    const auto *h = reinterpret_cast<const uint8_t *>(file.constData() + at);
    // Every frame header begins with 11 set bits; anything else ends the walk.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
      break;
    MpegFrame f;
    f.version = (h[1] >> 3 & 3) == 3 ? 1 : 2;
    f.layer = 4 - (h[1] >> 1 & 3);
    const int bitrateIndex = h[2] >> 4, rateIndex = h[2] >> 2 & 3;
    // Only MPEG-1 layer III with a usable bitrate and rate index is accepted, since only those are
    // looked up in the tables.
    if (f.version != 1 || f.layer != 3 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
      break;
    f.kbps = kbps1[bitrateIndex];
    f.rate = rates1[rateIndex];
    f.mode = h[3] >> 6;
    // At 320 kbps and 44100 Hz, 144000 × 320 / 44100 is 1044 in integer division, plus 1 when the
    // padding bit is set.
    f.size = 144000 * f.kbps / f.rate + (h[2] >> 1 & 1);
    frames.push_back(f);
    at += f.size;
  }
  if (walked)
    *walked = int(at);
  return frames;
}

std::vector<LoudStretch> LoudStretches(const WavData &wav, double floor) {
  std::vector<LoudStretch> stretches;
  if (wav.rate == 0 || wav.channels == 0)
    return stretches;
  // Each window is 10 ms: 441 frames at 44100 Hz.
  const size_t window = size_t(wav.rate / 100), frames = wav.samples.size() / wav.channels;
  int crossings = 0, sign = 0;
  size_t loudFrames = 0;
  auto close = [&] {
    if (!stretches.empty() && loudFrames)
      stretches.back().hz = crossings / 2.0 / (double(loudFrames) / wav.rate);
  };
  double lastLoudEnd = -1;
  for (size_t w = 0; w + window <= frames; w += window) {
    double sum = 0;
    for (size_t i = w; i < w + window; ++i)
      sum += double(wav.samples[i * wav.channels]) * wav.samples[i * wav.channels];
    if (std::sqrt(sum / double(window)) < floor)
      continue;
    const double t = double(w) / wav.rate;
    // A loud window more than 50 ms after the previous loud window's end starts a new stretch; the
    // previous one gets its frequency first.
    if (stretches.empty() || t - lastLoudEnd > 0.05) {
      close();
      stretches.push_back({t, 0, 0});
      crossings = 0;
      loudFrames = 0;
    }
    // Counted with a margin, so coding noise around zero adds none.
    for (size_t i = w; i < w + window; ++i) {
      const int s = wav.samples[i * wav.channels];
      // A crossing counts only once the signal passes ±300, so noise around zero never flips the
      // sign.
      if ((s > 300 && sign < 0) || (s < -300 && sign > 0))
        ++crossings;
      if (s > 300)
        sign = 1;
      else if (s < -300)
        sign = -1;
    }
    loudFrames += window;
    lastLoudEnd = t + double(window) / wav.rate;
    stretches.back().seconds = lastLoudEnd - stretches.back().start;
  }
  close();
  return stretches;
}
