/*
 * Captures what the program plays through ALSA and turns it back into tones. The constructor makes
 * a FIFO and writes an ALSA configuration whose default device writes WAV into the FIFO and takes
 * capture from a raw file. It then starts a thread that drains the FIFO into data_ under a mutex.
 * SplitWavStreams cuts the received bytes into one stream per device opening, and DetectTones
 * names runs of sound; TonePcm and ToneMp3 make test clips.
 */
#include "sound_capture.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

SoundCapture::SoundCapture() {
  const QString fifo = dir_.filePath("playback.wav");
  if (mkfifo(fifo.toLocal8Bit().constData(), 0600) != 0)
    ADD_FAILURE() << "mkfifo failed";
  // Read and write: opening the writer side never blocks and we never see end of file.
  fd_ = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
  // Creates the capture file, empty, before the configuration names it as the device's input.
  setCaptureSource(QByteArray());
  QFile conf(dir_.filePath("asoundrc"));
  if (conf.open(QIODevice::WriteOnly))
    conf.write(QStringLiteral("pcm.!default {\n type file\n slave.pcm { type null }\n file \"%1\"\n"
                              " infile \"%2\"\n format \"wav\"\n}\n")
                   .arg(fifo, dir_.filePath("capture.raw"))
                   .toUtf8());
  conf.close();
  qputenv("ALSA_CONFIG_PATH", alsaConfigPath().toLocal8Bit());
  thread_ = std::thread([this] { drain(); });
}

void SoundCapture::setCaptureSource(const QByteArray &pcm) {
  QFile source(dir_.filePath("capture.raw"));
  if (!source.open(QIODevice::WriteOnly | QIODevice::Truncate) || source.write(pcm) != pcm.size())
    ADD_FAILURE() << "cannot write the capture source";
}

SoundCapture::~SoundCapture() {
  stop_ = true;
  thread_.join();
  if (fd_ >= 0)
    ::close(fd_);
}

QString SoundCapture::alsaConfigPath() const {
  return QStringLiteral("/usr/share/alsa/alsa.conf:") + dir_.filePath("asoundrc");
}

QByteArray SoundCapture::received() {
  // Let the thread take what is still in the pipe.
  for (int i = 0; i < 50; ++i) {
    int pending = 0;
    pollfd p{fd_, POLLIN, 0};
    pending = poll(&p, 1, 0);
    if (pending <= 0)
      break;
    usleep(10000);
  }
  std::lock_guard lock(mutex_);
  return data_;
}

void SoundCapture::clear() {
  received();
  std::lock_guard lock(mutex_);
  data_.clear();
}

void SoundCapture::drain() {
  char buffer[65536];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // Times out every 50 ms, so stop_ is seen even when no sound arrives and the destructor's join
    // returns.
    if (poll(&p, 1, 50) <= 0)
      continue;
    // Read under the lock: received() finds the pipe empty once a read has taken the last
    // bytes, and must then find them appended, however long this thread was preempted.
    std::lock_guard lock(mutex_);
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0)
      data_.append(buffer, n);
  }
}

std::vector<WavStream> SplitWavStreams(const QByteArray &data) {
  std::vector<WavStream> streams;
  // Each stream starts at a RIFF tag, and one is taken only while its 44-byte canonical header
  // fits in the data.
  qsizetype pos = data.indexOf("RIFF");
  while (pos >= 0 && pos + 44 <= data.size()) {
    const qsizetype next = data.indexOf("RIFF", pos + 4);
    const qsizetype end = next < 0 ? data.size() : next;
    const qsizetype dataTag = data.indexOf("data", pos + 12);
    WavStream s;
    const auto *h = reinterpret_cast<const uchar *>(data.constData() + pos);
    // Channel count and sample rate sit at bytes 22 and 24 of the canonical WAV header.
    s.channels = qFromLittleEndian<quint16>(h + 22);
    s.sampleRate = int(qFromLittleEndian<quint32>(h + 24));
    if (dataTag >= 0 && dataTag < end) {
      // The samples follow the data tag and its 4-byte length, hence +8.
      const qsizetype from = dataTag + 8;
      const auto *p = reinterpret_cast<const uchar *>(data.constData() + from);
      // Samples run up to the next RIFF tag or the end of the data, not by the chunk's length
      // field; an odd last byte is left out.
      for (qsizetype i = 0; i + 1 < end - from; i += 2)
        s.samples.push_back(qFromLittleEndian<qint16>(p + i));
    }
    streams.push_back(std::move(s));
    pos = next;
  }
  return streams;
}

// Energy of one frequency over a block (Goertzel).
static double ToneEnergy(const std::vector<double> &block, int rate, int frequency) {
  // Goertzel recurrence with c = 2cos(2πf/rate); the result is the squared magnitude at that
  // frequency, larger the closer the block's tone is to it.
  const double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double x : block) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

std::vector<int> DetectTones(const std::vector<WavStream> &streams,
                             const std::vector<int> &candidates) {
  std::vector<int> tones;
  for (const WavStream &s : streams) {
    if (s.channels <= 0 || s.sampleRate <= 0)
      continue;
    // Blocks are 10 ms, 441 frames at 44100 Hz. Frames are counted per channel, and only the first
    // channel is analysed.
    const size_t frames = s.samples.size() / s.channels, blockFrames = s.sampleRate / 100;
    int current = 0; // tone of the run in progress, 0 in silence
    std::vector<int> votes(candidates.size());
    auto closeRun = [&] {
      if (current) {
        // A run is named by the candidate that won most of its blocks; on a tie the earlier
        // candidate wins, since max_element returns the first maximum.
        const auto best = std::max_element(votes.begin(), votes.end()) - votes.begin();
        tones.push_back(candidates[best]);
      }
      current = 0;
      std::fill(votes.begin(), votes.end(), 0);
    };
    for (size_t f = 0; f + blockFrames <= frames; f += blockFrames) {
      // A constant offset is not sound: only what swings around the block's mean counts.
      std::vector<double> block(blockFrames);
      double mean = 0, power = 0;
      for (size_t i = 0; i < blockFrames; ++i)
        mean += (block[i] = s.samples[(f + i) * s.channels]) / blockFrames;
      for (double &v : block) {
        v -= mean;
        power += v * v;
      }
      // The bar is a mean square of 10000 (1000*1000/100), an RMS of 100 on the 16-bit scale; a
      // quieter block closes the run.
      if (power / blockFrames < 1000.0 * 1000.0 / 100) { // quieter than ~-30 dBFS: silence
        closeRun();
        continue;
      }
      size_t best = 0;
      double bestEnergy = -1;
      for (size_t k = 0; k < candidates.size(); ++k) {
        const double e = ToneEnergy(block, s.sampleRate, candidates[k]);
        if (e > bestEnergy)
          bestEnergy = e, best = k;
      }
      // current only flags that a run is in progress; the run's tone is chosen by the votes when
      // it closes.
      current = 1;
      ++votes[best];
    }
    // Each stream's end closes its run, so one tone spanning two streams is reported twice.
    closeRun();
  }
  return tones;
}

QByteArray TonePcm(int frequency, int milliseconds, int channels, int amplitude) {
  // silence is 882 frames (20 ms), and tone is rate*ms/1000, so 150 ms gives 6615 frames.
  const int rate = 44100, silence = rate / 50, tone = rate * milliseconds / 1000;
  QByteArray pcm;
  auto put = [&](qint16 v) {
    char b[2];
    qToLittleEndian<qint16>(v, b);
    for (int c = 0; c < channels; ++c)
      pcm.append(b, 2);
  };
  for (int i = 0; i < silence; ++i)
    put(0);
  for (int i = 0; i < tone; ++i)
    put(qint16(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
  for (int i = 0; i < silence; ++i)
    put(0);
  return pcm;
}

QByteArray ToneMp3(int frequency, int milliseconds, int amplitude) {
  QTemporaryDir dir;
  const QByteArray pcm = TonePcm(frequency, milliseconds, 1, amplitude);
  QFile raw(dir.filePath("tone.raw"));
  if (!raw.open(QIODevice::WriteOnly))
    return {};
  raw.write(pcm);
  raw.close();
  QProcess lame;
  // Raw input (-r) at 44.1 kHz, 16 bits, encoded mono at 128 kbit/s.
  lame.start("lame", {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "m", "-b", "128",
                      raw.fileName(), dir.filePath("tone.mp3")});
  if (!lame.waitForFinished(30000) || lame.exitCode() != 0) {
    ADD_FAILURE() << "lame failed";
    return {};
  }
  QFile mp3(dir.filePath("tone.mp3"));
  return mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
}
