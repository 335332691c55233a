// Headless mode's message boxes go to standard error, one line each, with no raw control
// character from a chip code or a server's text.
#include "app/headless.h"
#include "data/log_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Standard error into a file while it lives.
class StderrToFile {
public:
  explicit StderrToFile(const QString &path) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "w");
    ::dup2(::fileno(file), STDERR_FILENO);
    std::fclose(file);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

private:
  int saved_;
};

TEST(HeadlessBoxes, ControlCharactersOfAMessageAreEscapedOnStandardError) {
  QTemporaryDir dir;
  const QString path = dir.filePath("stderr.txt");
  SetLogFolder(dir.path()); // the box's log line stays out of the program folder
  {
    StderrToFile redirect(path);
    HeadlessMessageBoxes().show(QStringLiteral("Čip 12\x1b[2J\r34 nevydán."), mkError);
  }
  SetLogFolder(QString());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString written = QString::fromLocal8Bit(file.readAll());
  EXPECT_TRUE(written.endsWith(QStringLiteral("Čip 12\\x1b[2J\\r34 nevydán.\n")))
      << written.toStdString();
  EXPECT_FALSE(written.contains(QChar(0x1b)));
  EXPECT_EQ(written.count(QLatin1Char('\n')), 1);
}

} // namespace
