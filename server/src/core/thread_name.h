#pragma once

namespace veltrano::core {

// Names the calling thread as `top -H`, `perf` and /proc show it (at most 15 characters), so
// that an operator can tell the request loops, the pools and the writer apart.
void name_this_thread(const char* name);

}  // namespace veltrano::core
