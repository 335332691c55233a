#include "board/board_config.h"
#include "board/board_server.h"
#include "board/counter_watch.h"
#include "board/today_poller.h"
#include "data/text_utils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

struct Options {
  QString home;
  BoardArguments args;
};

std::optional<int> ParseOptions(int argc, char **argv, Options &options) {
  QStringList args;
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "hlasatel-board: the kitchen board. Serves a page with today's courses (ordered, handed\n"
      "out, still to hand out; in total and per serving terminal) updated live from the\n"
      "canteen database, and the health of the counters it is told about. Reads the database\n"
      "named by [Setup] DataSource of Hlasatel.ini, read-only."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption home(
      QStringLiteral("home"),
      QStringLiteral("Program folder holding Hlasatel.ini (default: $HLASATEL_HOME, else the "
                     "executable's folder when writable and not installed, else "
                     "$XDG_DATA_HOME/hlasatel)."),
      QStringLiteral("DIR"));
  const QCommandLineOption listen(
      QStringLiteral("listen"),
      QStringLiteral("Address and port to serve on (default: [Board] Listen of Hlasatel.ini, "
                     "else 127.0.0.1:8080)."),
      QStringLiteral("ADDR:PORT"));
  const QCommandLineOption counters(
      QStringLiteral("counters"),
      QStringLiteral("Status endpoints of the counters to watch, comma separated (default: "
                     "[Board] Counters of Hlasatel.ini)."),
      QStringLiteral("HOST:PORT,..."));
  parser.addOptions({help, version, home, listen, counters});
  if (!parser.parse(args)) {
    std::fprintf(stderr, "hlasatel-board: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help)) {
    std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                           QStringLiteral("hlasatel-board"))));
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("hlasatel-board %s\n", HLASATEL_VERSION);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "hlasatel-board: unexpected argument '%s' (see --help)\n",
                 qPrintable(parser.positionalArguments().first()));
    return 2;
  }
  options.home = parser.value(home);
  options.args = {parser.value(listen), parser.value(counters)};
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  if (auto exitCode = ParseOptions(argc, argv, options))
    return *exitCode;
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hlasatel-board"));
  QCoreApplication::setApplicationVersion(QStringLiteral(HLASATEL_VERSION));
  if (!options.home.isEmpty())
    SetProgramFolder(options.home);

  QString error;
  const auto config =
      ReadBoardConfig(InProgramFolder(QStringLiteral("Hlasatel.ini")), options.args, &error);
  if (!config) {
    std::fprintf(stderr, "hlasatel-board: %s\n", qUtf8Printable(error));
    return 1;
  }

  BoardServer server;
  if (!server.listen(config->listen, &error)) {
    std::fprintf(stderr, "hlasatel-board: %s\n", qUtf8Printable(error));
    return 1;
  }
  TodayPoller poller(config->connectionString, config->timeouts);
  QObject::connect(&poller, &TodayPoller::changed, &server, &BoardServer::setToday);
  CounterWatch watch(config->counters);
  QObject::connect(&watch, &CounterWatch::changed, &server, &BoardServer::setCounters);
  server.setCounters(watch.json());
  poller.start();
  watch.start();
  ListenAddress shown = config->listen;
  shown.port = server.port();
  std::fprintf(stderr, "hlasatel-board: serving http://%s/\n",
               qUtf8Printable(ListenAddressText(shown)));
  return QCoreApplication::exec();
}
