/*
 * Tests the settings component TNastaveniX and its items, each naming a value, a section, the
 * control property type it binds to and a store (INI file, record file or registry). Items are
 * looked up by name, loaded from and saved to their stores, and every operation raises a before
 * and an after event. The NastaveniTest fixture points the component at a temporary program folder
 * with Hlasatel.ini as its INI file and logs each event by name, so tests can check which
 * operations ran and in what order. addItem builds an item in the Setup section; tests then write
 * a store file, run LoadConf or SaveConf, and compare item values or file bytes.
 */
#include "data/cp1250.h"
#include "file_helpers.h"
#include "settings/data_file.h"
#include "settings/nastaveni_x.h"
#include "settings/registry_key.h"
#include "test_controls.h"
#include "test_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Used both as the component's RegHKEY and to open the key directly, so saving and reading back
// refer to one root.
constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;

// Store defaults to stINI and value to an empty SettingValue. The item stays in the collection, so
// tests reach it through the returned pointer or by index.
TNastaveniItem *addItem(TNastaveniX &nast, const QString &name, TVCLType type,
                        TStoreType store = stINI, const SettingValue &value = {}) {
  TNastaveniItem *item = nast.Nastaveni().Add();
  item->setValueName(name);
  item->setVCLType(type);
  item->setStoreType(store);
  item->setSection("Setup");
  item->setValue(value);
  return item;
}

// A component over a private program folder that records its events.
class NastaveniTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Relative store file names such as Hlasatel.ini and nast.dat resolve against the program
    // folder, so every file a test makes lands in the temporary folder.
    nast.setProgramFolder(dir.path());
    nast.Ini.IniFile = "Hlasatel.ini";
    // Pairs each of the eight event members with the name its handler logs.
    const std::pair<TNotifyEvent *, const char *> events[] = {
        {&nast.OnNasBeforeLoadConf, "before load"}, {&nast.OnNasAfterLoadConf, "after load"},
        {&nast.OnNasBeforeSaveConf, "before save"}, {&nast.OnNasAfterSaveConf, "after save"},
        {&nast.OnNasBeforeSetVCL, "before set"},    {&nast.OnNasAfterSetVCL, "after set"},
        {&nast.OnNasBeforeGetVCL, "before get"},    {&nast.OnNasAfterGetVCL, "after get"}};
    for (const auto &[event, name] : events)
      *event = [this, name = QString::fromLatin1(name)](QObject *sender) {
        EXPECT_EQ(sender, &nast);
        log << name;
      };
  }

  QString iniPath() const { return dir.filePath("Hlasatel.ini"); }

  QTemporaryDir dir;
  TNastaveniX nast;
  QStringList log;
};

} // namespace

TEST(NastaveniItem, NamesSectionsAndDisplayNames) {
  TNastaveniX nast;
  TNastaveniItem *unnamed = nast.Nastaveni().Add();
  TNastaveniItem *item = nast.Nastaveni().Add();
  item->setValueName("KusPol");
  EXPECT_EQ(item->StoreName(), "KusPol");
  item->setValueName("KusPol2");
  EXPECT_EQ(item->StoreName(), "KusPol2"); // followed the name
  item->setStoreName("kus_pol");
  item->setValueName("KusPol");
  EXPECT_EQ(item->StoreName(), "kus_pol"); // chosen differently: left alone
  item->setSection("");
  // An empty section assigned explicitly reads back as Data.
  EXPECT_EQ(item->Section(), "Data");
  EXPECT_EQ(unnamed->Section(), ""); // until set

  // An unnamed item is shown by its index in the collection; this one was added first, so index 0.
  EXPECT_EQ(unnamed->GetDisplayName(), QString::fromUtf8("Bez názvu index 0"));
  item->setStoreName("KusPol");
  item->setVCLType(tv_Checked);
  item->setStoreType(stINI);
  // The display name is the store name, then the value name, type and store in brackets.
  EXPECT_EQ(item->GetDisplayName(), "KusPol [KusPol, tv_Checked, stINI]");
  {
    // The box lives in an inner scope so it is destroyed before the check below.
    TCheckBoxX box;
    box.setObjectName("chbKusPol");
    item->setComponent(&box);
    // With a control bound, its object name and class name follow the store name.
    EXPECT_EQ(item->GetDisplayName(), "KusPol, chbKusPol(TCheckBoxX) [KusPol, tv_Checked, stINI]");
  }
  EXPECT_EQ(item->Component(), nullptr); // a destroyed control unbinds itself

  TNastaveniCol copy;
  copy.Add()->setValueName("stale");
  item->setValue(5);
  copy.Assign(nast.Nastaveni());
  // Assign replaced the stale item instead of appending to it: two items, as in the source
  // collection.
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(1)->ValueName(), "KusPol");
  EXPECT_EQ(copy.Items(1)->StoreName(), "KusPol");
  EXPECT_EQ(copy.Items(1)->VCLType(), tv_Caption); // only the name is copied
  EXPECT_TRUE(copy.Items(1)->Value().isEmpty());
  // An index past the end throws Error.
  EXPECT_THROW(copy.Items(2), Error);
}

TEST(NastaveniItem, LookUpByName) {
  TNastaveniX nast;
  const char *names[] = {"DataSource", "Termid", "termID", "Čas", "Say \"hi\""};
  for (const char *name : names)
    nast.Nastaveni().Add()->setValueName(QString::fromUtf8(name));
  struct Case {
    const char *name;
    int index; // -1: not found
  };
  // ASCII letters compare without case, other letters only exactly: ČAS finds Čas while čas does
  // not. With both Termid and termID present, termID finds index 1, the first match.
  const Case cases[] = {{"datasource", 0},   {"DATASOURCE", 0}, {"termid", 1}, {"termID", 1},
                        {"Čas", 3},          {"čas", -1},       {"ČAS", 3},    {"čAS", -1},
                        {"Data Source", -1}, {"", -1}};
  for (const Case &c : cases) {
    const QString name = QString::fromUtf8(c.name);
    if (c.index >= 0) {
      EXPECT_EQ(nast.ItemByValueName(name), nast.Items(c.index)) << c.name;
      continue;
    }
    // A name that is not found throws ESettingsError whose message quotes the name.
    try {
      nast.ItemByValueName(name);
      ADD_FAILURE() << c.name;
    } catch (const ESettingsError &e) {
      EXPECT_EQ(e.message(), QString::fromUtf8("Nastavení \"%1\" nebylo nalezeno.").arg(name));
    }
  }
  try {
    nast.ItemByValueName("a \"b\"");
    FAIL();
  } catch (const ESettingsError &e) {
    // Double quotes inside the name are doubled in the message, so a "b" becomes a ""b"".
    EXPECT_EQ(e.message(), QString::fromUtf8("Nastavení \"a \"\"b\"\"\" nebylo nalezeno."));
  }
}

TEST_F(NastaveniTest, OperationsWithoutWorkOnlyRaiseTheirEvents) {
  // With no items, each of the four operations only raises its before and after events, in call
  // order.
  nast.LoadConf();
  nast.SaveConf();
  nast.SetVCL();
  nast.GetVCL();
  const QStringList all = {"before load", "after load", "before save", "after save",
                           "before set",  "after set",  "before get",  "after get"};
  EXPECT_EQ(log, all);

  // Items whose store is not usable are passed over, with no file touched.
  log.clear();
  // With no INI file name, stINI items are skipped as well.
  nast.Ini.IniFile.clear();
  addItem(nast, "Format", tv_Text, stINI, "kept");
  addItem(nast, "Reg", tv_Text, stREG, "kept too"); // RegHKEY 0
  addItem(nast, "Dat", tv_Text, stDAT, "and this"); // no DatFile
  nast.LoadConf();
  nast.SaveConf();
  // Only the load and save events appear; no set or get ran here.
  EXPECT_EQ(log, all.mid(0, 4));
  EXPECT_EQ(nast.Items(0)->AsString(), "kept");
  EXPECT_EQ(nast.Items(1)->AsString(), "kept too");
  EXPECT_EQ(nast.Items(2)->AsString(), "and this");
  // An empty folder shows that no store file was created.
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(NastaveniTest, IniReadsByValueClass) {
  writeBytes(iniPath(), "[Setup]\nOne=1\nHex=0x10\nAbc=abc\nZero=0\nTermid=0x1F\nBad=x\n"
                        "UseDisp=True\nKusPol=FALSE\n");
  struct Case {
    const char *key;
    TVCLType type;
    SettingValue before;
    SettingValue after;
  };
  // For tv_Checked, a number reads as nonzero (hex included) and True or FALSE as booleans;
  // anything else keeps the current value converted through AsBoolean. tv_Value and tv_ItemIndex
  // read integers and otherwise fall back to the current value as an integer (null gives 0, "12"
  // gives 12). Text types keep the current value when the key is missing.
  const Case cases[] = {
      {"One", tv_Checked, false, true},
      {"Hex", tv_Checked, false, true},
      {"Abc", tv_Checked, true, true},     // not a number: the default
      {"Abc", tv_Checked, "False", false}, // the default read through AsBoolean
      {"Zero", tv_Checked, true, false},
      {"Missing", tv_Checked, "True", true},
      {"UseDisp", tv_Checked, false, true}, // edited by hand
      {"KusPol", tv_Checked, true, false},
      {"Termid", tv_Value, 0, 31},
      {"Bad", tv_Value, 7, 7},
      {"Missing", tv_Value, SettingValue::null(), 0},
      {"Missing", tv_ItemIndex, "12", 12},
      {"Abc", tv_Text, "dflt", "abc"},
      {"Missing", tv_Text, "current text", "current text"},
      {"Missing", tv_Caption, SettingValue(), ""},
  };
  // Each case gets a fresh item and is cleared after its load, so every load reads only one item.
  for (const Case &c : cases) {
    TNastaveniItem *item = addItem(nast, c.key, c.type, stINI, c.before);
    nast.LoadConf();
    EXPECT_EQ(item->Value(), c.after) << c.key << " " << c.type;
    nast.Nastaveni().Clear();
  }
}

TEST_F(NastaveniTest, IniWritesByValueClass) {
  addItem(nast, "KusPol", tv_Checked, stINI, "True");
  addItem(nast, "UseDisp", tv_Checked, stINI, 0);
  addItem(nast, "Termid", tv_Value, stINI, SettingValue::null());
  addItem(nast, "ItemIndex", tv_ItemIndex, stINI, "42");
  addItem(nast, "Format", tv_Text, stINI, SettingValue());
  addItem(nast, "Caption", tv_Caption, stINI, true);
  nast.SaveConf();
  // The file is created from nothing: one Setup header and keys in item order. Checked items write
  // 1 or 0 whatever form their value had, null integers write 0, and tv_Caption writes the text of
  // true, which is True.
  EXPECT_EQ(readBytes(iniPath()),
            "[Setup]\nKusPol=1\nUseDisp=0\nTermid=0\nItemIndex=42\nFormat=\nCaption=True\n");
}

TEST_F(NastaveniTest, ActiveItemIsReReadAlone) {
  writeBytes(iniPath(), "[Setup]\nA=file a\nB=file b\nC=file c\n");
  // Looking up an active item by name reloads that item alone from the file and raises the load
  // events; the other items keep "app".
  for (int activeIndex = 0; activeIndex < 3; ++activeIndex) {
    nast.Nastaveni().Clear();
    for (const char *name : {"A", "B", "C"})
      addItem(nast, name, tv_Text, stINI, "app");
    nast.Items(activeIndex)->setActive(true);
    log.clear();
    // Gives a, b or c in lower case, so the lookup also relies on matching without case.
    const QString name = QString(QChar(u'a' + activeIndex));
    EXPECT_EQ(nast.ItemByValueName(name)->AsString(), "file " + name);
    EXPECT_EQ(log, QStringList({"before load", "after load"}));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(nast.Items(i)->AsString(), i == activeIndex ? "file " + name : "app") << i;
    // A later full load reads everything again.
    nast.LoadConf();
    // (activeIndex + 1) % 3 picks an item that was not active, which only the full load could have
    // changed.
    EXPECT_EQ(nast.Items((activeIndex + 1) % 3)->AsString().left(4), "file");
  }
}

TEST_F(NastaveniTest, ActiveItemLookedUpFromTheAfterLoadHandlerDoesNotLoadAgain) {
  writeBytes(iniPath(), "[Setup]\nDispCom=/dev/ttyS1\n");
  addItem(nast, "DispCom", tv_Text)->setActive(true);
  QString port;
  int loads = 0;
  // A lookup of the active item inside the after-load handler returns the value just loaded
  // without starting another load.
  nast.OnNasAfterLoadConf = [&](QObject *) {
    ++loads;
    port = nast.ItemByValueName("DispCom")->AsString();
  };
  nast.LoadConf();
  EXPECT_EQ(port, "/dev/ttyS1");
  // Only one load ran, though the handler looked up an active item.
  EXPECT_EQ(loads, 1);
  nast.ItemByValueName("DispCom");
  // A lookup outside a load does reload the active item, so the handler runs again.
  EXPECT_EQ(loads, 2);
}

TEST_F(NastaveniTest, StoreErrorsPassAfterClosingAndTheAfterEvent) {
  nast.Dat.DatFile = "nast.dat";
  // 90 bytes of 'x' are not a record file the loader accepts, so the walk throws at the Broken
  // item.
  writeBytes(dir.filePath("nast.dat"), QByteArray(90, 'x'));
  writeBytes(iniPath(), "[Setup]\nFirst=from file\n");
  addItem(nast, "First", tv_Text, stINI, "app");
  addItem(nast, "Broken", tv_Text, stDAT, "app");
  addItem(nast, "Last", tv_Text, stINI, "app");
  try {
    nast.LoadConf();
    FAIL();
  } catch (const EInvalidOperation &e) {
    EXPECT_EQ(e.message(), "Invalid file format.");
  }
  // The after-load event is still raised while the exception passes through.
  EXPECT_EQ(log, QStringList({"before load", "after load"}));
  EXPECT_EQ(nast.Items(0)->AsString(), "from file");
  // Last keeps its value because the walk stopped at Broken before reaching it.
  EXPECT_EQ(nast.Items(2)->AsString(), "app");

  // Saving: the INI file is opened before the walk, the record file fails first.
  log.clear();
  nast.Items(0)->setAsString("saved");
  EXPECT_THROW(nast.SaveConf(), EInvalidOperation);
  EXPECT_EQ(log, QStringList({"before save", "after save"}));
  // The INI file is still written with what the walk reached: First saved, and Last absent because
  // the walk stopped at Broken.
  EXPECT_EQ(readBytes(iniPath()), "[Setup]\nFirst=saved\n");

  // A file that cannot be written ends the save the same way.
  nast.Dat.DatFile.clear();
  nast.Ini.IniFile = "no/such/folder/x.ini";
  log.clear();
  // EFileError this time, since the record store is off and the INI file itself cannot be written.
  EXPECT_THROW(nast.SaveConf(), EFileError);
  EXPECT_EQ(log, QStringList({"before save", "after save"}));
}

TEST_F(NastaveniTest, SavingIntoAReadOnlyIniChangesNothing) {
  const QByteArray before = "[Setup]\nFirst=file\n";
  writeBytes(iniPath(), before);
  // Only owner and group may read; nobody may write.
  ASSERT_TRUE(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup));
  const QFile::Permissions mode = QFile::permissions(iniPath());
  addItem(nast, "First", tv_Text, stINI, "changed");
  addItem(nast, "Second", tv_Text, stINI, "new");
  try {
    nast.SaveConf();
    FAIL();
  } catch (const EFileError &e) {
    EXPECT_TRUE(e.message().contains(iniPath())) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("read-only")) << e.message().toStdString();
  }
  // Neither the contents nor the mode changed, so not even First was written before the failure.
  EXPECT_EQ(readBytes(iniPath()), before);
  EXPECT_EQ(QFile::permissions(iniPath()), mode);
}

TEST_F(NastaveniTest, RecordFileStoreRoundTrip) {
  nast.Ini.IniFile.clear();
  // The path goes through sub, which is created next, and ends at nast.dat in the program folder,
  // where TDataFile opens it below.
  nast.Dat.DatFile = "sub/../nast.dat";
  QDir(dir.path()).mkdir("sub");
  addItem(nast, "KusPol", tv_Checked, stDAT, "True");
  addItem(nast, "Termid", tv_Value, stDAT, 12);
  addItem(nast, "Format", tv_Text, stDAT, QString::fromUtf8("kusů"));
  TNastaveniItem *other = addItem(nast, "Format", tv_Text, stDAT, "other section");
  // Two items share the name Format; the empty section puts the second under Data, so both are
  // stored apart.
  other->setSection("");
  nast.SaveConf();
  TDataFile file(dir.filePath("nast.dat"));
  EXPECT_TRUE(file.ReadBool("Setup", "KusPol", false));
  EXPECT_EQ(file.ReadString("Data", "Format", ""), "other section");

  // Every value is cleared and Termid set to 99, so the load has to overwrite each one.
  for (int i = 0; i < nast.Count(); ++i)
    nast.Items(i)->setValue(SettingValue());
  nast.Items(1)->setValue(99);
  nast.LoadConf();
  // The record store gives back typed values: KusPol returns as the boolean true, not the text it
  // was saved from.
  EXPECT_EQ(nast.Items(0)->Value(), true);
  EXPECT_EQ(nast.Items(1)->Value(), 12);
  EXPECT_EQ(nast.Items(2)->Value(), QString::fromUtf8("kusů"));
  EXPECT_EQ(nast.Items(3)->Value(), "other section");
}

TEST_F(NastaveniTest, RegistryStoreKeepsTextsAndReadsMissingAsEmpty) {
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  // Points the registry store at the temporary folder for this test; the old value is restored at
  // the end.
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  nast.Ini.IniFile.clear();
  nast.Registry.RegHKEY = HKEY_CURRENT_USER;
  nast.Registry.RegKey = "Software\\Voxtec\\Hlasatel";
  addItem(nast, "KusPol", tv_Checked, stREG, true);
  addItem(nast, "Termid", tv_Value, stREG, 3);
  nast.SaveConf();
  const RegistryKey key(HKEY_CURRENT_USER, "Software\\Voxtec\\Hlasatel", RegistryKey::Access::Read);
  // Saving stores text: a boolean as True and an integer as its digits.
  EXPECT_EQ(key.ReadString("KusPol"), "True");
  EXPECT_EQ(key.ReadString("Termid"), "3");

  TNastaveniItem *missing = addItem(nast, "Missing", tv_Text, stREG, "default ignored");
  TNastaveniItem *missingInt = addItem(nast, "MissingInt", tv_Value, stREG, 8);
  nast.LoadConf();
  // Loading gives text whatever the VCL type: KusPol comes back as "True", which AsBoolean still
  // reads as true.
  EXPECT_EQ(nast.Items(0)->Value(), "True");
  EXPECT_TRUE(nast.Items(0)->AsBoolean());
  EXPECT_EQ(nast.Items(1)->Value(), "3");
  // Missing values read as empty text, and the item's current value is dropped.
  EXPECT_EQ(missing->Value(), "");
  EXPECT_EQ(missingInt->Value(), "");
  EXPECT_THROW(missingInt->AsInteger(), EVariantError); // an empty text is no number
  qputenv("XDG_CONFIG_HOME", savedConfig);
}
