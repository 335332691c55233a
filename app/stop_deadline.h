#pragma once

#include <functional>
#include <thread>

// Ends the process with status 0 when a requested stop takes longer than its limit (the GUI
// thread held by a clip that does not end, or a database that does not answer). Once armed,
// its own thread waits out the limit, then runs lastWords (which must be safe from another
// thread) and ends the process at once; the kernel then lets go of every device the process
// held. Destroying it (the program ended in time) stops the thread.
class StopDeadline {
public:
  StopDeadline(int limitMs, std::function<void()> lastWords);
  ~StopDeadline();
  StopDeadline(const StopDeadline &) = delete;
  StopDeadline &operator=(const StopDeadline &) = delete;

  // Writing a byte here arms the deadline: safe in a signal handler.
  int armFd() const { return armPipe_[1]; }
  void arm();

private:
  void watch();

  int limitMs_;
  std::function<void()> lastWords_;
  int armPipe_[2] = {-1, -1};
  int quitPipe_[2] = {-1, -1};
  std::thread thread_;
};
