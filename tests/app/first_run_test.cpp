// The program's first start: a program folder it cannot use ends it in both modes; without
// windows, a data source that is not set (or cannot be used) ends it with a message that says
// where to set it, and a missing settings file is written as a commented template.
#include "program_process.h"

#include "app/first_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the program in each mode with folders and settings files it must refuse, then checks its
// standard error, its exit code and what it leaves in the program folder. Each case gets its own
// temporary folder, so no run sees another's settings file or logs. ReadFile returns an empty
// array when the file cannot be opened, so a missing file compares as empty instead of failing the
// test.
QByteArray ReadFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each case that must end has to name DataSource, the [Setup] section, the settings file's full
// path and its own phrase. The unreachable case must instead still be running when its wait ends.
TEST(FirstRun, HeadlessWithoutADataSourceEndsWithWhereToSetIt) {
  const struct {
    const char *name;
    const char *ini; // nullptr: no settings file
    int exitCode;    // -1: keeps serving
    const char *says;
  } cases[] = {
      {"no settings file", nullptr, kExitConfig, "has been written"},
      {"no DataSource key", "[Setup]\r\nTermid=1\r\n", kExitConfig, "missing or empty"},
      {"empty DataSource", "[Setup]\r\nDataSource=\r\n", kExitConfig, "missing or empty"},
      {"only commas", "[Setup]\r\nDataSource= , \r\n", kExitConfig, "missing or empty"},
      {"DataSource in another section", "[Other]\r\nDataSource=canteen\r\n", kExitConfig,
       "missing or empty"},
      {"refused characters", "[Setup]\r\nDataSource=canteen;PORT=1\r\n", kExitConfig,
       "may not contain"},
      {"set but unreachable", "[Setup]\r\nDataSource=hlasatel-first-run-test\r\nUseDisp=0\r\n", -1,
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString iniPath = QDir(home.path()).absoluteFilePath("Hlasatel.ini");
    if (c.ini) {
      QFile ini(iniPath);
      ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
      ini.write(c.ini);
    }
    ProgramProcess program({"--headless", "--home", home.path()});
    // A case that must keep running waits only 1500 ms, because a longer wait proves nothing more.
    // A case that must end gets 5000 ms. A result of -1 means it was still running.
    const int ms = program.msUntilFinished(c.exitCode < 0 ? 1500 : 5000);
    const QString said = program.standardError();
    if (c.exitCode < 0) {
      EXPECT_EQ(ms, -1) << "an unreachable data source keeps the counter up: "
                        << said.toStdString();
      // The source is set, only unreachable, so the message for an unset source would be wrong
      // here.
      EXPECT_FALSE(said.contains("no data source")) << said.toStdString();
      continue;
    }
    ASSERT_GE(ms, 0) << "still running";
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), c.exitCode) << said.toStdString();
    for (const QString &named :
         {QString("DataSource"), QString("[Setup]"), iniPath, QString::fromLatin1(c.says)})
      EXPECT_TRUE(said.contains(named)) << named.toStdString() << " in: " << said.toStdString();
    // Without a file, the program writes a template. It must open with a ";" comment line and hold
    // an empty DataSource key under [Setup], with plain "\n" line ends.
    if (!c.ini) {
      const QByteArray written = ReadFile(iniPath);
      EXPECT_TRUE(written.contains("\n[Setup]\n") && written.contains("\nDataSource=\n") &&
                  written.startsWith(";"))
          << written.toStdString();
    } else {
      EXPECT_EQ(ReadFile(iniPath), QByteArray(c.ini)) << "an existing file is left alone";
    }
    // A settings problem ends the program before it serves anything, so no LOGS folder may exist.
    EXPECT_FALSE(QDir(home.path()).exists("LOGS")) << "nothing served, nothing logged";
  }
}

TEST(FirstRun, WindowWithoutADataSourceKeepsRunningForTheOperatorToPickOne) {
  QTemporaryDir home;
  ProgramProcess program({"--home", home.path()});
  // -1 after 1500 ms: the window stays up without a data source and writes no settings until the
  // operator saves.
  EXPECT_EQ(program.msUntilFinished(1500), -1) << program.standardError().toStdString();
  EXPECT_FALSE(QFile::exists(home.filePath("Hlasatel.ini")))
      << "the window writes settings only when they are saved";
}

TEST(FirstRun, ProgramFolderThatCannotBeUsedEndsEitherMode) {
  QTemporaryDir scratch;
  const QString file = scratch.filePath("a-file");
  // The file is created empty so that it blocks both a folder of that name and any path below it.
  QFile(file).open(QIODevice::WriteOnly);
  const struct {
    const char *name;
    QString home;
    const char *says;
  } cases[] = {
      {"cannot be created", "/proc/hlasatel-x", "cannot be created"},
      {"a file in the way", file, "cannot be created"},
      {"below a file", file + "/sub", "cannot be created"},
      {"not writable, even for root", "/proc", "cannot be written"},
  };
  for (const auto &c : cases) {
    // Each folder is tried with and without --headless. Both modes must end with the same exit
    // code and name the folder.
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (headless ? " (headless)" : " (window)"));
      QStringList args{"--home", c.home};
      if (headless)
        args.prepend("--headless");
      ProgramProcess program(args);
      ASSERT_GE(program.msUntilFinished(5000), 0) << "still running";
      const QString said = program.standardError();
      EXPECT_EQ(program.exitCode(), kExitCantCreate) << said.toStdString();
      EXPECT_TRUE(said.contains(c.home) && said.contains(c.says)) << said.toStdString();
    }
  }
}

} // namespace
