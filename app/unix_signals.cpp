/*
 * Installs one process-wide handler for the three stop signals; it can reach only the two
 * descriptors kept at namespace scope, because a signal handler gets no object. The constructor
 * publishes those descriptors before installing the handler, and the destructor restores default
 * handling before clearing and closing them, so the handler never writes to a closed descriptor.
 * If the pipe cannot be made, no handler is installed and the signals keep their default action.
 */
#include "app/unix_signals.h"

#include "app/stop_deadline.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Set before the handler is installed and cleared after it is removed.
int notifyFd = -1;
int deadlineFd = -1;

void OnStopSignal(int signalNumber) {
  const int savedErrno = errno;
  // One byte per signal; the three signal numbers handled fit in a char.
  const char number = char(signalNumber);
  // The pipe is non-blocking, so when it is full the byte is dropped rather than blocking inside
  // the handler.
  [[maybe_unused]] auto written = write(notifyFd, &number, 1);
  if (deadlineFd >= 0)
    written = write(deadlineFd, &number, 1);
  // The interrupted code sees its own errno, not whatever write left.
  errno = savedErrno;
}

} // namespace

UnixStopSignals::UnixStopSignals(StopDeadline *deadline, QObject *parent) : QObject(parent) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    qWarning("Stop signals: no pipe (%s); SIGTERM, SIGINT and SIGHUP end the program at once",
             strerror(errno));
    return;
  }
  notifyFd = pipe_[1];
  deadlineFd = deadline ? deadline->armFd() : -1;
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UnixStopSignals::readPipe);
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (int signalNumber : kStopSignals)
    sigaction(signalNumber, &action, nullptr);
}

UnixStopSignals::~UnixStopSignals() {
  // A negative read end means the constructor installed nothing.
  if (pipe_[0] < 0)
    return;
  for (int signalNumber : kStopSignals)
    signal(signalNumber, SIG_DFL);
  notifyFd = deadlineFd = -1;
  delete notifier_;
  close(pipe_[0]);
  close(pipe_[1]);
}

void UnixStopSignals::readPipe() {
  char numbers[16];
  // Up to 16 numbers per activation; the notifier fires again while more bytes are pending, and a
  // failed read (n of -1) emits nothing.
  const ssize_t n = read(pipe_[0], numbers, sizeof numbers);
  for (ssize_t i = 0; i < n; ++i)
    emit stopRequested(numbers[i]);
}
