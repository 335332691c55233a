/*
 * Tests TMP3In decoding MP3 into 16-bit PCM, from attached in-memory streams and from a named
 * file. A suite fixture builds two sweep clips once in a shared temporary directory: mono at 22050
 * Hz for 1.5 s, and stereo at 44100 Hz for 1 s. Each clip keeps its source samples and its MP3
 * bytes. The tests check format, length and fidelity, rewinding on close, how data that is not MP3
 * is handled, the busy and missing-name errors, and how format queries and attaching open and
 * close the source.
 */
#include "audio/mp3_in.h"
#include "audio_test_support.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Mp3InTest : public ::testing::Test {
protected:
  // Heap objects held in static pointers live across all tests of the suite and are freed in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    mono = new TestClip(MakeSweepClip(dir->path(), "mono", 22050, 1, 1.5));
    stereo = new TestClip(MakeSweepClip(dir->path(), "stereo", 44100, 2, 1.0));
  }
  static void TearDownTestSuite() {
    delete mono;
    delete stereo;
    // The directory goes last, after the clips made from files inside it.
    delete dir;
  }

  // Copies raw bytes into samples in native byte order; an odd trailing byte is dropped.
  static std::vector<int16_t> Samples(const QByteArray &bytes) {
    std::vector<int16_t> s(size_t(bytes.size()) / 2);
    memcpy(s.data(), bytes.constData(), s.size() * 2);
    return s;
  }

  static QTemporaryDir *dir;
  static TestClip *mono, *stereo;
};

QTemporaryDir *Mp3InTest::dir = nullptr;
TestClip *Mp3InTest::mono = nullptr;
TestClip *Mp3InTest::stereo = nullptr;

} // namespace

TEST_F(Mp3InTest, DecodesAttachedClipsAtTheirOwnFormatAndLength) {
  for (const TestClip *clip : {mono, stereo}) {
    SCOPED_TRACE(clip->channels);
    ASSERT_FALSE(clip->mp3.isEmpty());
    QBuffer stream;
    stream.setData(clip->mp3);
    stream.open(QIODevice::ReadOnly);
    TMP3In in;
    in.SetFileName(" ");
    in.AttachStream(&stream);
    EXPECT_EQ(in.InSampleRate(), uint32_t(clip->rate));
    EXPECT_EQ(in.InChannels(), uint32_t(clip->channels));
    EXPECT_EQ(in.InBitsPerSample(), 16u);
    // The reported length carries a third of a second beyond the clip's own.
    const int64_t clipBytes = int64_t(clip->pcm.size()) * 2;
    // For example, mono at 22050 Hz gives 7350 frames × 2 bytes = 14700 bytes, with a tolerance of
    // 1% of a second, 441 bytes.
    const int64_t margin = int64_t(clip->rate / 3) * 2 * clip->channels;
    EXPECT_NEAR(double(in.TotalBytes()), double(clipBytes + margin),
                0.01 * clip->rate * 2 * clip->channels);
    const QByteArray pcm = ReadAll(in);
    EXPECT_EQ(pcm.size(), clipBytes) << "decoding is gapless with the encoder's info tag";
    // The decoded samples must match the source sweep with a correlation above 0.97.
    EXPECT_GT(BestCorrelation(clip->pcm, Samples(pcm), 0), 0.97);
  }
}

TEST_F(Mp3InTest, PlaysTheSameStreamAgainFromTheStart) {
  QBuffer stream;
  stream.setData(mono->mp3);
  stream.open(QIODevice::ReadOnly);
  TMP3In in;
  in.AttachStream(&stream);
  const QByteArray first = ReadAll(in);
  EXPECT_EQ(stream.pos(), 0) << "closing rewinds the clip stream";
  const QByteArray second = ReadAll(in);
  EXPECT_FALSE(first.isEmpty());
  EXPECT_EQ(first, second);
}

// A WAV file of the mono clip's samples, as a careless operator might store one.
QByteArray WavOf(const TestClip &clip) {
  const auto dataBytes = uint32_t(clip.pcm.size() * 2);
  QByteArray wav("RIFF");
  const auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
  const auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
  // The RIFF size counts the file after its first 8 bytes: 36 header bytes plus the data. Format 1
  // is integer PCM.
  u32(36 + dataBytes);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(uint16_t(clip.channels));
  u32(uint32_t(clip.rate));
  // Byte rate; for the mono clip this is 22050 × 1 × 2 = 44100.
  u32(uint32_t(clip.rate * clip.channels * 2));
  u16(uint16_t(clip.channels * 2));
  u16(16);
  wav.append("data");
  u32(dataBytes);
  wav.append(reinterpret_cast<const char *>(clip.pcm.data()), qsizetype(dataBytes));
  return wav;
}

// What cannot be played opens as the empty input without an exception, and says why; a clip
// cut short still plays what it has.
TEST_F(Mp3InTest, DataThatIsNotMp3OpensAsAnEmptyInputAndSaysWhy) {
  QByteArray noise(20000, 0);
  // A fixed seed gives the same noise on every run.
  QRandomGenerator random(7);
  for (auto &b : noise)
    b = char(random.generate());
  const struct {
    const char *name;
    QByteArray data;
    const char *reason; // nullptr: playable
  } cases[] = {
      {"nothing", QByteArray(), "no MP3 audio found in it"},
      {"random bytes", noise, "no MP3 audio found in it"},
      {"text", QByteArray("polevka - - 2 ks\n").repeated(40), "no MP3 audio found in it"},
      {"a header and no frame", mono->mp3.left(40), "no MP3 audio found in it"},
      {"a WAV file", WavOf(*mono), "no MP3 audio found in it"},
      {"random bytes behind real frames", mono->mp3.left(700) + noise,
       "most of it does not decode as MP3"},
      {"larger than 16 MB", QByteArray(TMP3In::MaxSourceBytes + 1, '\xff'),
       "it is larger than 16 MB (16777217 bytes)"},
      {"cut in the middle", mono->mp3.left(mono->mp3.size() / 2 + 77), nullptr},
      {"whole", mono->mp3, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QBuffer stream;
    stream.setData(c.data);
    stream.open(QIODevice::ReadOnly);
    TMP3In in;
    in.AttachStream(&stream);
    EXPECT_NO_THROW(in.Open());
    if (c.reason) {
      EXPECT_FALSE(in.Playable());
      EXPECT_TRUE(in.DecodeError().startsWith(QString::fromUtf8(c.reason)))
          << in.DecodeError().toStdString();
      EXPECT_FALSE(in.SourceValid());
      // An unplayable source reports 8 kHz, 8-bit mono and no bytes, and reading yields nothing.
      EXPECT_EQ(in.InSampleRate(), 8000u);
      EXPECT_EQ(in.InBitsPerSample(), 8u);
      EXPECT_EQ(in.InChannels(), 1u);
      EXPECT_EQ(in.TotalBytes(), 0);
      uint8_t *buffer = nullptr;
      uint32_t bytes = 100;
      in.Read(buffer, bytes);
      EXPECT_EQ(bytes, 0u);
      in.Close();
    } else {
      EXPECT_TRUE(in.Playable()) << in.DecodeError().toStdString();
      // Closing first makes ReadAll decode from the start, even though the playability check
      // already went through the stream.
      in.Close();
      // Decoded from its start, though the check went through it once.
      const QByteArray pcm = ReadAll(in);
      EXPECT_GT(pcm.size(), qsizetype(mono->pcm.size()) / 2) << pcm.size();
    }
  }
}

TEST_F(Mp3InTest, FormatQueryOpensTheSourceAndAttachingClosesIt) {
  QBuffer stream;
  stream.setData(stereo->mp3);
  stream.open(QIODevice::ReadOnly);
  TMP3In in;
  in.AttachStream(&stream);
  EXPECT_EQ(in.InSampleRate(), 44100u);
  // Asking for the format has opened the source and read from the stream.
  EXPECT_NE(stream.pos(), 0) << "the decoder has read the stream";
  in.AttachStream(&stream);
  EXPECT_EQ(stream.pos(), 0) << "attaching closed the source and rewound the stream";

  // An input left open may outlive its stream without touching it.
  TMP3In outliving;
  {
    QBuffer gone;
    gone.setData(stereo->mp3);
    gone.open(QIODevice::ReadOnly);
    outliving.AttachStream(&gone);
    EXPECT_EQ(outliving.InChannels(), 2u);
  }
}

TEST_F(Mp3InTest, OpeningTwiceIsBusyAndAMissingNameIsReported) {
  QBuffer stream;
  stream.setData(mono->mp3);
  stream.open(QIODevice::ReadOnly);
  TMP3In in;
  in.AttachStream(&stream);
  in.Open();
  try {
    in.Open();
    FAIL() << "opened twice";
  } catch (const EAuException &e) {
    EXPECT_EQ(e.message(), "The component is Busy");
  }
  in.Close();

  struct Case {
    QString fileName;
    QString message;
  };
  // A blank name counts as unassigned. A missing file must fail with some non-empty message, whose
  // wording is not fixed here.
  const Case cases[] = {{"", "The file name is not assigned"},
                        {" ", "The file name is not assigned"},
                        {dir->path() + "/missing.mp3", ""}};
  for (const Case &c : cases) {
    TMP3In unnamed;
    unnamed.SetFileName(c.fileName);
    try {
      unnamed.Open();
      FAIL() << "opened " << c.fileName.toStdString();
    } catch (const EAuException &e) {
      if (!c.message.isEmpty())
        EXPECT_EQ(e.message(), c.message);
      else
        EXPECT_FALSE(e.message().isEmpty());
    }
    // A failed Open leaves the input free for later use.
    EXPECT_FALSE(unnamed.InUse());
  }
}

TEST_F(Mp3InTest, ReadsANamedFile) {
  TMP3In in;
  in.SetFileName(dir->path() + "/mono.mp3");
  EXPECT_EQ(ReadAll(in).size(), qsizetype(mono->pcm.size() * 2));
  // The 1.5 s clip reports 1, so the duration is not rounded up to whole seconds.
  EXPECT_EQ(in.DurationSeconds(), 1u);
}
