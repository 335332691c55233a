/*
 * Starts the board: it reads the command line, then the configuration, opens the HTTP server, and
 * wires the database poller and the counter watch to the server through their changed signals. A
 * step that fails prints one line to standard error and ends the program with 1 before any later
 * step runs. Both connections are made before either source starts, so their first results reach
 * the server. The counters' current JSON is also handed over once before the watch starts.
 */
#include "board/board_config.h"
#include "board/board_server.h"
#include "board/counter_watch.h"
#include "board/today_poller.h"
#include "data/command_line.h"
#include "data/text_utils.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// What the command line gives main: the program folder (empty when not given) and the listen and
// counters values passed on to ReadBoardConfig.
struct Options {
  QString home;
  BoardArguments args;
};

// Returns an exit code when the parse says the program should end now; nullopt means options is
// filled and main goes on.
std::optional<int> ParseOptions(int argc, char **argv, Options &options) {
  ProgramCommandLine commandLine(
      QStringLiteral("hlasatel-board"),
      QStringLiteral(
          "hlasatel-board: the kitchen board. Serves a page with today's courses (ordered, handed\n"
          "out, still to hand out; in total and per serving terminal) updated live from the\n"
          "canteen database, and the health of the counters it is told about. Reads the database\n"
          "named by [Setup] DataSource of Hlasatel.ini, read-only."),
      QStringLiteral("Hlasatel.ini"));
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
  commandLine.addOption(listen);
  commandLine.addOption(counters);
  if (auto exitCode = commandLine.parse(argc, argv, HLASATEL_VERSION))
    return exitCode;
  options.home = commandLine.home();
  options.args = {commandLine.value(listen), commandLine.value(counters)};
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
  // The folder must be set before InProgramFolder below locates Hlasatel.ini; without a home the
  // default folder stands.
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
  // The poller emits from its own thread, so this signal reaches the server's thread queued.
  QObject::connect(&poller, &TodayPoller::changed, &server, &BoardServer::setToday);
  CounterWatch watch(config->counters);
  QObject::connect(&watch, &CounterWatch::changed, &server, &BoardServer::setCounters);
  server.setCounters(watch.json());
  poller.start();
  watch.start();
  // The printed address takes the port the server reports rather than the configured one.
  ListenAddress shown = config->listen;
  shown.port = server.port();
  std::fprintf(stderr, "hlasatel-board: serving http://%s/\n",
               qUtf8Printable(ListenAddressText(shown)));
  return QCoreApplication::exec();
}
