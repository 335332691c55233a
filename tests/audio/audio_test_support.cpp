/*
 * Helpers shared by the audio tests. MakeSweepClip runs sox and then lame through RunTool and
 * loads the raw PCM and the MP3 back, while ReadWav and BestCorrelation let a test line up played
 * output against that PCM. ReadAll drains any TAuInput through Open, Read and Close. MemoryInput
 * serves bytes from memory through the DoOpen, DoRead and DoClose hooks, and counts opens and
 * closes so tests can check that they balance. A listener registered during static initialisation
 * aborts the process when one test runs past 90 s.
 */
#include "audio_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

bool RunTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  // On timeout the process is killed and given up to 5 s more to end; the failure is non-fatal, so
  // the caller gets false and decides whether to go on.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

// When either tool fails, the clip comes back with rate and channels set but with empty pcm and
// mp3.
TestClip MakeSweepClip(const QString &dir, const QString &name, int rate, int channels,
                       double seconds) {
  TestClip clip;
  clip.rate = rate;
  clip.channels = channels;
  const QString raw = dir + "/" + name + ".raw";
  const QString mp3 = dir + "/" + name + ".mp3";
  // A sweep does not repeat, so the correlation finds one alignment only.
  if (!RunTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                       "16", "-e", "signed-integer", "-t", "raw", raw, "synth",
                       QString::number(seconds), "sine", "200:3000", "gain", "-3"}))
    return clip;
  // Mono or stereo for lame is chosen from the channel count so the encoding matches the raw
  // samples.
  const QStringList mode = channels == 1 ? QStringList{"-m", "m"} : QStringList{"-m", "s"};
  // lame reads the same headerless 16-bit signed samples and takes the rate in kHz, so 22050
  // becomes 22.05.
  if (!RunTool("lame", QStringList{"--silent", "-r", "-s", QString::number(rate / 1000.0),
                                   "--bitwidth", "16", "--signed", "--little-endian", "-b", "128"} +
                           mode + QStringList{raw, mp3}))
    return clip;
  QFile pcm(raw), encoded(mp3);
  if (pcm.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = pcm.readAll();
    clip.pcm.resize(size_t(bytes.size()) / 2);
    std::memcpy(clip.pcm.data(), bytes.constData(), clip.pcm.size() * 2);
  }
  if (encoded.open(QIODevice::ReadOnly))
    clip.mp3 = encoded.readAll();
  return clip;
}

WavData ReadWav(const QString &path) {
  WavData wav;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return wav;
  const QByteArray bytes = file.readAll();
  auto u32 = [&](qsizetype at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
  };
  auto u16 = [&](qsizetype at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.constData() + at, 2);
    return v;
  };
  if (bytes.size() < 12 || !bytes.startsWith("RIFF"))
    return wav;
  qsizetype at = 12;
  while (at + 8 <= bytes.size()) {
    const QByteArray id = bytes.mid(at, 4);
    const uint32_t size = u32(at + 4);
    // Offsets count from the chunk id and the chunk's data starts 8 bytes in, so channels sit at
    // +10, the sample rate at +12 and bits per sample at +22.
    if (id == "fmt ") {
      wav.channels = u16(at + 10);
      wav.rate = int(u32(at + 12));
      wav.bits = u16(at + 22);
    } else if (id == "data") {
      const qsizetype start = at + 8;
      // The declared data size is not used: samples run to the end of the file, so a size field of
      // 0 or a stale one still yields every sample.
      wav.samples.resize(size_t(bytes.size() - start) / 2);
      std::memcpy(wav.samples.data(), bytes.constData() + start, wav.samples.size() * 2);
      break;
    }
    // Chunks are padded to an even length, so a 3-byte chunk advances 8 + 3 + 1 = 12 bytes.
    at += 8 + size + (size & 1);
  }
  return wav;
}

// For each shift, expected[i] is paired with actual[i + shift], and positions outside actual count
// as 0; r is the cosine of the two vectors. For expected {1, 2} and actual {0, 1, 2}, shift 1
// gives 5 / sqrt(5 * 5) = 1. best starts at -1, so when every r is 0 the first shift, -maxShift,
// is reported.
double BestCorrelation(const std::vector<int16_t> &expected, const std::vector<int16_t> &actual,
                       int maxShift, int *offset) {
  double best = -1;
  for (int shift = -maxShift; shift <= maxShift; ++shift) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const long j = long(i) + shift;
      const double x = expected[i];
      const double y = j >= 0 && size_t(j) < actual.size() ? actual[size_t(j)] : 0.0;
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    const double r = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (r > best) {
      best = r;
      if (offset)
        *offset = shift;
    }
  }
  return best;
}

// Each Read takes the wanted size in bytes and leaves the size delivered; a zero ends the loop. If
// Open or Read throws, Close is skipped.
QByteArray ReadAll(TAuInput &input, uint32_t request, bool close) {
  input.Open();
  QByteArray all;
  for (;;) {
    uint8_t *buffer = nullptr;
    uint32_t bytes = request;
    input.Read(buffer, bytes);
    if (bytes == 0) {
      EXPECT_EQ(buffer, nullptr);
      break;
    }
    all.append(reinterpret_cast<const char *>(buffer), bytes);
  }
  if (close)
    input.Close();
  return all;
}

MemoryInput::MemoryInput(QByteArray data, uint32_t bits, uint32_t channels, uint32_t rate,
                         bool endless)
    : FData(std::move(data)), FBits(bits), FChannelsCount(channels), FRate(rate),
      FEndless(endless) {}

void MemoryInput::DoOpen() {
  if (FInUse)
    throw EAuException(QStringLiteral("The component is Busy"));
  ++opens;
  FInUse = true;
  FPos = 0;
  FBytesDelivered = 0;
  // Bytes per frame: 2 channels of 16 bits give 4. TotalBytes -1 marks the endless source.
  FFrameBytes = uint16_t(FChannelsCount * FBits / 8);
  FTotalBytes = FEndless ? -1 : FData.size();
}

// Only an actual close is counted, so a second Close does not upset an opens == closes check.
void MemoryInput::DoClose() {
  if (FInUse)
    ++closes;
  FInUse = false;
}

void MemoryInput::DoRead(uint8_t *&buffer, uint32_t &bytes) {
  if (FEndless && FPos >= FData.size())
    FPos = 0;
  // Each read hands out the least of the request, chunk and what is left. With 10000 bytes and
  // chunk 4096, a request for 5000 at position 8192 gives 1808. The next read gives 0, unless the
  // source is endless, in which case it wraps to position 0 first.
  bytes = uint32_t(std::min<qsizetype>({qsizetype(bytes), qsizetype(chunk), FData.size() - FPos}));
  buffer = reinterpret_cast<uint8_t *>(FData.data()) + FPos;
  FPos += bytes;
}

namespace {

// Fails the run loudly instead of letting one stuck test hold the suite until ctest's timeout.
class Watchdog : public ::testing::EmptyTestEventListener {
public:
  Watchdog() {
    // The detached thread checks once a second for the life of the process; FStarted 0 means no
    // test is running.
    std::thread([this] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto started = FStarted.load();
        if (started != 0 && Now() - started > 90) {
          fprintf(stderr, "watchdog: %s has run for 90 s; aborting\n", FName);
          // std::abort ends the whole process, stuck test included.
          std::abort();
        }
      }
    }).detach();
  }
  void OnTestStart(const ::testing::TestInfo &info) override {
    std::snprintf(FName, sizeof FName, "%s.%s", info.test_suite_name(), info.name());
    FStarted = Now();
  }
  void OnTestEnd(const ::testing::TestInfo &) override { FStarted = 0; }

private:
  static long Now() {
    return long(std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
  }
  std::atomic<long> FStarted{0};
  char FName[256] = {};
};

// Runs once at static initialisation; gtest takes ownership of the appended listener.
const bool watchdogInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return true;
}();

} // namespace
