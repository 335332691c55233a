#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// An ALSA default PCM that plays into a FIFO, and a thread that drains it; capturing from it
// reads a raw file (silence after its end). The file plugin
// truncates its file at every open of the device (once per clip), so only a FIFO keeps a
// whole announcement. Construct before the first ALSA use of the process (or pass
// alsaConfigPath() to a child process).
class SoundCapture {
public:
  SoundCapture();
  ~SoundCapture();

  // Value for ALSA_CONFIG_PATH; the constructor also sets it for this process.
  QString alsaConfigPath() const;
  // Everything received so far: a series of WAV streams, one per opening of the device.
  QByteArray received();
  // Forgets what was received so far.
  void clear();
  // What the device's capture delivers from its next opening on: raw PCM in the format the
  // capture asks for.
  void setCaptureSource(const QByteArray &pcm);

private:
  void drain();

  QTemporaryDir dir_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  QByteArray data_;
  std::thread thread_;
};

// One opening of the device: its format and samples (16-bit little-endian, interleaved).
struct WavStream {
  int channels = 0;
  int sampleRate = 0;
  std::vector<int16_t> samples;
};
std::vector<WavStream> SplitWavStreams(const QByteArray &data);

// The tones heard in order: runs of sound separated by silence, each named by the candidate
// frequency with the most energy. Silence inside one stream or between streams splits runs.
std::vector<int> DetectTones(const std::vector<WavStream> &streams,
                             const std::vector<int> &candidates);

// 16-bit PCM at 44.1 kHz: 20 ms silence, a sine of the frequency (peak `amplitude`) for the
// length, 20 ms silence.
QByteArray TonePcm(int frequency, int milliseconds, int channels, int amplitude = 12000);
// An MP3 clip (LAME, 44.1 kHz mono) of 20 ms silence, a sine of the frequency for the length,
// and 20 ms silence.
QByteArray ToneMp3(int frequency, int milliseconds = 150, int amplitude = 12000);
