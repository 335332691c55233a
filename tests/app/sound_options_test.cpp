// The playback and recording options of the voice: clips evened out to one loudness, clips
// joined without gaps, and the input level while recording. Real parts: the test database,
// LAME and libmpg123, ALSA devices that play into a FIFO and capture from a file.
#include "app/udata.h"
#include "app/ufmain.h"
#include "data_module_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <cmath>

namespace {

class SoundOptionsTest : public DataModuleTest {
protected:
  // Announces chip B (one meal, "gulas", 1 piece) with the template for both its first and
  // its later reads; what was played, one stream per clip.
  std::vector<WavStream> AnnounceChipB(Tdat &dat, const QString &phrase) {
    for (const char *item : {"Format", "VydFormat"})
      dat.nast.ItemByValueName(item)->setAsString(phrase);
    capture->clear();
    clock.advance(3000); // past the repeat window of the previous read
    dat.Announce(CanteenWorld::chipB);
    return SplitWavStreams(capture->received());
  }
};

double RmsDb(const WavStream &s, double fromSeconds, double toSeconds) {
  const size_t from = size_t(fromSeconds * s.sampleRate) * s.channels,
               to = std::min(s.samples.size(), size_t(toSeconds * s.sampleRate) * s.channels);
  double sum = 0;
  for (size_t i = from; i < to; ++i)
    sum += double(s.samples[i]) * s.samples[i];
  return to > from ? 10 * std::log10(sum / double(to - from) / (32768.0 * 32768.0)) : -200;
}

// Samples of a stream before its first and after its last loud sample, per channel.
struct Edges {
  size_t leading = 0, trailing = 0;
};
Edges QuietEdges(const WavStream &s) {
  const size_t frames = s.samples.size() / size_t(std::max(1, s.channels));
  size_t first = frames, last = 0;
  for (size_t f = 0; f < frames; ++f)
    if (std::abs(int(s.samples[f * s.channels])) > 1500) {
      first = std::min(first, f);
      last = f;
    }
  if (first == frames)
    return {frames, 0};
  return {first, frames - 1 - last};
}

bool HasLoudnessColumn(CanteenWorld &world) {
  return world.value("select count(*) from information_schema.columns where table_schema = "
                     "database() and table_name = 'tsnd' and column_name = 'Hlasitost'") == "1";
}

} // namespace

TEST_F(SoundOptionsTest, LoudAndQuietClipsOfOneTonePlayEquallyLoudWhenEvenedOut) {
  // One tone 6 dB and 26 dB below full scale. The loud one is stored from a file (measured
  // then), the quiet one put into the table directly (measured at its first play).
  const int hz = CanteenWorld::Tones()["gulas"];
  QTemporaryDir dir;
  const QString loudFile = QDir(dir.path()).filePath("loud.mp3");
  {
    QFile file(loudFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToneMp3(hz, 600, int(32767 * std::pow(10, -6 / 20.0))));
  }
  world.exec(QStringLiteral("update tsnd set snd = x'%1' where snd_id = 9002")
                 .arg(QString::fromLatin1(
                     ToneMp3(hz, 600, int(32767 * std::pow(10, -26 / 20.0))).toHex())));
  if (HasLoudnessColumn(world))
    world.exec("update tsnd set Hlasitost = null where snd_id in (9001, 9002)");

  Tdat dat;
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "gulas", loCaseInsensitive));
  dat.StoreClipFromFile(loudFile);
  ASSERT_TRUE(HasLoudnessColumn(world));
  // A 400 Hz sine 6 dB down is about -9 LUFS; the clip's silent ends take a little off.
  const double loudLufs = world.value("select Hlasitost from tsnd where snd_id = 9001").toDouble();
  EXPECT_NEAR(loudLufs, -10, 1.5);
  EXPECT_EQ(world.value("select Hlasitost is null from tsnd where snd_id = 9002"), "1");

  for (bool evenOut : {false, true}) {
    SCOPED_TRACE(evenOut);
    dat.nast.ItemByValueName("VyrovnatHlasitost")->setAsBoolean(evenOut);
    capture->clear();
    ASSERT_TRUE(dat.PlayClip(dat.qVoice, "snd", "gulas"));
    ASSERT_TRUE(dat.PlayClip(dat.qVoice, "snd", "svickova"));
    const std::vector<WavStream> streams = SplitWavStreams(capture->received());
    ASSERT_EQ(streams.size(), 2u);
    // The steady middle of the tone.
    const double loud = RmsDb(streams[0], 0.15, 0.5), quiet = RmsDb(streams[1], 0.15, 0.5);
    std::printf("tone 6 and 26 dB down played at %.2f and %.2f dBFS RMS (evened out: %d)\n", loud,
                quiet, evenOut);
    if (evenOut) {
      EXPECT_NEAR(loud, quiet, 1.0);
      EXPECT_NEAR(loud, -18.0, 1.0) << "the default target, -18 LUFS";
    } else {
      EXPECT_NEAR(loud - quiet, 20.0, 1.0) << "as stored";
    }
  }
  // Measured at the first play and kept.
  EXPECT_NEAR(world.value("select Hlasitost from tsnd where snd_id = 9002").toDouble(),
              loudLufs - 20, 0.5);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SoundOptionsTest, GaplessJoiningLeavesNoSilenceBetweenTheClipsOfAPhrase) {
  // Three clips in a row, nothing between them in the template: what is heard between two
  // tones beyond the clips' own 20 ms of silence at either end is what the output added.
  Tdat dat;
  std::map<bool, double> worstGapMs;
  for (bool gapless : {false, true}) {
    SCOPED_TRACE(gapless);
    dat.nast.ItemByValueName("PlynuleSpojovani")->setAsBoolean(gapless);
    const std::vector<WavStream> streams = AnnounceChipB(dat, "#ident# #pocet# $ks");
    ASSERT_EQ(streams.size(), 3u) << "gulas, 1_v, kus";
    double worst = 0;
    for (size_t k = 0; k + 1 < streams.size(); ++k) {
      const double gapMs =
          double(QuietEdges(streams[k]).trailing + QuietEdges(streams[k + 1]).leading) * 1000 /
              streams[k].sampleRate -
          40;
      worst = std::max(worst, gapMs);
    }
    worstGapMs[gapless] = worst;
  }
  std::printf("gap between clips beyond their own silence: %.1f ms by default, %.1f ms gapless\n",
              worstGapMs[false], worstGapMs[true]);
  EXPECT_LE(worstGapMs[true], 5.0);
  EXPECT_GT(worstGapMs[false], worstGapMs[true] + 20) << "the default drains a whole ring";
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SoundOptionsTest, RecordingShowsTheInputLevelAndWhenSilenceIsSkipped) {
  // A tone 6 dB below full scale, then silence long enough for skipping to begin. The file
  // device captures far faster than real time: the tone is long so that the window's meter,
  // which looks ten and more times a second, sees it.
  capture->setCaptureSource(TonePcm(440, 8000, 2, int(32767 * std::pow(10, -6 / 20.0))) +
                            QByteArray(44100 * 4 * 3, '\0'));
  Tdat dat;
  TfMain window(dat);
  window.show();
  EXPECT_EQ(window.mLevel->PeakDb(), TLevelMeter::FloorDb);
  EXPECT_FALSE(window.MeterUpdating()) << "an idle window sleeps";
  QTemporaryDir dir;
  window.cbFileName->setEditText(QDir(dir.path()).filePath("meter.mp3"));
  window.actRec->trigger();
  float loudestPeak = TLevelMeter::FloorDb, loudestRms = TLevelMeter::FloorDb;
  EXPECT_TRUE(ProcessEventsUntil(
      [&] {
        loudestPeak = std::max(loudestPeak, window.mLevel->PeakDb());
        loudestRms = std::max(loudestRms, window.mLevel->RmsDb());
        return window.lSkipping->text() == QStringLiteral("ticho – přeskakuji");
      },
      20000))
      << window.lSkipping->text().toStdString();
  EXPECT_NEAR(loudestPeak, -6, 1);
  EXPECT_NEAR(loudestRms, -9, 1);
  EXPECT_EQ(window.mLevel->PeakDb(), TLevelMeter::FloorDb) << "silence now";
  window.actStopExecute();
  EXPECT_TRUE(ProcessEventsUntil([&] { return window.lSkipping->text().isEmpty(); }, 2000));
  EXPECT_TRUE(ProcessEventsUntil([&] { return !window.MeterUpdating(); }, 2000));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SoundOptionsTest, WordWithoutAClipIsSpokenBySynthesisOnlyWhenItIsOn) {
  // "dobrou" has no clip: between the tones of "gulas" and "1_v" the synthesiser speaks.
  Tdat dat;
  for (bool synthesis : {false, true}) {
    SCOPED_TRACE(synthesis);
    dat.nast.ItemByValueName("SyntezaSlov")->setAsBoolean(synthesis);
    const std::vector<WavStream> streams = AnnounceChipB(dat, "#ident# dobrou #pocet# $ks");
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(
        CanteenWorld::IdentsOf(DetectTones({streams.front()}, CanteenWorld::ToneFrequencies())),
        QStringList{"gulas"});
    if (!synthesis) {
      EXPECT_EQ(streams.size(), 3u) << "silent as before: gulas, 1_v, kus";
      continue;
    }
    ASSERT_EQ(streams.size(), 4u) << "gulas, the spoken word, 1_v, kus";
    const WavStream &speech = streams[1];
    EXPECT_EQ(speech.sampleRate, streams[0].sampleRate) << "at the clips' rate";
    // Speech: a loud stretch of roughly a word's length, its energy in the speech band.
    const Edges edges = QuietEdges(speech);
    const size_t frames = speech.samples.size() / speech.channels;
    const double spokenSeconds =
        double(frames - edges.leading - edges.trailing) / speech.sampleRate;
    EXPECT_GT(spokenSeconds, 0.25);
    EXPECT_LT(spokenSeconds, 1.5);
    EXPECT_GT(RmsDb(speech, double(edges.leading) / speech.sampleRate,
                    double(frames - edges.trailing) / speech.sampleRate),
              -35);
    EXPECT_EQ(CanteenWorld::IdentsOf(DetectTones({streams[2]}, CanteenWorld::ToneFrequencies())),
              QStringList{"1_v"});
  }
  EXPECT_TRUE(boxes.boxes.empty());
}
