/*
 * Its thread waits for a byte on the arm pipe, then waits up to limitMs for a quit byte. Without
 * one, it runs lastWords, flushes stdio and ends the process with _exit(0). The destructor writes
 * the quit byte and joins.
 */
#include "app/stop_deadline.h"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

StopDeadline::StopDeadline(int limitMs, std::function<void()> lastWords)
    : limitMs_(limitMs), lastWords_(std::move(lastWords)) {
  if (pipe2(armPipe_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(quitPipe_, O_CLOEXEC) != 0)
    return; // without pipes nothing can arm it; a stop then takes as long as it takes
  thread_ = std::thread([this] { watch(); });
}

StopDeadline::~StopDeadline() {
  if (thread_.joinable()) {
    const char quit = 1;
    [[maybe_unused]] const auto written = write(quitPipe_[1], &quit, 1);
    thread_.join();
  }
  for (int fd : {armPipe_[0], armPipe_[1], quitPipe_[0], quitPipe_[1]})
    if (fd >= 0)
      close(fd);
}

void StopDeadline::arm() {
  const char armed = 1;
  [[maybe_unused]] const auto written = write(armFd(), &armed, 1);
}

void StopDeadline::watch() {
  pollfd waiting[2] = {{armPipe_[0], POLLIN, 0}, {quitPipe_[0], POLLIN, 0}};
  while (poll(waiting, 2, -1) < 0) {
  } // interrupted by a signal: wait on
  // Quit came before any arm, so the process is left to end normally.
  if (waiting[1].revents)
    return;
  pollfd quitting{quitPipe_[0], POLLIN, 0};
  if (poll(&quitting, 1, limitMs_) > 0)
    return;
  lastWords_();
  std::fflush(nullptr);
  _exit(0);
}
