#include "app/database_check.h"
#include "app/first_run.h"
#include "app/headless.h"
#include "app/qt_message_boxes.h"
#include "app/stop_deadline.h"
#include "app/stop_when_idle.h"
#include "app/top_level.h"
#include "app/udata.h"
#include "app/ufmain.h"
#include "app/unix_signals.h"
#include "data/command_line.h"
#include "data/error.h"
#include "data/log_file.h"
#include "data/text_utils.h"
#include "reader/hook_events.h"
#include "reader/hook_kb.h"
#include "reader/input_devices.h"
#include "reader/session_kind.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

struct Options {
  bool headless = false;
  bool checkDatabase = false;
  QString home;
};

// Parses the command line before any application object exists, so --help and --version
// work without a display. Returns an exit code when the program is to stop.
std::optional<int> ParseOptions(int argc, char **argv, Options &options) {
  ProgramCommandLine commandLine(
      QStringLiteral("hlasatel"),
      QStringLiteral(
          "Hlasatel: announces a canteen's dispensing. A chip read shows today's items on the\n"
          "customer display, speaks them from the voice clips of the database and marks them\n"
          "as handed out."),
      QStringLiteral("Hlasatel.ini, LOGS and the recordings"));
  const QCommandLineOption headless(
      QStringLiteral("headless"),
      QStringLiteral("Run the counter without windows: the chip reader through the "
                     "system-wide key sources, each line on standard input announced as a "
                     "chip code, errors to standard error and LOGS/hlasatel.log."));
  const QCommandLineOption listInputs(
      QStringLiteral("list-inputs"),
      QStringLiteral("List the keyboards and readers among the input devices (name, "
                     "vendor:product, where plugged in, whether this user may read them, and "
                     "their /dev/input/by-id links) and exit. ReaderDevice in Hlasatel.ini takes "
                     "a path, a link, a name or vendor:product of this list."));
  const QCommandLineOption checkDatabase(
      QStringLiteral("check-database"),
      QStringLiteral("Report the indexes the program's queries would use and the database of "
                     "DataSource lacks, with the SQL that adds each, and exit: 0 when none is "
                     "missing, 1 when one is, 2 when the database cannot be reached. Never "
                     "changes the database."));
  for (const QCommandLineOption &option : {headless, listInputs, checkDatabase})
    commandLine.addOption(option);
  if (auto exitCode = commandLine.parse(argc, argv, HLASATEL_VERSION))
    return exitCode;
  if (commandLine.isSet(listInputs)) {
    int shown = 0;
    for (const InputDevice &device : ListInputDevices())
      if (device.keyboard && ++shown)
        std::printf("%s", qUtf8Printable(DescribeInputDevice(device)));
    if (!shown)
      std::printf("no keyboard or reader among the input devices (/sys/class/input)\n");
    return 0;
  }
  options.headless = commandLine.isSet(headless);
  options.checkDatabase = commandLine.isSet(checkDatabase);
  options.home = commandLine.home();
  return std::nullopt;
}

// Tells the operator (the terminal, or the journal of a service) what the reader can see.
void ReportReader() {
  std::fprintf(stderr, "hlasatel: %s\nhlasatel: %s\n", qUtf8Printable(SessionReport()),
               qUtf8Printable(HookKBReport()));
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
         !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A stop signal ends the program within 3 s: what is left after this is for writing the
// failure counts.
constexpr int kStopDeadlineMs = 2500;

// The program folder and, without windows, the data source: what must be there before
// serving. Returns an exit code when the program cannot serve.
std::optional<int> CheckFirstRun(const Options &options) {
  const QString folder = AppPath();
  if (auto problem = ProgramFolderProblem(folder)) {
    std::fprintf(stderr, "hlasatel: %s\n", qUtf8Printable(*problem));
    return kExitCantCreate;
  }
  // The window has its own field for the data source.
  if (!options.headless)
    return std::nullopt;
  try {
    if (auto problem = HeadlessDataSourceProblem(folder + kSettingsFileName)) {
      std::fprintf(stderr, "hlasatel: %s\n", qUtf8Printable(*problem));
      return kExitConfig;
    }
  } catch (const EFileError &error) {
    std::fprintf(stderr, "hlasatel: %s\n", qUtf8Printable(error.message()));
    return kExitCantCreate;
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  if (auto exitCode = ParseOptions(argc, argv, options))
    return *exitCode;
  if (options.checkDatabase) {
    QCoreApplication app(argc, argv);
    if (!options.home.isEmpty())
      SetProgramFolder(options.home);
    return CheckDatabase(AppPath() + QStringLiteral("Hlasatel.ini"), stdout, stderr);
  }
  if (options.headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!options.headless && !HasDisplay()) {
    std::fprintf(stderr, "hlasatel: no display (DISPLAY is not set); run with --headless to "
                         "serve without windows\n");
    return 1;
  }

  // Declared first so that it outlives everything a stop may wait for.
  StopDeadline stopDeadline(kStopDeadlineMs, EndAllFailureRuns);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("hlasatel"));
  QApplication::setApplicationVersion(QStringLiteral(HLASATEL_VERSION));
  if (!options.home.isEmpty())
    SetProgramFolder(options.home);
  if (auto exitCode = CheckFirstRun(options))
    return *exitCode;
  RegisterHookMessages();

  HeadlessMessageBoxes headlessBoxes;
  QtMessageBoxes windowBoxes;
  SetMessageBoxes(options.headless ? static_cast<MessageBoxes *>(&headlessBoxes) : &windowBoxes);

  // Nothing is saved on the way out; the failure counts are written as the data module goes.
  std::unique_ptr<Tdat> dat;
  StopWhenIdle stopWhenIdle([&] { return dat && dat->Announcing(); },
                            [] { QCoreApplication::quit(); });
  UnixStopSignals stopSignals(&stopDeadline);
  QObject::connect(&stopSignals, &UnixStopSignals::stopRequested,
                   [&](int) { stopWhenIdle.Request(); });

  RunReported([&] { dat = std::make_unique<Tdat>(); });
  if (!dat)
    return 1;
  dat->status.Serve(dat->nast.ItemByValueName(QStringLiteral("StatusPort"))->AsString());
  QObject::connect(dat.get(), &Tdat::announcingChanged,
                   [&](bool announcing) { stopWhenIdle.AnnouncingChanged(announcing); });
  // A stop asked for while starting (a box's own loop ended by it) ends the program here.
  const auto serve = [&] { return stopWhenIdle.Requested() ? 0 : QApplication::exec(); };

  if (options.headless) {
    HeadlessCounter counter(*dat);
    counter.Start(); // the hub reports what could not start; standard input works anyway
    ReportReader();
    std::fprintf(stderr, "hlasatel: serving from %s; type a chip code and Enter\n",
                 qPrintable(dat->ProgramFolder()));
    return serve();
  }

  std::unique_ptr<TfMain> fMain;
  RunReported([&] { fMain = std::make_unique<TfMain>(*dat); });
  if (!fMain)
    return 1;
  ReportReader();
  fMain->show();
  return serve();
}
