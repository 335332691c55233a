#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>

// The command line our programs share: --help, --version and --home DIR, parsed before any
// application object exists so that they work without a display. Each program adds its own
// options before parsing.
class ProgramCommandLine {
public:
  // name: as the program is called (for messages and the help text); homeHelp: what its
  // program folder holds.
  ProgramCommandLine(const QString &name, const QString &description, const QString &homeHelp);

  void addOption(const QCommandLineOption &option) { parser_.addOption(option); }
  // Parses; an exit code when the program is to stop at once: 0 after the help or the
  // version was printed, 2 after a bad option or an unexpected argument was reported.
  std::optional<int> parse(int argc, char **argv, const char *version);

  bool isSet(const QCommandLineOption &option) const { return parser_.isSet(option); }
  QString value(const QCommandLineOption &option) const { return parser_.value(option); }
  QString home() const { return parser_.value(home_); }

private:
  QString name_;
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
  QCommandLineOption home_;
};
