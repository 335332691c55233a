/*
 * Tests the MP3 writer by feeding it sox-made PCM through a MemoryInput and checking what it
 * leaves on disk. Each file is checked three ways: by walking its MPEG frame headers, by its
 * closing 128-byte ID3v1 block, and by decoding it with mpg123 and measuring the loud stretches.
 * Other tests cover how the ID3v1 fields are packed and the optional ID3v2 tag written through
 * TagLib. A last group of tests feeds bad inputs and checks that the error goes to ErrorText and
 * the warning log, not to a message box, and that the same writer then records normally.
 */
#include "audio/mp3_out.h"
#include "recording_test_support.h"
#include "tests/common/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Keeps the warnings the code under test logs.
struct LoggedWarnings {
  // The list is static because a capture-less lambda has to reach it. Clearing it first keeps
  // warnings from earlier tests out of this one.
  LoggedWarnings() {
    lines().clear();
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
          if (type == QtWarningMsg)
            lines().append(text);
        });
  }
  // Restores the handler that was active before, so later tests log as usual.
  ~LoggedWarnings() { qInstallMessageHandler(previous); }
  static QStringList &lines() {
    static QStringList list;
    return list;
  }
  QtMessageHandler previous;
};

struct EncodeCase {
  const char *name;
  uint32_t channels;
  TMP3Mode mode;
  TMP3BitRate rate;
  int expectedMode;
  int expectedKbps;
};

class Mp3Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Mp3Encode, FramesCarryTheAskedModeAndRateAndTheFileEndsInTheId3v1Block) {
  const EncodeCase &c = GetParam();
  QTemporaryDir dir;
  // One second of a 440 Hz tone as 16-bit PCM at 44100 Hz, with the case's channel count.
  MemoryInput input(SoxTone(dir.path(), 440, 1.0, int(c.channels)), 16, c.channels, 44100);
  TMP3Out out;
  out.SetInput(&input);
  out.SetFileName(dir.filePath("clip.mp3"));
  out.SetBitRate(c.rate);
  out.SetMode(c.mode);
  out.RunBlocking();

  const QByteArray file = ReadFileBytes(out.FileName());
  ASSERT_GT(file.size(), 128);
  EXPECT_EQ(file.right(128), EmptyId3v1Block());
  int walked = 0;
  const std::vector<MpegFrame> frames = WalkFrames(file, 128, &walked);
  // If the walk reaches exactly the start of the tag, the file holds nothing but frames (and an
  // optional ID3v2 tag) before it.
  EXPECT_EQ(walked, file.size() - 128) << "bytes other than MPEG frames before the tag";
  // One second at 44100 Hz with 1152 samples per MPEG-1 layer III frame is about 38 frames, so
  // more than 30 shows that most of the tone was encoded.
  ASSERT_GT(frames.size(), 30u);
  for (const MpegFrame &f : frames) {
    ASSERT_EQ(f.kbps, c.expectedKbps);
    ASSERT_EQ(f.mode, c.expectedMode);
    ASSERT_EQ(f.rate, 44100);
  }

  const WavData wav = DecodeMp3(out.FileName());
  // Mode 3 is the header's mono value. Every other mode must decode to two channels.
  EXPECT_EQ(wav.channels, c.expectedMode == 3 ? 1 : 2);
  const std::vector<LoudStretch> loud = LoudStretches(wav);
  ASSERT_EQ(loud.size(), 1u);
  EXPECT_NEAR(loud[0].seconds, 1.0, 0.05);
  EXPECT_NEAR(loud[0].hz, 440, 10);
}

// A dual-channel request gives frames with the stereo mode (0), and mono input gives mode 3 even
// when stereo was asked for.
INSTANTIATE_TEST_SUITE_P(
    Writer, Mp3Encode,
    ::testing::Values(EncodeCase{"StereoCbr320", 2, mmStereo, mbr320, 0, 320},
                      EncodeCase{"DualIsStereo", 2, mmDual, mbr320, 0, 320},
                      EncodeCase{"JointStereo128", 2, mmJointStereo, mbr128, 1, 128},
                      EncodeCase{"MonoWhateverTheMode", 1, mmStereo, mbr320, 3, 320}),
    [](const auto &info) { return std::string(info.param.name); });

// The same writer records twice to the same path. The second run, 0.5 s against 2 s, must replace
// the file rather than append to it, so the file shrinks below half and holds only the 660 Hz
// tone.
TEST(Mp3Writer, ASecondRecordingReplacesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("clip.mp3");
  TMP3Out out;
  out.SetBitRate(mbr320);
  out.SetFileName(path);
  MemoryInput longer(SoxTone(dir.path(), 440, 2.0), 16, 2, 44100);
  out.SetInput(&longer);
  out.RunBlocking();
  const qint64 first = QFileInfo(path).size();
  MemoryInput shorter(SoxTone(dir.path(), 660, 0.5), 16, 2, 44100);
  out.SetInput(&shorter);
  out.RunBlocking();
  const QByteArray file = ReadFileBytes(path);
  EXPECT_LT(file.size(), first / 2);
  EXPECT_EQ(file.right(128), EmptyId3v1Block());
  const std::vector<LoudStretch> loud = LoudStretches(DecodeMp3(path));
  ASSERT_EQ(loud.size(), 1u);
  EXPECT_NEAR(loud[0].hz, 660, 33);
}

// The ID3v1 block layout is "TAG" at 0, a 30-byte title at 3, a 30-byte artist at 33, a 4-byte
// year at 93, and a zero last byte.
TEST(Mp3Writer, Id3v1BlockFields) {
  TId3v1Tags tags;
  tags.SetValue("title", "A title that is longer than thirty bytes");
  tags.SetValue("artist", QStringLiteral("Školní jídelna"));
  tags.SetValue("year", "2024");
  const QByteArray block = Id3v1Block(tags);
  ASSERT_EQ(block.size(), 128);
  EXPECT_EQ(block.left(3), "TAG");
  // A 40-character title is cut to its first 30 bytes, with no terminator inside the field.
  EXPECT_EQ(block.mid(3, 30), QByteArray("A title that is longer than th"));
  // CP1250, zero-padded.
  EXPECT_EQ(block.mid(33, 15), QByteArray("\x8akoln\xed j\xed"
                                          "delna",
                                          15));
  EXPECT_EQ(block.mid(93, 4), "2024");
  EXPECT_EQ(block.at(127), '\0');
  // A year that is not exactly four digits, or is "0000", leaves the field as four zero bytes.
  for (const char *year : {"24", "0000", "abcd", "12345"}) {
    tags.SetValue("year", year);
    EXPECT_EQ(Id3v1Block(tags).mid(93, 4), QByteArray(4, '\0')) << year;
  }
}

TEST(Mp3Writer, Id3v2FieldsAreWrittenWhenTheTagLibraryIsPresent) {
  // Without TagLib no ID3v2 tag is written, so the test has nothing to check.
  if (!TMP3Out::TagLibraryLoaded())
    GTEST_SKIP() << "TagLib's C library is not installed";
  QTemporaryDir dir;
  MemoryInput input(SoxTone(dir.path(), 440, 0.5), 16, 2, 44100);
  TMP3Out out;
  out.SetInput(&input);
  out.SetFileName(dir.filePath("tagged.mp3"));
  out.Id3v2Tags().SetValue("title", QStringLiteral("Polévka dne"));
  out.Id3v2Tags().SetValue("year", "2024");
  out.RunBlocking();
  const QByteArray file = ReadFileBytes(out.FileName());
  EXPECT_TRUE(file.startsWith("ID3"));
  // The title may be stored as UTF-8 or as UTF-16; "Polévka dne" is 11 UTF-16 units, which is 22
  // bytes.
  EXPECT_TRUE(file.contains(QStringLiteral("Polévka dne").toUtf8()) ||
              file.contains(QByteArray(
                  reinterpret_cast<const char *>(QStringLiteral("Polévka dne").utf16()), 11 * 2)));
  EXPECT_EQ(LoudStretches(DecodeMp3(out.FileName())).size(), 1u);
}

struct FailureCase {
  const char *name;
  QString file;  // relative to the test folder; empty for none
  uint32_t rate; // of the input
  uint32_t bits; // of the input
  uint32_t channels;
  QString message; // empty: any text (the system's own)
  bool fileLeft;   // an empty file stays behind
};

class Mp3Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Mp3Failure, IsKeptAndLoggedNotShownAndTheNextRunRecords) {
  const FailureCase &c = GetParam();
  RecordingMessageBoxes boxes;
  LoggedWarnings warnings;
  QTemporaryDir dir;
  // The input is 48000 bytes of 0x01, declared with the case's rate, bit depth and channel count.
  MemoryInput bad(QByteArray(48000, '\1'), c.bits, c.channels, c.rate);
  TMP3Out out;
  out.SetInput(&bad);
  out.SetFileName(c.file.isEmpty() ? QString() : dir.filePath(c.file));
  out.Start();
  // Start runs the writer asynchronously, so the test processes events until the run has ended,
  // then calls Stop.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !out.Running(); }));
  out.Stop(false);
  if (c.message.isEmpty())
    EXPECT_FALSE(out.ErrorText().isEmpty());
  else
    EXPECT_EQ(out.ErrorText(), c.message);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(warnings.lines().join('\n').contains(out.ErrorText()))
      << warnings.lines().join('\n').toStdString();
  const QStringList left = QDir(dir.path()).entryList(QDir::Files);
  // Here the output file was created before the input format was rejected, so it must remain and
  // be empty.
  if (c.fileLeft) {
    ASSERT_EQ(left, QStringList{c.file});
    EXPECT_EQ(QFileInfo(dir.filePath(c.file)).size(), 0);
  } else {
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
  }

  // The same TMP3Out is reused: a clean run must clear the earlier error and write a complete
  // file.
  MemoryInput good(SoxTone(dir.path(), 440, 0.3), 16, 2, 44100);
  out.SetInput(&good);
  out.SetFileName(dir.filePath("next.mp3"));
  out.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !out.Running(); }));
  EXPECT_EQ(out.ErrorText(), QString());
  EXPECT_EQ(ReadFileBytes(out.FileName()).right(128), EmptyId3v1Block());
}

// A missing file name or folder fails before any file exists, while a bad channel count or bit
// depth fails after the empty file is created.
INSTANTIATE_TEST_SUITE_P(
    Writer, Mp3Failure,
    ::testing::Values(
        FailureCase{"NoFileName", {}, 44100, 16, 2, "File name is not assigned.", false},
        FailureCase{"FolderMissing", "missing/clip.mp3", 44100, 16, 2, {}, false},
        FailureCase{"ThreeChannels", "clip.mp3", 44100, 16, 3,
                    "Only mono or stereo soures are supported.", true},
        FailureCase{"EightBitInput", "clip.mp3", 44100, 8, 2, "Only 16-bit input can be encoded",
                    true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
