#include "rpc/core_procedures.h"

#include "rpc/clinic_role.h"

namespace veltrano::rpc {

void register_core_procedures(rest::rpc_registry& registry) {
  registry.add("clinic_role", clinic_role, false, rest::rpc_access::read);
}

}  // namespace veltrano::rpc
