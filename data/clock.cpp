/*
 * Provides the application's millisecond clock: a steady-clock one unless another is installed
 * with SetAppClock.
 */
#include "data/clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemClock : public Clock {
public:
  uint32_t tickCount() override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Truncating to 32 bits wraps after about 49.7 days, so elapsed times are taken as unsigned
    // differences.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void sleep(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

SystemClock systemClock;
Clock *installed = nullptr;

} // namespace

Clock &AppClock() { return installed ? *installed : systemClock; }

// Null restores the system clock; the installed clock is not owned.
void SetAppClock(Clock *clock) { installed = clock; }
