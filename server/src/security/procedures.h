#pragma once

#include "rest/rpc_registry.h"
#include "security/service.h"

namespace veltrano::security {

// Adds the signed-in write procedures verify_master_password, set_master_password,
// verify_recovery_phone and verify_recovery_email. `svc` must outlive the registry.
void register_procedures(rest::rpc_registry& registry, service& svc);

}  // namespace veltrano::security
