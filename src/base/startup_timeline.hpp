#pragma once

#ifdef LINDRA_STARTUP_TIMELINE
#include <cstdio>
#include <ctime>
#endif

namespace lindra {

// Benchmark builds (LINDRA_STARTUP_TIMELINE) write one line to standard error when a start-up
// phase is reached, with the monotonic clock in nanoseconds, so that the harness can line the
// phases up with the moment it started the process. Every other build compiles this to nothing.
inline void mark_startup([[maybe_unused]] const char* phase) {
#ifdef LINDRA_STARTUP_TIMELINE
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "startup-timeline %s %lld\n", phase,
               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
#endif
}

}  // namespace lindra
