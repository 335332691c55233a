/*
 * Builds the command-line parser shared by the programs and turns a run of it into either "carry
 * on" or an exit code. The constructor registers help, version and home; the caller may add its
 * own options; parse then reads argv in the local 8-bit encoding. Errors go to stderr and help or
 * version text to stdout, and option values stay readable through the accessors.
 */
#include "data/command_line.h"

#include <QStringList>
#include <cstdio>

ProgramCommandLine::ProgramCommandLine(const QString &name, const QString &description,
                                       const QString &homeHelp)
    : name_(name), help_({QStringLiteral("h"), QStringLiteral("help")},
                         QStringLiteral("Show this help and exit.")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("Show the version and exit.")),
      home_(QStringLiteral("home"),
            QStringLiteral("Program folder holding %1 (default: $HLASATEL_HOME, else the "
                           "executable's folder when writable and not installed, else "
                           "$XDG_DATA_HOME/hlasatel).")
                .arg(homeHelp),
            QStringLiteral("DIR")) {
  parser_.setApplicationDescription(description);
  parser_.addOptions({help_, version_, home_});
}

std::optional<int> ProgramCommandLine::parse(int argc, char **argv, const char *version) {
  QStringList args;
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  const QByteArray name = name_.toLocal8Bit();
  if (!parser_.parse(args)) {
    std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(parser_.errorText()));
    return 2;
  }
  if (parser_.isSet(help_)) {
    // With no application object the help text may carry a placeholder for the executable's name,
    // so name_ is put in its place.
    std::printf("%s",
                qPrintable(parser_.helpText().replace(QStringLiteral("<executable_name>"), name_)));
    return 0;
  }
  if (parser_.isSet(version_)) {
    std::printf("%s %s\n", name.constData(), version);
    return 0;
  }
  // No positional arguments are declared, so any leftover word is an error: for "prog extra",
  // 'extra' is reported and the exit code is 2.
  if (!parser_.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "%s: unexpected argument '%s' (see --help)\n", name.constData(),
                 qPrintable(parser_.positionalArguments().first()));
    return 2;
  }
  return std::nullopt;
}
