// Saves the program's settings to the INI file given as the only argument, over and over,
// until it is killed. Save n writes every text item as a run of 10,000 copies of one letter
// (the n-th of the alphabet, cycling), so a reader can tell a whole value from a torn one.
// Prints "saving" once the first save is done.

#include "settings/nastaveni_x.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2)
    return 2;
  TNastaveniX nast;
  nast.Ini.IniFile = QString::fromLocal8Bit(argv[1]);
  for (const char *name : {"KusPolF", "Format", "VydFormat", "Filt", "SQLF"}) {
    TNastaveniItem *item = nast.Nastaveni().Add();
    item->setValueName(QString::fromLatin1(name));
    item->setSection("Setup");
    item->setStoreType(stINI);
    item->setVCLType(tv_Text);
  }
  for (int n = 0;; ++n) {
    const QString value = QString(QChar(u'A' + n % 26)).repeated(10000);
    for (int i = 0; i < nast.Count(); ++i)
      nast.Items(i)->setAsString(value);
    nast.SaveConf();
    if (n == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
