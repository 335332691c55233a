#include "data/cp1250.h"
#include "file_helpers.h"
#include "settings/ini_file.h"
#include "settings/nastaveni_x.h"
#include "test_controls.h"
#include "test_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TNastaveniItem *bind(TNastaveniX &nast, const QString &name, TVCLType type, QObject *control,
                     const SettingValue &value = {}) {
  TNastaveniItem *item = nast.Nastaveni().Add();
  item->setValueName(name);
  item->setVCLType(type);
  item->setStoreType(stINI);
  item->setSection("Setup");
  item->setComponent(control);
  item->setValue(value);
  return item;
}

// The program's settings window in small: its eleven items bound as the main window binds them.
struct ProgramSettings {
  explicit ProgramSettings(const QString &folder) {
    const std::pair<QWidget *, const char *> names[] = {{&chbKusPol, "chbKusPol"},
                                                        {&eKusPol, "eKusPol"},
                                                        {&eFormat, "eFormat"},
                                                        {&cbDataSource, "cbDataSource"},
                                                        {&eVydFormat, "eVydFormat"},
                                                        {&eKodCipu, "eKodCipu"},
                                                        {&ccb, "ccb"},
                                                        {&cgbDisplay, "cgbDisplay"},
                                                        {&seIdTerm, "seIdTerm"}};
    for (const auto &[widget, name] : names)
      widget->setObjectName(name);
    nast.setObjectName("nast");
    nast.setProgramFolder(folder);
    nast.Ini.IniFile = "Hlasatel.ini";
    bind(nast, "KusPol", tv_Checked, &chbKusPol, 0);
    bind(nast, "KusPolF", tv_Text, &eKusPol);
    bind(nast, "Format", tv_Text, &eFormat);
    bind(nast, "DataSource", tv_Text, &cbDataSource);
    bind(nast, "VydFormat", tv_Text, &eVydFormat);
    bind(nast, "CipKod", tv_Text, &eKodCipu);
    bind(nast, "DispCom", tv_Text, &ccb);
    bind(nast, "UseDisp", tv_Checked, &cgbDisplay, 0);
    bind(nast, "Termid", tv_Value, &seIdTerm, 0);
    bind(nast, "Filt", tv_Text, nullptr, "");
    bind(nast, "SQLF", tv_Text, nullptr, "");
  }

  TCheckBoxX chbKusPol, cgbDisplay;
  TEditX eKusPol, eFormat, eVydFormat, eKodCipu;
  TComboBoxX cbDataSource, ccb;
  TSpinEditX seIdTerm;
  TNastaveniX nast;
};

} // namespace

TEST(Binding, ProgramSettingsSurviveTheWindowAndTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Hlasatel.ini");
  const QString handWritten =
      QString::fromUtf8("; Nastavení výdejního místa – psáno ručně\r\n"
                        "[Setup]\r\n"
                        "KusPol=1\r\n"
                        "KusPolF=#ident# kus\r\n"
                        "Format=#ident# - - #pocet# $ks\r\n"
                        "DataSource=jídelna\r\n"
                        "; šablona pro již vydané položky\r\n"
                        "VydFormat=již vydáno - #ident#\r\n"
                        "DispCom=/dev/ttyUSB0\r\n"
                        "UseDisp=0x10\r\n"
                        "Termid=3\r\n"
                        "Filt=DatumDen=21.9.2010,\"Kateg=1,1,4\",\"Spec=0,0,0\"\r\n"
                        "\r\n"
                        "[Tiskárna]\r\n"
                        "Název=Účtenková č. 2\r\n");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toCp1250(handWritten));
  }

  ProgramSettings s(dir.path());
  s.nast.LoadConf();
  s.nast.SetVCL();
  EXPECT_TRUE(s.chbKusPol.checked);
  EXPECT_EQ(s.eKusPol.text, "#ident# kus");
  EXPECT_EQ(s.cbDataSource.text, QString::fromUtf8("jídelna"));
  EXPECT_EQ(s.eVydFormat.text, QString::fromUtf8("již vydáno - #ident#"));
  EXPECT_EQ(s.eKodCipu.text, ""); // missing key: no value
  EXPECT_TRUE(s.cgbDisplay.checked);
  EXPECT_EQ(s.seIdTerm.value, 3);
  EXPECT_EQ(s.nast.ItemByValueName("filt")->AsString(),
            "DatumDen=21.9.2010,\"Kateg=1,1,4\",\"Spec=0,0,0\"");
  EXPECT_EQ(s.nast.ItemByValueName("SQLF")->AsString(), "");

  // The operator edits the window, the filter dialog sets its two texts, the settings are saved
  // as the save action does it.
  s.chbKusPol.checked = false;
  s.eFormat.text = QString::fromUtf8("#ident# – #pocet# $ks");
  s.seIdTerm.value = 12;
  // The filter's condition pieces each end in a blank, so the value does too.
  const QString condition =
      QString("AND ts.kategorie_id IN (1,4) ").repeated(344) + QString("AND ts.x IN (1,22,3333) ");
  ASSERT_EQ(condition.size(), 10000);
  s.nast.ItemByValueName("SQLF")->setAsString(condition);
  s.nast.ItemByValueName("Filt")->setAsString("\"Kateg=1,1,4\"");
  s.nast.GetVCL();
  EXPECT_EQ(s.nast.ItemByValueName("KusPol")->Value(), "False");
  EXPECT_EQ(s.nast.ItemByValueName("Termid")->Value(), "12");
  s.nast.SaveConf();
  s.nast.LoadConf();

  ProgramSettings fresh(dir.path());
  fresh.nast.LoadConf();
  for (ProgramSettings *p : {&s, &fresh}) {
    TNastaveniX &n = p->nast;
    EXPECT_FALSE(n.ItemByValueName("KusPol")->AsBoolean());
    EXPECT_TRUE(n.ItemByValueName("UseDisp")->AsBoolean());
    EXPECT_EQ(n.ItemByValueName("Termid")->AsInteger(), 12);
    EXPECT_EQ(n.ItemByValueName("Format")->AsString(), QString::fromUtf8("#ident# – #pocet# $ks"));
    EXPECT_EQ(n.ItemByValueName("DataSource")->AsString(), QString::fromUtf8("jídelna"));
    EXPECT_EQ(n.ItemByValueName("SQLF")->AsString(), condition);
    EXPECT_EQ(n.ItemByValueName("Filt")->AsString(), "\"Kateg=1,1,4\"");
  }

  const QByteArray bytes = readBytes(path);
  EXPECT_TRUE(bytes.startsWith(toCp1250(
      QString::fromUtf8("; Nastavení výdejního místa – psáno ručně\r\n[Setup]\r\nKusPol=0\r\n"))));
  EXPECT_TRUE(bytes.contains(toCp1250(QString::fromUtf8(
      "DataSource=jídelna\r\n; šablona pro již vydané položky\r\nVydFormat=již vydáno - "))));
  EXPECT_TRUE(bytes.contains("UseDisp=1\r\nTermid=12\r\n"));
  EXPECT_TRUE(bytes.endsWith(
      toCp1250(QString::fromUtf8("CipKod=\r\nSQLF=\"") + condition +
               QString::fromUtf8("\"\r\n\r\n[Tiskárna]\r\nNázev=Účtenková č. 2\r\n"))));
  EXPECT_FALSE(bytes.contains("\xc3")); // no UTF-8 crept in
}

TEST(Binding, PropertiesAsText) {
  TNastaveniX nast;
  TCheckBoxX box;
  TSpinEditX spin;
  TComboBoxX combo;
  TLabelX label;
  TShapeX shape;
  TNastaveniItem *checked = bind(nast, "Checked", tv_Checked, &box, "true");
  TNastaveniItem *value = bind(nast, "Value", tv_Value, &spin, SettingValue::null());
  TNastaveniItem *index = bind(nast, "Index", tv_ItemIndex, &combo, "4");
  TNastaveniItem *selected = bind(nast, "Selected", tv_SelIntValue, &combo, -2);
  TNastaveniItem *caption = bind(nast, "Caption", tv_Caption, &label, QString::fromUtf8("Čeština"));
  TNastaveniItem *shaped = bind(nast, "Shape", tv_ItemIndex, &shape, "stEllipse");
  TNastaveniItem *free = bind(nast, "Free", tv_Checked, nullptr, "not a boolean");

  nast.SetVCL();
  EXPECT_TRUE(box.checked);
  EXPECT_EQ(checked->Value(), true); // normalised
  EXPECT_EQ(spin.value, 0);
  EXPECT_EQ(value->Value(), 0);
  EXPECT_EQ(combo.itemIndex, 4);
  EXPECT_EQ(combo.selectedIntValue, -2);
  EXPECT_EQ(label.caption, QString::fromUtf8("Čeština"));
  EXPECT_EQ(shape.shape, TShapeX::stEllipse);
  EXPECT_EQ(free->Value(), "not a boolean"); // no control: left alone

  box.checked = false;
  spin.value = 77;
  combo.itemIndex = -1;
  shape.shape = TShapeX::stCircle;
  label.caption = "x";
  nast.GetVCL();
  EXPECT_EQ(checked->Value(), "False");
  EXPECT_FALSE(checked->AsBoolean());
  EXPECT_EQ(value->Value(), "77");
  EXPECT_EQ(index->Value(), "-1");
  EXPECT_EQ(selected->Value(), "-2");
  EXPECT_EQ(caption->Value(), "x");
  EXPECT_EQ(shaped->Value(), "stCircle");

  shaped->setValue(2);
  nast.SetVCL();
  EXPECT_EQ(shape.shape, TShapeX::stEllipse);

  struct Case {
    TNastaveniItem *item;
    SettingValue value;
  };
  const Case bad[] = {{checked, ""}, {checked, "ano"}, {value, "12x"}, {shaped, "stSquare"}};
  for (const Case &c : bad) {
    const SettingValue saved = c.item->Value();
    c.item->setValue(c.value);
    EXPECT_THROW(nast.SetVCL(), EVariantError) << c.item->ValueName().toStdString();
    c.item->setValue(saved);
  }
}

TEST(Binding, ControlWithoutThePropertyStopsTheWalk) {
  TNastaveniX nast;
  TEditX edit;
  edit.setObjectName("eKusPol");
  TEditX later;
  TLabelX label;
  label.setObjectName("lRead");
  TNastaveniItem *first = bind(nast, "First", tv_Text, &edit, "before");
  TNastaveniItem *faulty = bind(nast, "KusPol", tv_Checked, &edit, "True");
  TNastaveniItem *after = bind(nast, "After", tv_Text, &later, "untouched");
  bool afterEvent = false;
  nast.OnNasAfterGetVCL = nast.OnNasAfterSetVCL = [&](QObject *) { afterEvent = true; };
  edit.text = "from edit";
  later.text = "from later";

  const QString message =
      QString::fromUtf8("Chyba pole \"KusPol, eKusPol(TEditX) [KusPol, tv_Checked, stINI]\".\r\n"
                        "Komponenta \"eKusPol\"\r\n"
                        "nemá zveřejněnou vlastnost \"Checked\".");
  try {
    nast.GetVCL();
    FAIL();
  } catch (const ESettingsError &e) {
    EXPECT_EQ(e.message(), message);
  }
  EXPECT_EQ(first->Value(), "from edit");
  EXPECT_EQ(faulty->Value(), 0);
  EXPECT_EQ(after->Value(), "untouched");
  EXPECT_FALSE(afterEvent);

  faulty->setValue("True");
  try {
    nast.SetVCL();
    FAIL();
  } catch (const ESettingsError &e) {
    EXPECT_EQ(e.message(), message);
  }
  EXPECT_EQ(faulty->Value(), "True");
  EXPECT_EQ(later.text, "from later");
  EXPECT_FALSE(afterEvent);

  // Quotes in the names are doubled; a read-only property is reported on writing.
  nast.Nastaveni().Clear();
  label.setObjectName("l\"q\"");
  bind(nast, "Say \"x\"", tv_Value, &label);
  try {
    nast.GetVCL();
    FAIL();
  } catch (const ESettingsError &e) {
    EXPECT_TRUE(e.message().startsWith("Chyba pole \"Say \"\"x\"\", l\"\"q\"\"(TLabelX)"));
    EXPECT_TRUE(e.message().contains("Komponenta \"l\"\"q\"\"\"\r\n"));
  }
  nast.Nastaveni().Clear();
  bind(nast, "ReadOnly", tv_Text, &label, "new");
  EXPECT_THROW(nast.SetVCL(), Error);
}
