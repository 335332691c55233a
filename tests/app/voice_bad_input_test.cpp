// Voice clips and words that are bad input, through the real parts: the test database, the
// decoder and the ALSA FIFO, the Czech synthesiser, the capture with a device that overruns.
#include "app/udata.h"
#include "data_module_fixture.h"

#include "audio/sound_device.h"
#include "data/log_file.h"

#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <deque>

namespace {

using VoiceBadInputTest = DataModuleTest;

// The fixed seed makes every call yield the same sequence, so two calls of equal size return
// identical bytes, in this run and in every other.
QByteArray RandomBytes(qsizetype size) {
  QRandomGenerator random(26); // the same bytes at every run
  QByteArray bytes(size, Qt::Uninitialized);
  for (char &b : bytes)
    b = char(random.bounded(256));
  return bytes;
}

// A RIFF/WAVE file of 16-bit mono PCM.
QByteArray WavFile(const QByteArray &pcm) {
  const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
  const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
  // The RIFF size counts everything after its own field: 36 header bytes plus the samples, so 600
  // bytes of PCM give 636. The fmt chunk declares PCM, one channel, 44100 Hz, 88200 bytes per
  // second, a block of 2 bytes and 16 bits per sample.
  return "RIFF" + le32(quint32(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
         le32(44100) + le32(88200) + le16(2) + le16(16) + "data" + le32(quint32(pcm.size())) + pcm;
}

QString FileText(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each case stores a clip as the 'gulas' recording, announces chip B and checks that only the good
// clip is heard, while the others are logged and listed as unplayable.
TEST_F(VoiceBadInputTest, AClipThatCannotBePlayedCountsAsMissing) {
  // Big blobs travel in one packet; the server's default would refuse the oversized one.
  world.exec("set global max_allowed_packet = 67108864");
  const QByteArray good = ToneMp3(CanteenWorld::Tones()["gulas"]);
  const struct {
    const char *name;
    QByteArray clip; // empty: built in SQL (too large for a statement's text)
    qint64 paddedTo = 0;
  } cases[] = {
      {"a good clip plays", good},
      {"random bytes", RandomBytes(64 * 1024)},
      {"a WAV file", WavFile(TonePcm(CanteenWorld::Tones()["gulas"], 300, 1))},
      {"random bytes behind an MP3 frame header",
       QByteArray("\xff\xfb\x90\x64", 4) + RandomBytes(64 * 1024)},
      {"a good clip padded to one byte over 16 MB", good, 16 * 1024 * 1024 + 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the unpadded good clip counts as playable; the padded case holds the same MP3 bytes but
    // must still be refused.
    const bool playable = c.clip == good && c.paddedTo == 0;
    const QString hex = QString::fromLatin1(c.clip.toHex());
    // The padded case appends zero bytes in SQL, up to the target size: one byte over 16 MB minus
    // the good clip's length.
    world.exec(c.paddedTo == 0
                   ? QStringLiteral("update tsnd set snd = x'%1' where Ident = 'gulas'").arg(hex)
                   : QStringLiteral("update tsnd set snd = concat(x'%1', repeat(x'00', %2)) "
                                    "where Ident = 'gulas'")
                         .arg(hex)
                         .arg(c.paddedTo - c.clip.size()));
    // Confirms the server kept the whole padded blob, so the case really hands over a clip longer
    // than 16 MB.
    if (c.paddedTo) {
      ASSERT_EQ(world.value("select length(snd) from tsnd where Ident = 'gulas'"),
                QString::number(c.paddedTo));
    }
    // The log is removed before each case so that the check below sees only what this announcement
    // wrote.
    QFile::remove(home.filePath("LOGS/chybejici_nahravky.log"));
    capture->clear();
    {
      // A fresh Tdat per case, destroyed at the end of the block, so the missing-clip list starts
      // empty each time.
      Tdat dat;
      dat.Announce(CanteenWorld::chipB); // "gulas - - 1 kus"
      EXPECT_EQ(clipsHeard(),
                playable ? QStringList({"gulas", "1_v", "kus"}) : QStringList({"1_v", "kus"}));
      const QString logged = FileText(home.filePath("LOGS/chybejici_nahravky.log"));
      EXPECT_EQ(logged.contains("Chybí nahrávka \"gulas\" (položka Gulášová polévka, kód 11112222)"
                                ": nelze přehrát, "),
                !playable)
          << logged.toStdString();
      EXPECT_EQ(dat.MissingClips().contains("gulas (nelze přehrát)"), !playable);
      EXPECT_TRUE(boxes.boxes.empty());
    }
    // The order's served count goes back to 0 so that the next case's announcement of chip B finds
    // the same order state.
    world.exec("update tobjednavky set VydanoKusu = 0 where objednavka_id = 9003");
  }
}

TEST_F(VoiceBadInputTest, ABrokenVariantGivesWayToThePlainWord) {
  // Adds a variant clip 'gulas_v' of 4096 random bytes, which the announcement must pass over.
  world.exec(QStringLiteral("insert into tsnd (snd_id, Ident, snd) values (9006, 'gulas_v', x'%1')")
                 .arg(QString::fromLatin1(RandomBytes(4096).toHex())));
  Tdat dat;
  dat.nast.ItemByValueName("Format")->setAsString("#ident# #ident# #pocet# $ks");
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "gulas", "1_v", "kus"}));
  // Falling back to the plain word writes no missing-clip log.
  EXPECT_FALSE(QFile::exists(home.filePath("LOGS/chybejici_nahravky.log")));
}

// espeak-ng's phonemes of a text in its Czech voice.
QString CzechPhonemes(const QString &text) {
  QProcess espeak;
  // With -x espeak-ng prints the phoneme mnemonics and with -q it plays no sound, so only the
  // phoneme text comes back on standard output.
  espeak.start("espeak-ng", {"-v", "cs", "-x", "-q", text});
  espeak.waitForFinished(10000);
  return QString::fromUtf8(espeak.readAllStandardOutput()).trimmed();
}

TEST_F(VoiceBadInputTest, SynthesisSpeaksTheItemsNameAndTheWordsSpokenText) {
  world.exec("update tsnd set snd = null where Ident in ('gulas', 'kus')");
  Tdat dat;
  QStringList asked;
  // Wraps the system synthesiser so that every text it is asked to speak is recorded in asked.
  dat.spokenWords() = SpokenWords(
      [&](const QString &text, uint32_t rate) {
        asked << text;
        return SpokenWords::SystemSynthesiser(text, rate);
      },
      &QDate::currentDate);
  dat.nast.ItemByValueName("SyntezaSlov")->setAsBoolean(true);

  // The template word has no spoken text yet: the identifier, the last resort. Its first use
  // added the column for it.
  dat.Announce(CanteenWorld::chipB); // "gulas - - 1 kus"
  EXPECT_EQ(asked, QStringList({"Gulášová polévka", "kus"}));
  EXPECT_EQ(world.value("select count(*) from information_schema.columns where table_schema = "
                        "database() and table_name = 'tsnd' and column_name = 'Vyslovnost'"),
            "1");
  // Phonemes, not strings, are compared, so the check holds only if the spoken form differs from
  // that of the identifier.
  EXPECT_NE(CzechPhonemes(asked[0]), CzechPhonemes("gulas")) << "the name, not the identifier";

  // The unit word now has its own spoken text, which is asked for instead of its identifier.
  world.exec("update tsnd set Vyslovnost = 'kousek' where Ident = 'kus'");
  world.exec("update tobjednavky set VydanoKusu = 0 where objednavka_id = 9003");
  clock.advance(3000); // past the repeat window
  asked.clear();
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(asked, QStringList({"kousek"})) << "the item's name is kept for the day";
  world.exec("update tsnd set Vyslovnost = null where Ident = 'kus'");
  EXPECT_TRUE(boxes.boxes.empty());
}

// A capture device whose ring overflows twice, then delivers a tone for ever.
class OverrunningCapture : public CaptureDevice {
public:
  int Create(const QString &) override { return 0; }
  int CreateBuffer(const TPcmFormat &, uint32_t &) override { return 0; }
  int Start() override { return 0; }
  // Reports a broken ring with -EPIPE for as many calls as overflows_ allows, then always 441
  // frames.
  long Available() override {
    if (overflows_ > 0) {
      --overflows_;
      return -EPIPE;
    }
    return 441;
  }
  long Read(void *data, long frames) override {
    // Four bytes per frame, all 0x11, as many frames as were asked for.
    std::memset(data, 0x11, size_t(frames) * 4);
    return frames;
  }
  int Stop() override { return 0; }
  int Recover(int) override { return 0; }

private:
  // Two overruns, the count that the test waits for in Overruns().
  int overflows_ = 2;
};

TEST_F(VoiceBadInputTest, SoundLostWhileRecordingIsShownAndLoggedWhenItStops) {
  Tdat dat;
  // Every capture device the recorder creates is a new OverrunningCapture.
  dat.ai.UseDevices([] { return std::make_unique<OverrunningCapture>(); }, {"scripted"});
  const QString file = home.filePath("lost.mp3");
  dat.StartRecording(file);
  // Waits at most 5 s for both overruns to be counted before recording stops.
  ASSERT_TRUE(PollUntil([&] { return dat.ai.Overruns() == 2; }, 5000));
  dat.StopRecording();
  // The message names the file and the two lost overruns, and is expected once in a box and in the
  // log.
  const QString expected = kSoundLostMessage.arg(file).arg(2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, expected);
  EXPECT_EQ(boxes.boxes[0].kind, mkWarning);
  EXPECT_TRUE(FileText(home.filePath("LOGS/hlasatel.log")).contains(expected));
}

} // namespace
