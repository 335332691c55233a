#pragma once

#include <functional>

// Ends the event loop when the program is asked to stop: at once when no announcement runs,
// else when the running one (with the codes queued behind it) is done, so that no diner is
// left with half of the items announced and marked. A stop that cannot wait so long is the
// StopDeadline's.
class StopWhenIdle {
public:
  StopWhenIdle(std::function<bool()> announcing, std::function<void()> quit);

  void Request();
  // Told when a run of announcements starts (true) and ends (false).
  void AnnouncingChanged(bool announcing);
  bool Requested() const { return requested_; }

private:
  std::function<bool()> announcing_;
  std::function<void()> quit_;
  bool requested_ = false;
};
