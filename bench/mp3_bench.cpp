// Decoding a long clip through MP3In, against the mpg123 program decoding the same file to
// nothing; "vs_mpg123" above 1 means MP3In is faster. Encoding the clip's PCM through TMP3Out
// with the recording's settings, against the lame program with the same settings; "vs_lame"
// above 1 means TMP3Out is faster.
#include "audio/mp3_in.h"
#include "audio/mp3_out.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ClipSeconds = 120;

QString WavPath();

// A two-minute stereo clip made once per run with sox and lame.
const QString &ClipPath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString wav = dir.path() + "/long.wav", mp3 = dir.path() + "/long.mp3";
    auto run = [](const QString &program, const QStringList &args) {
      QProcess p;
      p.start(program, args);
      if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
      }
    };
    run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                QString::number(ClipSeconds), "sine", "200:3000", "pinknoise", "gain", "-6"});
    run("lame", {"--silent", "-b", "192", wav, mp3});
    return mp3;
  }();
  return path;
}

// The PCM the clip was made from.
QString WavPath() { return QFileInfo(ClipPath()).path() + "/long.wav"; }

// Wall time of one run of a program, in seconds.
double RunSeconds(const QString &program, const QStringList &arguments) {
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(300000);
  return double(timer.nsecsElapsed()) / 1e9;
}

// The best of three runs: the reference that our code is compared with.
double BestOfThree(const QString &program, const QStringList &arguments) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i)
    best = std::min(best, RunSeconds(program, arguments));
  return best;
}

// Runs the program once per iteration; its speed against the clip's play time.
void TimeProgram(benchmark::State &state, const QString &program, const QStringList &arguments) {
  double seconds = 0;
  for (auto _ : state)
    seconds += RunSeconds(program, arguments);
  state.counters["audio_x_realtime"] = ClipSeconds / (seconds / double(state.iterations()));
}

// The mpg123 program decoding the clip without output.
QStringList Mpg123Arguments() { return {"-q", "-t", ClipPath()}; }

double Mpg123Seconds() {
  static const double seconds = BestOfThree("mpg123", Mpg123Arguments());
  return seconds;
}

void BM_Mpg123Program(benchmark::State &state) { TimeProgram(state, "mpg123", Mpg123Arguments()); }
BENCHMARK(BM_Mpg123Program)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MP3InDecode(benchmark::State &state) {
  QFile file(ClipPath());
  file.open(QIODevice::ReadOnly);
  QBuffer clip;
  clip.setData(file.readAll());
  clip.open(QIODevice::ReadOnly);
  TMP3In in;
  int64_t bytes = 0;
  QElapsedTimer timer;
  timer.start();
  for (auto _ : state) {
    in.AttachStream(&clip);
    in.Open();
    ForEachPiece(in, 16384, [&](const uint8_t *, uint32_t n) { bytes += n; });
    in.Close();
  }
  const double perClip = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
  state.SetBytesProcessed(bytes);
  state.counters["audio_x_realtime"] = ClipSeconds / perClip;
  // The reference's time over ours: above 1, MP3In decodes faster than the mpg123 program.
  state.counters["vs_mpg123"] = Mpg123Seconds() / perClip;
}
BENCHMARK(BM_MP3InDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The PCM of a WAV file held in memory, read in portions as a capture would hand them out.
class WavInput : public TAuStreamedInput {
public:
  explicit WavInput(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray wav = file.readAll();
    const qsizetype data = wav.indexOf("data");
    FPcm = data < 0 ? QByteArray() : wav.mid(data + 8);
  }
  uint32_t InBitsPerSample() override { return 16; }
  uint32_t InChannels() override { return 2; }
  uint32_t InSampleRate() override { return 44100; }
  bool SeekToFrame(int64_t &) override { return false; }

protected:
  void DoOpen() override {
    FPos = 0;
    FBytesDelivered = 0;
    FTotalBytes = FPcm.size();
    FInUse = true;
  }
  void DoClose() override { FInUse = false; }
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override {
    bytes = uint32_t(std::min<qsizetype>(bytes, std::min<qsizetype>(FPcm.size() - FPos, 16384)));
    buffer = reinterpret_cast<uint8_t *>(FPcm.data()) + FPos;
    FPos += bytes;
  }

private:
  QByteArray FPcm;
  qsizetype FPos = 0;
};

// The lame program's arguments for the recording's settings: 320 kbit/s constant, stereo (not
// joint), no bit reservoir, no Info tag.
QStringList LameArguments(const QString &out) {
  return {"--silent", "-b", "320", "--cbr", "-m", "s", "--nores", "-t", WavPath(), out};
}

double LameSeconds() {
  static const double seconds =
      BestOfThree("lame", LameArguments(QFileInfo(ClipPath()).path() + "/lame.mp3"));
  return seconds;
}

void BM_LameProgram(benchmark::State &state) {
  TimeProgram(state, "lame", LameArguments(QFileInfo(ClipPath()).path() + "/lame.mp3"));
}
BENCHMARK(BM_LameProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MP3OutEncode(benchmark::State &state) {
  WavInput input(WavPath());
  TMP3Out out;
  out.SetInput(&input);
  out.SetBitRate(mbr320);
  out.SetFileName(QFileInfo(ClipPath()).path() + "/ours.mp3");
  QElapsedTimer timer;
  timer.start();
  for (auto _ : state)
    out.RunBlocking();
  const double perClip = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
  state.counters["audio_x_realtime"] = ClipSeconds / perClip;
  // The reference's time over ours: above 1, TMP3Out encodes faster than the lame program.
  state.counters["vs_lame"] = LameSeconds() / perClip;
}
BENCHMARK(BM_MP3OutEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  ClipPath();
  Mpg123Seconds();
  LameSeconds();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
