/*
 * Tests the text and file helpers. FillFromRecord replaces #name# placeholders with fields of a
 * RecordSource. SplitToList and GetSepField cut delimited text. There are small string and number
 * helpers, file listing and appending, the program-folder rules and message-box captions. FakeRow
 * supplies fields to FillFromRecord. The program-folder tests set the override with
 * SetProgramFolder and clear it again with an empty string at the end, so later tests see the
 * default lookup.
 */
#include "common/test_support.h"
#include "data/error.h"
#include "data/text_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A row with fixed fields; names match without regard to case, as the query's do.
class FakeRow : public RecordSource {
public:
  explicit FakeRow(QMap<QString, QString> fields) : fields_(std::move(fields)) {}
  // Does a linear search with a case-insensitive compare and returns nullopt for an unknown name,
  // so FillFromRecord leaves that placeholder as it is.
  std::optional<QString> fieldText(const QString &name) const override {
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
      if (it.key().compare(name, Qt::CaseInsensitive) == 0)
        return it.value();
    return std::nullopt;
  }

private:
  QMap<QString, QString> fields_;
};

} // namespace

TEST(FillFromRecord, ReplacesFieldsAndLeavesTheRest) {
  const FakeRow row({{"ident", "polevka"}, {"pocet", "2"}, {"a", "#b#"}, {"b", "B"}});
  struct Case {
    const char *templ;
    const char *expected;
  };
  const Case cases[] = {
      {"#ident# - - #pocet# $ks", "polevka - - 2 $ks"},
      {"#IDENT#", "polevka"},
      {"#nosuch# stays", "#nosuch# stays"},
      {"x#$E#y", "x\r\ny"},
      {"x#$e#y", "x#$e#y"},
      {"#a#,#b#", "B,B"}, // a value holding a later placeholder is filled again
      {"x#ident#, #pocet#y", "xpolevka, 2y"},
      {"lone # sign", "lone # sign"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FillFromRecord(&row, QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected))
        << c.templ;
  // With no record, field placeholders stay as they are, but #$E# is still expanded.
  EXPECT_EQ(FillFromRecord(nullptr, "#ident# #$E#"), "#ident# \r\n");
}

TEST(FillFromRecord, AValueHoldingItsOwnPlaceholderDoesNotGrowWithoutEnd) {
  // Every further "#x#" of the template fills the result again and doubles it.
  const FakeRow row({{"x", "#x##x#"}});
  // Sixteen placeholders in a row, each filled with a value that names itself twice. The size
  // bound checks that the repeated refilling stops somewhere.
  const QString filled = FillFromRecord(&row, QStringLiteral("#x#").repeated(16));
  EXPECT_LT(filled.size(), 1000000);
  EXPECT_TRUE(filled.startsWith(QStringLiteral("#x##x#")));
}

TEST(SplitToList, SplitsAtTheDelimiter) {
  struct Case {
    const char *text;
    char delimiter;
    bool dequote;
    QStringList expected;
  };
  // The output list starts with a "stale" item, so every case also checks that the list is cleared
  // first. Two delimiters in a row give an empty item, while a trailing delimiter adds none. With
  // dequote, quote marks are removed and a doubled quote becomes one quote.
  const Case cases[] = {
      {"a b c", ' ', false, {"a", "b", "c"}},
      {"a  b", ' ', false, {"a", "", "b"}},
      {"a b ", ' ', false, {"a", "b"}},
      {"", ' ', false, {}},
      {"x - - 2 kusy", ' ', false, {"x", "-", "-", "2", "kusy"}},
      {"\"a,b\",c", ',', true, {"a", "b", "c"}},
      {"\"a\"\"b\",c", ',', true, {"a\"b", "c"}},
      {"\"a,b", ',', true, {"a", "b"}},
      {"plain,c", ',', true, {"plain", "c"}},
  };
  for (const Case &c : cases) {
    QStringList list{"stale"};
    SplitToList(QString::fromUtf8(c.text), QChar(c.delimiter), list, c.dequote);
    EXPECT_EQ(list, c.expected) << c.text;
  }
}

TEST(GetSepField, ReadsOneField) {
  struct Case {
    const char *text;
    int index;
    bool removeQuotes;
    const char *expected;
  };
  const Case cases[] = {
      {"[,],12,tzcip", 2, false, "12"},
      {"[,],12,tzcip", 5, false, ""},
      {";, ,11,tzcip,500,F,T", 1, false, " "},
      {";, ,11,tzcip,500,F,T", 0, false, ";"},
      {"", 0, false, ""},
      {"a,\"b\",c", 1, true, "b"},
      {"a,\"b\",c", 1, false, "\"b\""},
      {"a,b,", 1, false, "b"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GetSepField(QString::fromUtf8(c.text), u',', c.index, c.removeQuotes),
              QString::fromUtf8(c.expected))
        << c.text << " #" << c.index;
}

TEST(TextHelpers, SmallFunctions) {
  EXPECT_EQ(StripAccents("Kuřecí řízek"), "Kureci rizek");
  EXPECT_EQ(StripAccents("ĽÖÜ ŮĚ ľöü"), "LOU UE lou");
  EXPECT_EQ(PadStr("0", "7", 4, true), "0007");
  EXPECT_EQ(PadStr(" ", "ab", 5, false), "ab   ");
  EXPECT_EQ(PadStr("0", "12345", 4, true), "12345");
  // The fill is added once for each missing character, not cut to fit. Here "x" lacks 2
  // characters, so "ab" is added twice, giving 5 characters.
  EXPECT_EQ(PadStr("ab", "x", 3, true), "ababx"); // one fill per missing character
  // The result is capped at 255 characters even when a width of 300 is asked for.
  EXPECT_EQ(PadStr(" ", "", 300, false).size(), 255);
  EXPECT_EQ(AddBackslash(""), "");
  EXPECT_EQ(AddBackslash("/tmp"), "/tmp/");
  EXPECT_EQ(AddBackslash("/tmp/"), "/tmp/");
  EXPECT_EQ(RemoveCharSet("a\"b'c", "\"'", ""), "abc");
  // Each removed character is replaced by the whole replacement string.
  EXPECT_EQ(RemoveCharSet("a-b", "-", "--"), "a--b");
  EXPECT_TRUE(StrIsTrue("T", "T"));
  // The compare is case-sensitive: "t" does not match "T".
  EXPECT_FALSE(StrIsTrue("t", "T"));
  EXPECT_EQ(DateToSQL(QDate(2026, 3, 7)), "2026-03-07");
  EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
  EXPECT_EQ(IfThenInt(true, 1, 2), 1);
}

TEST(TextHelpers, StrToIntDefault) {
  struct Case {
    const char *text;
    int expected;
  };
  // A leading $ means hex: $1F gives 31, and $FFFFFFFF wraps to -1 as a 32-bit value. Trailing
  // junk, empty text and 2147483648 (one above INT32_MAX) all fall back to the default 99, while
  // INT32_MIN itself is accepted.
  const Case cases[] = {{"12", 12},        {"-5", -5},         {"$1F", 31},
                        {"$FFFFFFFF", -1}, {"", 99},           {"abc", 99},
                        {"12x", 99},       {"2147483648", 99}, {"-2147483648", INT32_MIN}};
  for (const Case &c : cases)
    EXPECT_EQ(StrToIntDefault(QString::fromUtf8(c.text), 99), c.expected) << c.text;
}

TEST(Files, ListAndAppend) {
  QTemporaryDir dir;
  const QString folder = AddBackslash(dir.path());
  for (const char *name : {"a.mp3", "b.MP3", "c.wav"})
    QFile(folder + name).open(QIODevice::WriteOnly);
  // A directory whose name matches the mask must not be listed.
  QDir(folder).mkdir("d.mp3");
  QStringList list{"stale"};
  // Clip files come as X.MP3 as often as x.mp3: the mask ignores letter case.
  ListFiles(folder, "*.mp3", list);
  list.sort();
  EXPECT_EQ(list, (QStringList{"a.mp3", "b.MP3"}));
  // A missing folder clears the list and gives no error.
  ListFiles(folder + "missing/", "*", list);
  EXPECT_TRUE(list.isEmpty());

  AppendTextToFile(folder + "log.txt", "první");
  AppendTextToFile(folder + "log.txt", "second");
  QFile log(folder + "log.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Each append adds CRLF and writes the text as UTF-8.
  EXPECT_EQ(QString::fromUtf8(log.readAll()), "první\r\nsecond\r\n");
  // A missing parent folder is not created; the append raises EFileError.
  EXPECT_THROW(AppendTextToFile(folder + "no/such/dir.log", "x"), EFileError);
}

TEST(ProgramFolder, FollowsTheOverrideThenTheEnvironment) {
  QTemporaryDir dir;
  SetProgramFolder(dir.path());
  EXPECT_EQ(AppPath(), dir.path() + "/");
  EXPECT_EQ(LogFolder(), dir.path() + "/LOGS/");
  // An empty string removes the override, so the HLASATEL_HOME variable decides the folder next.
  SetProgramFolder(QString());
  qputenv("HLASATEL_HOME", dir.path().toUtf8());
  EXPECT_EQ(AppPath(), dir.path() + "/");
  qunsetenv("HLASATEL_HOME");
  // Without an override or the variable, some default folder is still returned with a trailing
  // slash.
  EXPECT_TRUE(AppPath().endsWith('/'));
}

TEST(ProgramFolder, NamesWithoutAFolderLieInIt) {
  QTemporaryDir dir;
  SetProgramFolder(dir.path());
  // Names holding a relative path are also placed in the program folder. Absolute paths are kept
  // as they are, and an empty name stays empty.
  const struct {
    QString name, path;
  } cases[] = {
      {"a.mp3", dir.path() + "/a.mp3"},
      {"sub/b.mp3", dir.path() + "/sub/b.mp3"},
      {"/tmp/c.mp3", "/tmp/c.mp3"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(InProgramFolder(c.name), c.path) << c.name.toStdString();
  SetProgramFolder(QString());
}

TEST(ProgramFolder, CreatesAFolderNamedForAKioskUser) {
  QTemporaryDir dir;
  const QString home = dir.path() + "/kiosk/hlasatel";
  SetProgramFolder(home);
  EXPECT_EQ(AppPath(), home + "/");
  // Setting a folder that does not exist yet creates it, including the missing parent folders.
  EXPECT_TRUE(QFileInfo(home).isDir());
  SetProgramFolder(QString());
}

TEST(ProgramFolder, TheExecutablesFolderUnlessItIsAnInstalledCopy) {
  QTemporaryDir dir;
  const QString root = dir.path();
  // The usr/share/hlasatel folder beside usr/bin is what makes usr/bin count as an installed copy.
  // The build folder has no such sibling.
  ASSERT_TRUE(QDir(root).mkpath("build/app"));
  ASSERT_TRUE(QDir(root).mkpath("usr/bin"));
  ASSERT_TRUE(QDir(root).mkpath("usr/share/hlasatel"));
  const struct {
    QString exeDir;
    QString expected;
  } cases[] = {
      {root + "/build/app", root + "/build/app/"}, // a build tree: beside the executable
      {root + "/usr/bin", QString()},              // installed: the user's data folder
      {root + "/missing", QString()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExecutableFolderAsProgramFolder(c.exeDir), c.expected) << c.exeDir.toStdString();
}

TEST(MessageBoxes, CaptionsAndFormatting) {
  RecordingMessageBoxes boxes;
  ShowWarning("w");
  // %0:s is replaced by the first argument.
  ShowErrorFmt("Soubor %0:s nenalezen.", {"x.mp3"});
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].kind, mkWarning);
  EXPECT_EQ(boxes.boxes[1].text, "Soubor x.mp3 nenalezen.");
  EXPECT_EQ(MsgCaption(mkWarning), "Varování");
  EXPECT_EQ(MsgCaption(mkError), "CHYBA");
  EXPECT_EQ(MsgCaption(mkInformation), "Informace");
  EXPECT_EQ(MsgCaption(mkConfirmation), "Potvrzení");
}
