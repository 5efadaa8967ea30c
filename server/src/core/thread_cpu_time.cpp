/*
 * Reads the calling thread's own CPU clock and joins its seconds and nanoseconds into one
 * duration.
 */
#include "core/thread_cpu_time.h"

#include <ctime>

namespace veltrano::core {

std::chrono::nanoseconds thread_cpu_time() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace veltrano::core
