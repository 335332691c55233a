#include "app/headless.h"
#include "app/qt_message_boxes.h"
#include "app/top_level.h"
#include "app/udata.h"
#include "app/ufmain.h"
#include "data/text_utils.h"
#include "reader/hook_events.h"
#include "reader/hook_kb.h"
#include "reader/input_devices.h"
#include "reader/session_kind.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

namespace {

struct Options {
  bool headless = false;
  QString home;
};

// Parses the command line before any application object exists, so --help and --version
// work without a display. Returns an exit code when the program is to stop.
std::optional<int> ParseOptions(int argc, char **argv, Options &options) {
  QStringList args;
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Hlasatel: announces a canteen's dispensing. A chip read shows today's items on the\n"
      "customer display, speaks them from the voice clips of the database and marks them\n"
      "as handed out."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption home(
      QStringLiteral("home"),
      QStringLiteral("Program folder holding Hlasatel.ini, LOGS and the recordings "
                     "(default: $HLASATEL_HOME, else the executable's folder when writable and "
                     "not installed, else $XDG_DATA_HOME/hlasatel)."),
      QStringLiteral("DIR"));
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
  parser.addOptions({help, version, home, headless, listInputs});
  if (!parser.parse(args)) {
    std::fprintf(stderr, "hlasatel: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help)) {
    std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                           QStringLiteral("hlasatel"))));
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("hlasatel %s\n", HLASATEL_VERSION);
    return 0;
  }
  if (parser.isSet(listInputs)) {
    int shown = 0;
    for (const InputDevice &device : ListInputDevices())
      if (device.keyboard && ++shown)
        std::printf("%s", qUtf8Printable(DescribeInputDevice(device)));
    if (!shown)
      std::printf("no keyboard or reader among the input devices (/sys/class/input)\n");
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "hlasatel: unexpected argument '%s' (see --help)\n",
                 qPrintable(parser.positionalArguments().first()));
    return 2;
  }
  options.headless = parser.isSet(headless);
  options.home = parser.value(home);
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

} // namespace

int main(int argc, char **argv) {
  Options options;
  if (auto exitCode = ParseOptions(argc, argv, options))
    return *exitCode;
  if (options.headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!options.headless && !HasDisplay()) {
    std::fprintf(stderr, "hlasatel: no display (DISPLAY is not set); run with --headless to "
                         "serve without windows\n");
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("hlasatel"));
  QApplication::setApplicationVersion(QStringLiteral(HLASATEL_VERSION));
  if (!options.home.isEmpty())
    SetProgramFolder(options.home);
  RegisterHookMessages();

  HeadlessMessageBoxes headlessBoxes;
  QtMessageBoxes windowBoxes;
  SetMessageBoxes(options.headless ? static_cast<MessageBoxes *>(&headlessBoxes) : &windowBoxes);

  std::unique_ptr<Tdat> dat;
  RunReported([&] { dat = std::make_unique<Tdat>(); });
  if (!dat)
    return 1;
  dat->status.Serve(dat->nast.ItemByValueName(QStringLiteral("StatusPort"))->AsString());

  if (options.headless) {
    HeadlessCounter counter(*dat);
    counter.Start(); // the hub reports what could not start; standard input works anyway
    ReportReader();
    std::fprintf(stderr, "hlasatel: serving from %s; type a chip code and Enter\n",
                 qPrintable(dat->ProgramFolder()));
    return QApplication::exec();
  }

  std::unique_ptr<TfMain> fMain;
  RunReported([&] { fMain = std::make_unique<TfMain>(*dat); });
  if (!fMain)
    return 1;
  ReportReader();
  fMain->show();
  return QApplication::exec();
}
