#pragma once

#include "platform/export.h"
// The server clock, behind an interface so that tests can pin it. Readings are automation dates on
// the local wall clock of the process's time zone.
namespace tavrelle {

class TAVRELLE_PLATFORM_API Clock {
 public:
  virtual ~Clock() = default;
  // The current local date and time as an automation date.
  virtual double now() const = 0;
};

// The process's real clock: system time in the process's time zone (TZ honoured), in whole seconds
// as page scripts see the time.
TAVRELLE_PLATFORM_API const Clock& system_clock();

// A clock that always reads the same instant.
// Example: FixedClock clock(37261.5); ScopedClock pin(clock); current_date_time() == 37261.5
class TAVRELLE_PLATFORM_API FixedClock final : public Clock {
 public:
  explicit FixedClock(double now) : now_(now) {}
  double now() const override { return now_; }
  void set(double now) { now_ = now; }

 private:
  double now_;
};

// Pins the clock of the calling thread for the scope's lifetime; scopes nest. The clock must
// outlive the scope.
class TAVRELLE_PLATFORM_API ScopedClock {
 public:
  explicit ScopedClock(const Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

// The clock in force on this thread: the pinned one, else the system clock.
TAVRELLE_PLATFORM_API const Clock& server_clock();

// Roles "current date and time" and "current date" (the same day at midnight).
// Example: with the clock at 37261.75 (5 January 2002 18:00), current_date() == 37261.0
TAVRELLE_PLATFORM_API double current_date_time();
TAVRELLE_PLATFORM_API double current_date();

}  // namespace tavrelle
