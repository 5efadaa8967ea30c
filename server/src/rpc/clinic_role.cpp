/*
 * Answers from the request scope alone, without a query; a missing role is JSON null, not an
 * error.
 */
#include "rpc/clinic_role.h"

namespace veltrano::rpc {

core::result<nlohmann::json> clinic_role(rest::rpc_context& ctx, const nlohmann::json&) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  if (!ctx.scope.role) return nlohmann::json(nullptr);
  return nlohmann::json(*ctx.scope.role);
}

}  // namespace veltrano::rpc
