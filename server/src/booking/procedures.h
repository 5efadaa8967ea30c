#pragma once

#include "booking/clinic_clock.h"
#include "booking/public_limits.h"
#include "rest/rpc_registry.h"

namespace veltrano::booking {

// Adds the nine public booking procedures to the registry, each callable without sign-in and
// each a write procedure (every call records its rate-limit event).
void register_procedures(rest::rpc_registry& registry, const public_limits& limits = {},
                         clock now = system_epoch_ms);

}  // namespace veltrano::booking
