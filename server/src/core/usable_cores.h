#pragma once

namespace veltrano::core {

// How many cores this process may run on: those of its CPU affinity (as `nproc` counts them,
// e.g. under taskset or a container's cpuset), else the machine's hardware threads; at least 1.
// Threads sized by this do not outnumber the cores they share and wake one another in turn.
unsigned usable_cores();

}  // namespace veltrano::core
