#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// Adds the procedures every signed-in screen relies on (clinic_role) to the registry.
void register_core_procedures(rest::rpc_registry& registry);

}  // namespace veltrano::rpc
