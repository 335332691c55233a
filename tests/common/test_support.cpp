/*
 * Helpers shared by the tests. Some read required environment variables. Some wait for a
 * condition, either while running Qt events or by sleeping between checks. Others run the db
 * service script. Two classes make a database server stop answering. SilentListener is a loopback
 * socket that listens but never reads. FrozenServer stops the service's server process with
 * SIGSTOP, reading its pid from the service folder, until thaw() or destruction sends SIGCONT.
 */
#include "common/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QString RequiredEnv(const char *name) {
  const QString value = qEnvironmentVariable(name);
  // EXPECT rather than ASSERT, so the test goes on with the empty value and fails later wherever
  // that value is used.
  EXPECT_FALSE(value.isEmpty()) << name << " is not set; is the test run by ctest?";
  return value;
}

bool ProcessEventsUntil(const std::function<bool()> &condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The condition is checked once more, so one that became true just as the time ran out still
  // counts.
  return condition();
}

bool DbService(const char *action) {
  QProcess process;
  process.start(RequiredEnv("HLASATEL_DB_SCRIPT"),
                {QString::fromUtf8(action), RequiredEnv("HLASATEL_DB_SERVICE_DIR")});
  // The script gets 60 s. On timeout it is killed, reaped for up to 5 s, and the call reports
  // failure.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Listening is enough: the kernel completes the connections; nothing reads or writes.
  if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    ADD_FAILURE() << "cannot listen";
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { ::close(fd_); }

QString SilentListener::connectionString() const {
  return QStringLiteral("DRIVER=MariaDB;SERVER=127.0.0.1;PORT=%1;UID=root").arg(port_);
}

bool PollUntil(const std::function<bool()> &condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (condition())
      return true;
    QThread::msleep(50);
  }
  return condition();
}

FrozenServer::FrozenServer() {
  QFile file(RequiredEnv("HLASATEL_DB_SERVICE_DIR") + QStringLiteral("/db/pid"));
  if (file.open(QIODevice::ReadOnly))
    pid_ = file.readAll().trimmed().toInt();
  // A pid that is missing or not positive is refused, because kill would then address a process
  // group instead of the server.
  if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0)
    ADD_FAILURE() << "cannot stop the server";
  // The signal stops each thread on its way; a query sent before the last one has stopped
  // could still be answered.
  for (int i = 0; i < 500 && !allThreadsStopped(); ++i)
    QThread::msleep(10);
}

void FrozenServer::thaw() {
  if (pid_ > 0)
    ::kill(pid_, SIGCONT);
  // Clearing the pid makes a later thaw, such as the one in the destructor, send nothing.
  pid_ = 0;
}

bool FrozenServer::allThreadsStopped() const {
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid_));
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    // "pid (name) S ...": the state follows the closing parenthesis.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // For "123 (name) T 1 ...", close points at ')' and close + 2 at 'T', the stopped state. A
    // thread whose stat file cannot be opened is skipped.
    if (close < 0 || close + 2 >= text.size() || text[close + 2] != 'T')
      return false;
  }
  return true;
}
