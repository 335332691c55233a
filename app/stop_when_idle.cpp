/*
 * Request sets the flag and quits at once when idle; otherwise AnnouncingChanged(false) quits
 * later.
 */
#include "app/stop_when_idle.h"

StopWhenIdle::StopWhenIdle(std::function<bool()> announcing, std::function<void()> quit)
    : announcing_(std::move(announcing)), quit_(std::move(quit)) {}

void StopWhenIdle::Request() {
  requested_ = true;
  if (!announcing_())
    quit_();
}

void StopWhenIdle::AnnouncingChanged(bool announcing) {
  if (requested_ && !announcing)
    quit_();
}
