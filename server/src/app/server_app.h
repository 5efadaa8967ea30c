#pragma once

#include "core/settings.h"

namespace veltrano::app {

// Builds every part of the service from its settings and serves until a stop signal.
// Returns the process exit code: 0 after a clean stop, 2 when start-up fails.
int run_server(const core::settings& settings);

}  // namespace veltrano::app
