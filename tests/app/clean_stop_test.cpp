// The program asked to stop by a signal (systemd's stop, Ctrl+C, a closed terminal): it ends
// with status 0 within 3 s, the counts of its failure runs written, its settings untouched.
#include "common/test_support.h"
#include "program_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString ReadText(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A counter whose data source does not exist: every chip code fails to take the code's lock,
// a run of one failure.
class FailingCounter {
public:
  explicit FailingCounter(bool headless) {
    QFile ini(iniPath());
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Setup]\r\nDataSource=hlasatel-stop-test\r\nUseDisp=0\r\nFormat=#ident#\r\n");
    ini.close();
    // Older than the start, so that a rewrite would show in the time too.
    QFile(iniPath()).setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime);
    iniBytes_ = ReadText(iniPath());
    iniTime_ = QFileInfo(iniPath()).lastModified();
    QStringList args{"--home", home_.path()};
    if (headless)
      args.prepend("--headless");
    program_ = std::make_unique<ProgramProcess>(args);
  }

  QString iniPath() const { return home_.filePath("Hlasatel.ini"); }
  QString log(const char *name) const { return ReadText(home_.filePath(name)); }
  bool iniUntouched() const {
    return ReadText(iniPath()) == iniBytes_ && QFileInfo(iniPath()).lastModified() == iniTime_;
  }
  ProgramProcess &program() { return *program_; }

private:
  QTemporaryDir home_;
  QString iniBytes_;
  QDateTime iniTime_;
  std::unique_ptr<ProgramProcess> program_;
};

TEST(CleanStop, EachStopSignalEndsWithStatusZeroAndTheFailureCountWritten) {
  for (const bool headless : {true, false}) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(signalNumber)) + (headless ? " (headless)" : " (window)"));
      FailingCounter counter(headless);
      // The failure at start-up; the window shows it in a box, which waits for the operator.
      ASSERT_TRUE(
          PollUntil([&] { return counter.log("LOGS/qVoice.log").contains("#ERROR"); }, 10000));
      if (headless) {
        // The start-up's failure and one of each code.
        counter.program().write("11111111\n22222222\n");
        ASSERT_TRUE(
            PollUntil([&] { return counter.log("LOGS/hlasatel.log").count("CHYBA") >= 3; }, 10000))
            << counter.log("LOGS/hlasatel.log").toStdString();
      } else {
        QThread::msleep(300);
      }

      ASSERT_TRUE(counter.program().signal(signalNumber));
      const int ms = counter.program().msUntilFinished(5000);
      EXPECT_GE(ms, 0);
      EXPECT_LT(ms, 3000);
      EXPECT_TRUE(counter.program().exitedNormally());
      EXPECT_EQ(counter.program().exitCode(), 0) << counter.program().standardError().toStdString();
      EXPECT_TRUE(counter.iniUntouched());
      if (headless) {
        const QString workLog = counter.log("LOGS/qWorkx.log");
        EXPECT_EQ(workLog.count("#ERROR"), 1) << "one failure, not two";
        EXPECT_TRUE(workLog.contains("#REPEATED : 1 more times")) << workLog.toStdString();
      }
    }
  }
}

} // namespace
