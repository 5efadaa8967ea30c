#pragma once

#include <chrono>

namespace veltrano::core {

// The processor time the calling thread has used: unlike the wall clock, it stands still while
// the thread waits for a core on a busy machine.
std::chrono::nanoseconds thread_cpu_time();

}  // namespace veltrano::core
