#pragma once

#include "audio/au_input.h"
#include "common/test_support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Runs a program to its end (at most 60 s); the test fails when it does not exit with 0.
bool RunTool(const QString &program, const QStringList &arguments);

// A clip made for a test: the 16-bit PCM it was made from and its MP3 encoding.
struct TestClip {
  std::vector<int16_t> pcm; // interleaved
  int rate = 0;
  int channels = 0;
  QByteArray mp3;
};

// A tone sweep of `seconds` made with sox and encoded with lame into `dir`.
TestClip MakeSweepClip(const QString &dir, const QString &name, int rate, int channels,
                       double seconds);

// The samples of a 16-bit WAV file (whatever its header says about the length).
struct WavData {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};
WavData ReadWav(const QString &path);

// The best normalised correlation of `actual` against `expected` over offsets of `actual` of
// up to `maxShift` samples either way, and the offset where it was found.
double BestCorrelation(const std::vector<int16_t> &expected, const std::vector<int16_t> &actual,
                       int maxShift, int *offset = nullptr);

// Opens the input and reads it to its end in requests of `request` bytes; closes it unless told
// not to. The end must come with a null buffer.
QByteArray ReadAll(TAuInput &input, uint32_t request = 3000, bool close = true);

// A streamed source over bytes in memory, in a given format; `endless` repeats the bytes and
// never ends (TotalBytes -1).
class MemoryInput : public TAuStreamedInput {
public:
  MemoryInput(QByteArray data, uint32_t bits, uint32_t channels, uint32_t rate,
              bool endless = false);

  uint32_t InBitsPerSample() override { return FBits; }
  uint32_t InChannels() override { return FChannelsCount; }
  uint32_t InSampleRate() override { return FRate; }
  bool SeekToFrame(int64_t &) override { return false; }

  int opens = 0;
  int closes = 0;
  // Most bytes one read hands out.
  uint32_t chunk = 4096;

protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override;

private:
  QByteArray FData;
  uint32_t FBits, FChannelsCount, FRate;
  bool FEndless;
  qsizetype FPos = 0;
};
