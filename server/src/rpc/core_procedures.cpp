/*
 * Binds three procedure names to their handlers: the two lookups are registered with read access,
 * switch_current_clinic with write access.
 */
#include "rpc/core_procedures.h"

#include "rpc/clinic_access.h"
#include "rpc/clinic_role.h"
#include "rpc/switch_current_clinic.h"

namespace veltrano::rpc {

void register_core_procedures(rest::rpc_registry& registry) {
  registry.add("clinic_role", clinic_role, false, rest::rpc_access::read);
  registry.add("clinic_access", clinic_access, false, rest::rpc_access::read);
  registry.add("switch_current_clinic", switch_current_clinic, false, rest::rpc_access::write);
}

}  // namespace veltrano::rpc
