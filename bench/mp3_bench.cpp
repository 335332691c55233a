// Decoding a long clip through MP3In, against the mpg123 program decoding the same file to
// nothing; "vs_mpg123" above 1 means MP3In is faster.
#include "audio/mp3_in.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ClipSeconds = 120;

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

// Wall time of the mpg123 program decoding the clip without output, best of three.
double Mpg123Seconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      QElapsedTimer timer;
      timer.start();
      QProcess p;
      p.start("mpg123", {"-q", "-t", ClipPath()});
      p.waitForFinished(300000);
      best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
  }();
  return seconds;
}

void BM_Mpg123Program(benchmark::State &state) {
  QElapsedTimer timer;
  timer.start();
  for (auto _ : state) {
    QProcess p;
    p.start("mpg123", {"-q", "-t", ClipPath()});
    p.waitForFinished(300000);
  }
  const double perClip = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
  state.counters["audio_x_realtime"] = ClipSeconds / perClip;
}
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
    for (;;) {
      uint8_t *buffer = nullptr;
      uint32_t n = 16384;
      in.Read(buffer, n);
      if (n == 0)
        break;
      bytes += n;
    }
    in.Close();
  }
  const double perClip = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
  state.SetBytesProcessed(bytes);
  state.counters["audio_x_realtime"] = ClipSeconds / perClip;
  // The reference's time over ours: above 1, MP3In decodes faster than the mpg123 program.
  state.counters["vs_mpg123"] = Mpg123Seconds() / perClip;
}
BENCHMARK(BM_MP3InDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  ClipPath();
  Mpg123Seconds();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
