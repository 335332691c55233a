// The settings file written on a first run: every key readable with its starting value, a
// comment above each, and an existing file never touched.
#include "data/cp1250.h"
#include "data/error.h"
#include "file_helpers.h"
#include "settings/ini_file.h"
#include "settings/ini_template.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniTemplateTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path = dir.filePath("Hlasatel.ini");
};

TEST_F(IniTemplateTest, EveryKeyReadsBackWithACommentAbove) {
  // Each test gets a fresh temporary folder, so path has no file until a test writes one, and the
  // folder goes away with the fixture.
  ASSERT_TRUE(WriteIniTemplate(path));
  const QByteArray bytes = readBytes(path);
  // The bytes are decoded as code page 1250 before splitting, so keys and comments with Czech
  // letters match as written.
  const QStringList lines = fromCp1250(bytes).split(u'\n');
  // Code page 1250 holds every character of it: nothing became "?".
  EXPECT_FALSE(bytes.contains('?'));
  const IniFile ini(path);
  for (const IniTemplateKey &entry : HlasatelIniKeys()) {
    SCOPED_TRACE(entry.key.toStdString());
    EXPECT_EQ(ini.value("Setup", entry.key), entry.value);
    // Looks for the exact key=value line; ASSERT_GT both rejects a missing line (-1) and ensures
    // there is a line above it to hold the comment.
    const qsizetype at = lines.indexOf(entry.key + u'=' + entry.value);
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[at - 1], "; " + entry.comment);
    EXPECT_LT(lines[at - 1].size(), 110);
  }
  // Each of these keys has to be present in the Setup section.
  for (const char *key : {"DataSource", "Format", "DispCom", "Termid", "SQLF", "ReaderDevice"})
    EXPECT_TRUE(ini.value("Setup", key)) << key;
  EXPECT_EQ(ini.value("Setup", "DataSource"), "");
  EXPECT_EQ(ini.ReadString("Setup", "Format", {}), "#ident# - - #pocet# $ks");
}

TEST_F(IniTemplateTest, AnExistingFileIsKept) {
  // An empty file and a file with content both count as existing: WriteIniTemplate returns false
  // and the bytes stay the same.
  for (const QByteArray &existing : {QByteArray(), QByteArray("[Setup]\nDataSource=kantyna\n")}) {
    writeBytes(path, existing);
    EXPECT_FALSE(WriteIniTemplate(path));
    EXPECT_EQ(readBytes(path), existing);
  }
}

TEST_F(IniTemplateTest, OtherSectionAndKeys) {
  // With a section and a key list given, the keys go only to that section and none to Setup.
  ASSERT_TRUE(WriteIniTemplate(path, "Other", {{"A", "1", "first"}, {"B", "x y", "second"}}));
  const IniFile ini(path);
  EXPECT_EQ(ini.value("Other", "A"), "1");
  EXPECT_EQ(ini.value("Other", "B"), "x y");
  EXPECT_FALSE(ini.value("Setup", "A"));
}

TEST_F(IniTemplateTest, UnwritableFolderIsAnErrorNamingTheFile) {
  const QString missing = dir.filePath("no/such/folder/Hlasatel.ini");
  try {
    // A folder that does not exist makes WriteIniTemplate throw EFileError; if the call returns
    // normally, the test reaches FAIL.
    WriteIniTemplate(missing);
    FAIL();
  } catch (const EFileError &e) {
    EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
  }
}

} // namespace
