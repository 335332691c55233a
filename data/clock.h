#pragma once

#include <cstdint>

// The system tick count and sleeping, behind one interface so tests can control time.
class Clock {
public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32; compare by unsigned difference.
  virtual uint32_t tickCount() = 0;
  virtual void sleep(uint32_t milliseconds) = 0;
};

// The clock everything uses; the system clock unless a test installed another.
Clock &AppClock();
// Installs a clock (nullptr restores the system clock). Not owned.
void SetAppClock(Clock *clock);

inline uint32_t GetTickCount() { return AppClock().tickCount(); }
inline void Sleep(uint32_t milliseconds) { AppClock().sleep(milliseconds); }
