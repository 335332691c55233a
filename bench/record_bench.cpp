// How long StopRecording takes: the recording pipeline as the data module sets it up (capture,
// level and silence stage, MP3 writer), fed by a microphone that delivers its frames in real
// time, stopped while a tone is spoken and while silence is being skipped. The microphone is
// a stand-in below the capture device interface, since this machine has no sound card.
// Prints one JSON object: the stop latencies in milliseconds of every run, by case.
//   bench_record [RUNS]
#include "audio/dx_audio_in.h"
#include "audio/gain_processor.h"
#include "audio/mp3_out.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Delivers a 440 Hz tone or silence, never faster than the sample rate.
class RealTimeMicrophone : public CaptureDevice {
public:
  explicit RealTimeMicrophone(bool speaking) : speaking_(speaking) {}
  int Create(const QString &) override { return 0; }
  int CreateBuffer(const TPcmFormat &format, uint32_t &frames) override {
    rate_ = format.Rate;
    ring_ = frames;
    return 0;
  }
  int Start() override {
    start_ = Clock::now();
    return 0;
  }
  long Available() override {
    const auto captured =
        int64_t(std::chrono::duration<double>(Clock::now() - start_).count() * rate_);
    read_ = std::max(read_, captured - ring_); // what the ring could not hold is lost
    return long(captured - read_);
  }
  long Read(void *data, long frames) override {
    frames = std::min(frames, Available());
    auto *out = static_cast<int16_t *>(data);
    for (long i = 0; i < frames; ++i) {
      const double t = double(read_ + i) / rate_;
      const auto v = speaking_ ? int16_t(12000 * std::sin(2 * M_PI * 440 * t)) : int16_t(0);
      out[2 * i] = out[2 * i + 1] = v;
    }
    read_ += frames;
    return frames;
  }
  int Stop() override { return 0; }
  int Recover(int) override { return 0; }

private:
  bool speaking_;
  uint32_t rate_ = 44100;
  int64_t ring_ = 0;
  int64_t read_ = 0;
  Clock::time_point start_;
};

// One recording stopped at a random moment of its case; the milliseconds Stop took.
double StopOnce(bool speaking, const QString &file, std::mt19937 &random) {
  TDXAudioIn ai;
  ai.SetLatency(70);
  ai.SetInBitsPerSample(16);
  ai.SetInChannels(2);
  ai.SetInSampleRate(44100);
  ai.SetFramesInBuffer(12000);
  ai.SetPollingInterval(20);
  ai.UseDevices([speaking] { return std::make_unique<RealTimeMicrophone>(speaking); },
                {"microphone"});
  TGainProcessor stage;
  stage.SetInput(&ai);
  stage.SetSkipSilenceEnabled(true);
  TMP3Out out;
  out.SetInput(&stage);
  out.SetBitRate(mbr320);
  out.SetFileName(file);
  out.Start();
  const auto started = Clock::now();
  // Speech: well inside the tone; silence: once skipping has begun (after a second of it).
  while (
      Clock::now() - started < std::chrono::milliseconds(1000) ||
      (!speaking && stage.SilenceState() != 2 && Clock::now() - started < std::chrono::seconds(5)))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Anywhere within the stage's 200 ms block.
  std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
  const auto stopping = Clock::now();
  out.Stop(false);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
  if (!out.ErrorText().isEmpty())
    std::fprintf(stderr, "recording failed: %s\n", qPrintable(out.ErrorText()));
  return ms;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  QTemporaryDir dir;
  std::mt19937 random(15);
  std::printf("{");
  for (const bool speaking : {true, false}) {
    std::printf("%s\"%s\": [", speaking ? "" : ", ", speaking ? "speech" : "skipped_silence");
    for (int i = 0; i < runs; ++i)
      std::printf("%s%.2f", i ? ", " : "", StopOnce(speaking, dir.filePath("stop.mp3"), random));
    std::printf("]");
  }
  std::printf("}\n");
  return 0;
}
