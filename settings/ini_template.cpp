/*
 * Builds the commented settings file written on a first start. A fixed table lists the keys with
 * their starting values and Czech comments. The writer lays them out under one section header,
 * encodes the text in code page 1250 and creates the file only when none exists yet.
 */
#include "settings/ini_template.h"

#include "data/cp1250.h"
#include "data/error.h"

#include <QFile>

const std::vector<IniTemplateKey> &HlasatelIniKeys() {
  // The table is built on the first call; the returned reference stays valid for the rest of the
  // program's run.
  static const std::vector<IniTemplateKey> keys = {
      {"DataSource", "",
       "Zdroj dat ODBC (DSN) databáze jídelny z odbc.ini (ověřte: isql -v NÁZEV); bez něj "
       "Hlasatel nevydává."},
      {"Termid", "0", "Číslo výdejního terminálu pro počty porcí na displeji (0 = bez počtů)."},
      {"Format", "#ident# - - #pocet# $ks",
       "Šablona hlášení položky: #pole# z dotazu, - je pauza, $ks tvar slova kus."},
      {"KusPol", "0", "1 = pro jeden kus hlásit šablonou KusPolF."},
      {"KusPolF", "#ident#", "Šablona hlášení jednoho kusu (platí s KusPol=1)."},
      {"VydFormat", "jizvydano - #ident#", "Šablona hlášení položky, která už byla vydána."},
      {"UseDisp", "1", "1 = ukazovat položky na zákaznickém displeji."},
      {"DispCom", "",
       "Sériový port displeje: název v /dev (ttyUSB0, ttyS0) nebo celá cesta; prázdné = bez "
       "displeje."},
      {"ReaderDevice", "",
       "Čtečka čipů jen pro Hlasatel, jak ji vypíše hlasatel --list-inputs; prázdné = všechny "
       "klávesnice."},
      {"CipKod", "", "Kód čipu pro zkoušku hlášení z okna."},
      {"Filt", "", "Výběr filtru počtů; zapisuje jej dialog Filtr."},
      {"SQLF", "", "Podmínka SQL počtů; zapisuje ji dialog Filtr."},
      {"DbTimeout", "5", "Sekundy na připojení k databázi a na každé čtení a zápis."},
      {"RepeatWindow", "3", "Sekundy, po které se čip přečtený znovu na tomto terminálu nehlásí."},
      {"VyrovnatHlasitost", "0", "1 = nahrávky vyrovnat na cílovou hlasitost."},
      {"CilovaHlasitost", "-18", "Cílová hlasitost nahrávek v LUFS."},
      {"PlynuleSpojovani", "0", "1 = nahrávky spojovat bez mezer."},
      {"SyntezaSlov", "0", "1 = chybějící slova vyslovit syntézou řeči."},
      {"StatusPort", "",
       "Stav terminálu přes HTTP (/status, /metrics): prázdné = vypnuto, 8081 = jen z tohoto "
       "počítače."},
  };
  return keys;
}

bool WriteIniTemplate(const QString &fileName, const QString &section,
                      const std::vector<IniTemplateKey> &keys) {
  // Each entry becomes a comment line starting with ';' followed by a key=value line, all with LF
  // line breaks; the Termid entry, for example, gives its comment and then Termid=0.
  QString text = QStringLiteral("; Nastavení Hlasatele (kódování Windows-1250). Řádky se "
                                "středníkem jsou poznámky.\n"
                                "; Soubor vznikl při prvním spuštění: doplňte DataSource a "
                                "spusťte Hlasatel znovu.\n\n[%1]\n")
                     .arg(section);
  for (const IniTemplateKey &entry : keys)
    text += QStringLiteral("; %1\n%2=%3\n").arg(entry.comment, entry.key, entry.value);

  // NewOnly: a file that appears meanwhile (another counter starting) is kept, not replaced.
  QFile file(fileName);
  // NewOnly makes the open fail when the file already exists; only in that case is false returned,
  // and any other failure to open is an error.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (file.exists())
      return false;
    throw EFileError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
  }
  const QByteArray bytes = toCp1250(text);
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString why = file.errorString();
    // A partly written file is removed so that the next start does not find it and skip writing
    // the template.
    file.remove();
    throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, why));
  }
  return true;
}
