#pragma once
// The clock of the web server's worker threads. It reads the process's local wall clock like the
// platform's system clock, but looks at the zone (TZ and the system zone file) at most once a second
// for the whole process instead of at every reading: every page reads the clock, and re-reading the
// zone takes a process-wide lock and a file check each time, which serialises the workers.
#include "platform/services/clock.h"

namespace tavrelle::web {

class WorkerClock final : public Clock {
 public:
  double now() const override;
};

// Pins the worker clock on the calling thread for the thread's life (once per thread).
void use_worker_clock_on_this_thread();

}  // namespace tavrelle::web
