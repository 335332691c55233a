/*
 * Tests TDataFile, a binary store of named values in which each record is an 80-byte scrambled
 * header followed by its scrambled data block. The header holds a little-endian signature in bytes
 * 0–3, the section name from byte 4, the value name from byte 40 and the data length in bytes
 * 76–79. The fixture gives each test an empty temporary folder and reads the raw file back, so a
 * test can check both what the API answers and the exact layout on disk. Scramble is applied to a
 * header and to a data block separately, each from its own first byte.
 */
#include "data/cp1250.h"
#include "settings/data_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class DataFileTest : public ::testing::Test {
protected:
  // The whole file as it is now on disk, or an empty array when it cannot be opened.
  QByteArray bytes() const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The unscrambled header of the record that starts at offset.
  QByteArray headerAt(qsizetype offset) const {
    QByteArray header = bytes().mid(offset, TDataFile::kHeaderSize);
    TDataFile::Scramble(header);
    return header;
  }

  QTemporaryDir dir;
  // Each test gets its own QTemporaryDir, so every test starts without the file.
  QString path = dir.filePath("nast.dat");
};

} // namespace

// Scramble works in place and is its own inverse, so the same call both hides and restores a
// block.
TEST(DataFileScramble, KeepsTheFirstByteAndUndoesItself) {
  QByteArray block;
  for (int i = 0; i < 200; ++i)
    block += char(i * 7);
  QByteArray scrambled = block;
  TDataFile::Scramble(scrambled);
  EXPECT_EQ(scrambled[0], block[0]);
  EXPECT_NE(scrambled, block);
  // Position i >= 1 uses key character (i - 1) mod 29: the pattern repeats every 29 bytes.
  for (int i = 1; i + 29 < block.size(); ++i)
    EXPECT_EQ(char(scrambled[i] ^ block[i]), char(scrambled[i + 29] ^ block[i + 29])) << i;
  // Scrambling a second time must give back the original 200 bytes.
  TDataFile::Scramble(scrambled);
  EXPECT_EQ(scrambled, block);
}

TEST_F(DataFileTest, MissingOrEmptyFileReadsDefaults) {
  TDataFile file(path);
  // Constructing TDataFile is enough to create the file, and it stays empty until something is
  // written.
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(bytes().size(), 0);
  EXPECT_TRUE(file.ReadBool("Data", "A", true));
  EXPECT_EQ(file.ReadInteger("Data", "A", 17), 17);
  EXPECT_EQ(file.ReadString("Data", "A", "dflt"), "dflt");
  QStringList list{"old"};
  // ReadStrings clears the list when the value is missing rather than leaving the old entries.
  file.ReadStrings("Data", "A", list);
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(DataFileTest, RecordLayout) {
  TDataFile file(path);
  file.WriteInteger("Setup", "Termid", 0x01020304);
  file.WriteString("Setup", "Format", QString::fromUtf8("Šablona"));
  file.WriteBool("Setup", "KusPol", true);

  const QByteArray all = bytes();
  // Data sizes are 4 for an integer, 7 CP1250 bytes plus a terminating NUL for "Šablona", and 1
  // for a boolean.
  ASSERT_EQ(all.size(), (80 + 4) + (80 + 8) + (80 + 1));
  EXPECT_EQ(all[0], char(18)); // the signature's low byte is never scrambled
  const QByteArray header = headerAt(0);
  const auto *h = reinterpret_cast<const uchar *>(header.constData());
  // The signature 274 is 0x112, so its low byte is 18, which is what the raw file showed at byte
  // 0.
  EXPECT_EQ(qFromLittleEndian<qint32>(h), 274);
  EXPECT_EQ(QByteArray(header.constData() + 4), "Setup");
  EXPECT_EQ(QByteArray(header.constData() + 40), "Termid");
  // The section and value names are NUL-terminated, so each fits in the 36 bytes before the next
  // field.
  EXPECT_EQ(qFromLittleEndian<qint32>(h + 76), 4);
  QByteArray data = all.mid(80, 4);
  TDataFile::Scramble(data);
  // Integers are stored little-endian, so 0x01020304 comes out as 04 03 02 01.
  EXPECT_EQ(data, QByteArray("\x04\x03\x02\x01", 4));

  QByteArray text = all.mid(84 + 80, 8);
  TDataFile::Scramble(text);
  EXPECT_EQ(text, toCp1250(QString::fromUtf8("Šablona")) + '\0');
  QByteArray flag = all.mid(84 + 88 + 80, 1);
  TDataFile::Scramble(flag);
  EXPECT_EQ(flag, QByteArray(1, '\1'));
}

TEST_F(DataFileTest, RewriteMovesTheRecordToTheEnd) {
  TDataFile file(path);
  file.WriteString("Setup", "A", "first");
  file.WriteInteger("Setup", "B", 2);
  file.WriteString("Other", "A", "other section");
  // Names match without regard to case, so this replaces Setup/A, and the rewritten record takes
  // the new spelling.
  file.WriteString("setup", "a", "rewritten, longer than before");

  // The old 6-byte "first" record is gone; what remains is B (4), "other section" with its NUL
  // (14) and the 29-letter text with its NUL (30).
  EXPECT_EQ(bytes().size(), (80 + 4) + (80 + 14) + (80 + 30));
  EXPECT_EQ(QByteArray(headerAt(0).constData() + 40), "B");
  EXPECT_EQ(QByteArray(headerAt(84).constData() + 4), "Other");
  // The rewritten record now comes after B (84 bytes) and Other (94 bytes), so it starts at 178.
  EXPECT_EQ(QByteArray(headerAt(84 + 94).constData() + 40), "a");
  EXPECT_EQ(file.ReadString("SETUP", "A", ""), "rewritten, longer than before");
  EXPECT_EQ(file.ReadInteger("Setup", "B", 0), 2);
  EXPECT_EQ(file.ReadString("Other", "A", ""), "other section");

  // Deleting a missing name changes nothing, so only B's 84 bytes leave the file.
  file.DeleteValue("Setup", "B");
  file.DeleteValue("Setup", "Nosuch");
  EXPECT_EQ(bytes().size(), (80 + 14) + (80 + 30));
  EXPECT_EQ(file.ReadInteger("Setup", "B", -1), -1);
  EXPECT_EQ(file.ReadString("Setup", "A", ""), "rewritten, longer than before");
}

TEST_F(DataFileTest, AnyNameFindsTheFirstRecordOfTheSection) {
  TDataFile file(path);
  file.WriteString("Other", "X", "not this");
  file.WriteString("Setup", "Second", "first of Setup");
  file.WriteString("Setup", "Third", "later");
  // The name "$test" matches the first record of the section whatever its own name is.
  EXPECT_EQ(file.ReadString("Setup", "$test", ""), "first of Setup");
  EXPECT_EQ(file.ReadString("Setup", "$TEST", "dflt"), "dflt"); // only exactly "$test"
  EXPECT_EQ(file.ReadString("None", "$test", "dflt"), "dflt");
}

TEST_F(DataFileTest, ValuesSurviveReopeningWithCzechText) {
  {
    TDataFile file(path);
    file.WriteBool("Setup", "KusPol", false);
    file.WriteInteger("Setup", "Termid", -5);
    file.WriteString("Setup", "Format", QString::fromUtf8("#ident# - - #pocet# kusů"));
    file.WriteString(QString::fromUtf8("Sekce č. 1"), QString::fromUtf8("Řádky"),
                     "one\r\ntwo\nthree\r\n");
    // An embedded NUL ends the stored string, so only "before" reads back.
    file.WriteString("Setup", "Cut", QString("before") + QChar(0) + "after");
  }
  TDataFile file(path);
  EXPECT_FALSE(file.ReadBool("Setup", "KusPol", true));
  EXPECT_EQ(file.ReadInteger("Setup", "Termid", 0), -5);
  EXPECT_EQ(file.ReadString("setup", "FORMAT", ""), QString::fromUtf8("#ident# - - #pocet# kusů"));
  EXPECT_EQ(file.ReadString("Setup", "Cut", ""), "before");
  QStringList lines;
  // Section and value names match without case even for Czech letters, and ReadStrings splits on
  // CR LF or LF without an empty entry for the final line break.
  file.ReadStrings(QString::fromUtf8("SEKCE Č. 1"), QString::fromUtf8("řádky"), lines);
  EXPECT_EQ(lines, QStringList({"one", "two", "three"}));
}

TEST_F(DataFileTest, ShortOrLongDataBlocks) {
  TDataFile file(path);
  file.WriteBlock("S", "Empty", QByteArray());
  file.WriteBlock("S", "Two", QByteArray("\x05\x00", 2));
  file.WriteBlock("S", "Six", QByteArray("\x07\x00\x00\x00\xff\xff", 6));
  struct Case {
    const char *name;
    bool boolean;
    int integer;
  };
  // A block too short for an integer, here 0 or 2 bytes, gives the default 9; the 6-byte block
  // yields 7 from its first four bytes.
  const Case cases[] = {{"Empty", true, 9}, {"Two", true, 9}, {"Six", true, 7}};
  for (const Case &c : cases) {
    EXPECT_EQ(file.ReadBool("S", c.name, true), c.boolean) << c.name;
    EXPECT_EQ(file.ReadInteger("S", c.name, 9), c.integer) << c.name;
  }
  // An empty block returns the default for booleans too, whichever default is passed.
  EXPECT_FALSE(file.ReadBool("S", "Empty", false));
}

TEST_F(DataFileTest, DamagedFilesAndLongNames) {
  struct Case {
    const char *what;
    QByteArray content;
  };
  // A header with the right signature but a length of -100, scrambled as a real header would be.
  QByteArray negative(80, '\0');
  qToLittleEndian<qint32>(274, negative.data());
  qToLittleEndian<qint32>(-100, negative.data() + 76);
  TDataFile::Scramble(negative);
  const Case cases[] = {{"no signature", QByteArray(100, 'x')}, {"negative length", negative}};
  for (const Case &c : cases) {
    {
      QFile raw(path);
      ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
      raw.write(c.content);
    }
    TDataFile file(path);
    try {
      file.ReadString("Setup", "A", "");
      FAIL() << c.what;
    } catch (const EInvalidOperation &e) {
      EXPECT_EQ(e.message(), "Invalid file format.") << c.what;
    }
    EXPECT_THROW(file.WriteString("Setup", "A", "x"), EInvalidOperation) << c.what;
    // Neither the failed read nor the failed write may change a damaged file.
    EXPECT_EQ(bytes(), c.content) << c.what;
  }

  QFile::remove(path);
  TDataFile file(path);
  // 35 characters plus the NUL fill the 36 bytes of a name field, so this is the longest name that
  // fits.
  const QString name35(35, u'n');
  file.WriteString(name35, name35, "fits");
  EXPECT_EQ(file.ReadString(name35, name35, ""), "fits");
  // One more character is refused with Error, and the record already stored is left as it was.
  EXPECT_THROW(file.WriteString("Setup", name35 + "x", "too long"), Error);
  EXPECT_EQ(file.ReadString(name35, name35, ""), "fits");
}

TEST_F(DataFileTest, TruncatedFileEndsTheSearch) {
  {
    TDataFile file(path);
    file.WriteString("S", "A", "whole");
    file.WriteString("S", "B", "cut short");
  }
  QFile raw(path);
  // The first record takes 86 bytes and B's header 80, so only "cut" of B's 10 data bytes is left.
  ASSERT_TRUE(raw.resize(86 + 80 + 3)); // B's data block loses its end
  TDataFile file(path);
  EXPECT_EQ(file.ReadString("S", "A", ""), "whole");
  EXPECT_EQ(file.ReadString("S", "B", "dflt"), "cut"); // what is there
  file.WriteString("S", "B", "again");
  EXPECT_EQ(file.ReadString("S", "B", ""), "again");
  // The truncated B record is dropped and the new 6-byte "again" record appended after A, giving
  // 86 + 86 bytes.
  EXPECT_EQ(bytes().size(), 86 + 86);
}
