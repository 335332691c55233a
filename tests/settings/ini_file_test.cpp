/*
 * Tests IniFile, which reads and edits INI text with the Windows rules and code page 1250. Each
 * test writes raw bytes into a fresh temporary folder with writeBytes, drives IniFile, and
 * compares its answers or the file's bytes from readBytes with exact expectations. Reading is
 * checked for sections, keys, quoting, numbers and booleans; writing is checked for changing only
 * the touched line, for refusing what one line cannot hold, and for leaving the file, its mode and
 * its folder as they were when a write fails.
 */
#include "data/cp1250.h"
#include "data/error.h"
#include "file_helpers.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path = dir.filePath("Hlasatel.ini");
};

} // namespace

TEST_F(IniFileTest, ReadsWithTheWindowsRules) {
  // Section lines, keys and values are trimmed and matched without case; a value splits at the
  // first '=', loses one pair of surrounding double or single quotes, and the first copy of a key
  // wins. Lines before any section and lines without '=' belong to no key.
  writeBytes(path, toCp1250(QString::fromUtf8("; komentář\r\n"
                                              "Loose=before any section\r\n"
                                              "[Other]\r\n"
                                              "Format=foreign\r\n"
                                              "  [ setup ]  \r\n"
                                              "  format  =  #ident# - - #pocet# $ks  \r\n"
                                              "Empty=\r\n"
                                              "Quoted=\"  spaced  \"\r\n"
                                              "Single='x'\r\n"
                                              "Format=second copy ignored\r\n"
                                              "Czech=Příliš žluťoučký kůň\r\n"
                                              "Equals=a=b\r\n"
                                              "no equals sign here\r\n"
                                              "[Setup]\r\n"
                                              "Later=in a second Setup section\r\n")));
  const IniFile ini(path);
  struct Case {
    const char *section;
    const char *key;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"Setup", "Format", "#ident# - - #pocet# $ks"},
      {"SETUP", "FORMAT", "#ident# - - #pocet# $ks"},
      {"Other", "Format", "foreign"},
      {"Setup", "Empty", ""},
      {"Setup", "Quoted", "  spaced  "},
      {"Setup", "Single", "x"},
      {"Setup", "Czech", QString::fromUtf8("Příliš žluťoučký kůň")},
      {"Setup", "Equals", "a=b"},
      {"Setup", "Missing", std::nullopt},
      {"Setup", "Loose", std::nullopt},
      {"Setup", "Later", std::nullopt}, // only the first section of a name counts
      {"Nosuch", "Format", std::nullopt},
  };
  // value() returns nullopt for a missing key, which lets the test tell it apart from an empty
  // one.
  for (const Case &c : cases)
    EXPECT_EQ(ini.value(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, IntegerAndBooleanReading) {
  // LF-only line endings are read just like CR LF.
  writeBytes(path, "[S]\nOne=1\nZero=0\nHex=0x10\nHexUpper=0X1f\nDollar=$20\nNeg=-5\n"
                   "Text=abc\nShortHex=0x\nHuge=99999999999\nEmpty=\n"
                   "True=True\nFalse=False\nUpper=TRUE\nLower=false\nBlanks= true \n");
  const IniFile ini(path);
  struct Case {
    const char *key;
    int integer;  // with default 7
    bool boolean; // with default false
  };
  // The last five are booleans edited by hand: words in any case.
  const Case cases[] = {
      {"One", 1, true},     {"Zero", 0, false},  {"Hex", 16, true},     {"HexUpper", 31, true},
      {"Dollar", 32, true}, {"Neg", -5, true},   {"Text", 7, false},    {"ShortHex", 7, false},
      {"Huge", 7, false},   {"Empty", 7, false}, {"Missing", 7, false}, {"True", 7, true},
      {"False", 7, false},  {"Upper", 7, true},  {"Lower", 7, false},   {"Blanks", 7, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.integer) << c.key;
    EXPECT_EQ(ini.ReadBool("S", c.key, false), c.boolean) << c.key;
  }
  // Text that is no boolean returns the default, so it reads true when the default is true.
  EXPECT_TRUE(ini.ReadBool("S", "Text", true));
  EXPECT_FALSE(ini.ReadBool("S", "False", true));
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsCreatedOnFirstWrite) {
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("Setup", "Format", "dflt"), "dflt");
  // Reading a missing file does not create it.
  EXPECT_FALSE(QFile::exists(path));
  ini.WriteBool("Setup", "KusPol", true);
  ini.WriteInteger("Setup", "Termid", -3);
  ini.WriteString("Setup", "Format", QString::fromUtf8("Šablona"));
  // A file created from nothing gets LF line endings, and each new key follows the last key of its
  // section.
  EXPECT_EQ(readBytes(path), "[Setup]\nKusPol=1\nTermid=-3\nFormat=" + toCp1250("Šablona") + "\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
  // CP1250 text, a byte the code page leaves undefined (0x81) and UTF-8 in a foreign section
  // must all survive untouched.
  const QByteArray original = toCp1250(QString::fromUtf8("; Nastavení Hlasatele\r\n"
                                                         "[Setup]\r\n"
                                                         "KusPol=0\r\n"
                                                         "; poznámka k formátu\r\n"
                                                         "format = stará\r\n"
                                                         "\r\n"
                                                         "[Cizí]\r\n")) +
                              "Raw=\x81\xc3\xa9\r\n" + "garbage line\r\n";
  writeBytes(path, original);
  IniFile ini(path);
  // The existing key keeps its spelling "format", loses the spaces around '=' and keeps the file's
  // CR LF.
  ini.WriteString("SETUP", "Format", QString::fromUtf8("nová šablona"));
  // A new key goes after the last key of Setup, before the blank line.
  ini.WriteBool("Setup", "UseDisp", true);
  // A new section is appended at the end after an empty line.
  ini.WriteString("Novy", "Key", "v");
  const QByteArray expected = toCp1250(QString::fromUtf8("; Nastavení Hlasatele\r\n"
                                                         "[Setup]\r\n"
                                                         "KusPol=0\r\n"
                                                         "; poznámka k formátu\r\n"
                                                         "format=nová šablona\r\n"
                                                         "UseDisp=1\r\n"
                                                         "\r\n"
                                                         "[Cizí]\r\n")) +
                              "Raw=\x81\xc3\xa9\r\n" + "garbage line\r\n" +
                              "\r\n[Novy]\r\nKey=v\r\n";
  EXPECT_EQ(readBytes(path), expected);
}

TEST_F(IniFileTest, ValuesRoundTripWhole) {
  IniFile ini(path);
  const QString long10k = QString(u'x').repeated(9990) + QString::fromUtf8("ěščřžýáíé!");
  // Blanks at the ends, quotes of either kind and a trailing tab would be lost by the read rules
  // unless the writer protects them; each value must read back unchanged.
  const QString values[] = {long10k,
                            "  blanks at both ends  ",
                            "\"quoted\"",
                            "'single'",
                            "\"",
                            "a \"middle\" quote",
                            "",
                            "trailing tab\t",
                            QString::fromUtf8("AND ts.kategorie_id IN (1,4) ")};
  for (const QString &value : values) {
    ini.WriteString("Setup", "SQLF", value);
    EXPECT_EQ(ini.ReadString("Setup", "SQLF", "dflt"), value);
  }
}

TEST_F(IniFileTest, RefusesWhatALineCannotHold) {
  writeBytes(path, "[Setup]\nKeep=1\n");
  IniFile ini(path);
  struct Case {
    const char *section;
    const char *key;
    const char *value;
  };
  // Line breaks in a value, and a key that is empty, holds '=' or starts with '[', ';' or a blank,
  // could not be read back as written. A section name with ']' or a line break could not either.
  const Case cases[] = {{"Setup", "SQLF", "two\nlines"},
                        {"Setup", "SQLF", "cr\ronly"},
                        {"Setup", "a=b", "v"},
                        {"Setup", "", "v"},
                        {"Setup", "[x", "v"},
                        {"Setup", ";x", "v"},
                        {"Setup", " padded", "v"},
                        {"Set]up", "K", "v"},
                        {"Set\nup", "K", "v"},
                        // A section line is read trimmed: these would never read back.
                        {"Setup ", "K", "v"},
                        {"\tSetup", "K", "v"}};
  for (const Case &c : cases)
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EFileError)
        << c.section << "/" << c.key;
  // No refused write may touch the file.
  EXPECT_EQ(readBytes(path), "[Setup]\nKeep=1\n");
}

TEST_F(IniFileTest, UnwritableFolderIsAnErrorAndKeepsTheFile) {
  writeBytes(path, "[Setup]\nKeep=1\n");
  // The folder does not exist, so the write fails and nothing reads back.
  IniFile ini(dir.filePath("missing/folder/x.ini"));
  EXPECT_THROW(ini.WriteString("Setup", "K", "v"), EFileError);
  EXPECT_EQ(ini.ReadString("Setup", "K", "dflt"), "dflt");
}

TEST_F(IniFileTest, WriteThroughASymlinkReplacesTheTarget) {
  const QString target = dir.filePath("real.ini");
  writeBytes(target, "[Setup]\nA=1\n");
  ASSERT_TRUE(QFile::link(target, path));
  // The write must land in the target, leave the link in place, and leave no temporary file next
  // to them.
  IniFile(path).WriteString("Setup", "A", "2");
  EXPECT_TRUE(QFileInfo(path).isSymLink());
  EXPECT_EQ(readBytes(target), "[Setup]\nA=2\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no leftovers
}

namespace {

// The file's permission bits.
QFile::Permissions modeOf(const QString &path) { return QFileInfo(path).permissions(); }

} // namespace

// Whoever runs it (root included), a file nobody may write stays as it is: same bytes, same
// mode, and the error names the file and why.
TEST_F(IniFileTest, ReadOnlyFileIsRefusedAndLeftAsItWas) {
  const QByteArray before = "[Setup]\nKeep=1\n";
  const struct {
    const char *name;
    QFile::Permissions mode;
  } cases[] = {
      {"0444", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther},
      {"0400", QFile::ReadOwner},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Removing first lets writeBytes open the file even though the previous case left it
    // read-only.
    QFile::remove(path);
    writeBytes(path, before);
    ASSERT_TRUE(QFile::setPermissions(path, c.mode));
    const QFile::Permissions mode = modeOf(path);
    IniFile ini(path);
    try {
      ini.WriteString("Setup", "Keep", "2");
      ADD_FAILURE() << "written";
    } catch (const EFileError &e) {
      EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains("read-only")) << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(path), before);
    // The failed write must not change the permission bits either.
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers
  }
}

// A file saved by an editor in UTF-8 with a byte-order mark: read as UTF-8, written back in
// code page 1250 when every character has a place there, otherwise refused untouched.
TEST_F(IniFileTest, Utf8WithByteOrderMark) {
  // The expected bytes after a write are the same text in code page 1250, without the mark.
  const QByteArray bom = "\xEF\xBB\xBF";
  const struct {
    const char *name;
    QByteArray file;
    QString format;        // Format as read
    QByteArray afterWrite; // the file after writing Termid=5; empty when refused
    QString refusedFor;    // what the refusal names
  } cases[] = {
      {"Czech text",
       bom + "[Setup]\r\nFormat=Polévka Ř #ident#\r\n; čeština\r\n",
       QString::fromUtf8("Polévka Ř #ident#"),
       "[Setup]\r\nFormat=Pol\xE9vka \xD8 #ident#\r\n; \xE8"
       "e\x9Atina\r\nTermid=5\r\n",
       {}},
      {"a character code page 1250 lacks",
       bom + "[Setup]\nFormat=\xE2\x86\x92 #ident#\n",
       QString::fromUtf8("→ #ident#"),
       {},
       "U+2192"},
      {"the lacking character in a comment",
       bom + "; \xE6\x97\xA5\n[Setup]\nFormat=x\n",
       "x",
       {},
       "U+65E5"},
      {"a byte that is not UTF-8",
       bom + "[Setup]\nFormat=a\xFF\n",
       QString::fromUtf8("a\uFFFD"),
       {},
       "U+FFFD"},
      {"only the mark", bom, {}, "[Setup]\nTermid=5\n", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.file);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Setup", "Format", {}), c.format);
    // Termid is not in any file, so every case first reads the default.
    EXPECT_EQ(ini.ReadInteger("Setup", "Termid", -1), -1);
    if (c.refusedFor.isEmpty()) {
      ini.WriteInteger("Setup", "Termid", 5);
      // After a write the Format value must still read the same as before.
      EXPECT_EQ(readBytes(path), c.afterWrite);
      EXPECT_EQ(ini.ReadString("Setup", "Format", {}), c.format);
      continue;
    }
    try {
      ini.WriteInteger("Setup", "Termid", 5);
      ADD_FAILURE() << "written";
    } catch (const EFileError &e) {
      EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains("UTF-8")) << e.message().toStdString();
      // The message names the file, says UTF-8, and gives the first character that code page 1250
      // cannot hold, even one in a comment or the U+FFFD that replaced a bad byte.
      EXPECT_TRUE(e.message().contains(c.refusedFor)) << e.message().toStdString();
    }
    // A refused write leaves the original bytes, mark included.
    EXPECT_EQ(readBytes(path), c.file);
  }
}
