#include "data/text_utils.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("hlasatel"));
  QApplication::setApplicationVersion(QStringLiteral(HLASATEL_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Hlasatel: announces a canteen's dispensing."));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption home(QStringLiteral("home"),
                          QStringLiteral("Program folder (Hlasatel.ini, LOGS, recordings)."),
                          QStringLiteral("DIR"));
  parser.addOption(home);
  parser.process(app);
  if (parser.isSet(home))
    SetProgramFolder(parser.value(home));

  QLabel window(QStringLiteral("Stravko-Voice: program folder %1").arg(AppPath()));
  window.setWindowTitle(QStringLiteral("Stravko-Voice"));
  window.show();
  return QApplication::exec();
}
