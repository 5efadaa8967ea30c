/*
 * Counts the CPUs in the calling thread's affinity mask, with the standard library as fallback.
 */
#include "core/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace veltrano::core {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // hardware_concurrency() may return 0 when it cannot tell.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace veltrano::core
