/*
 * Answers from the scope's active memberships first and queries the database only when there are
 * none, to tell a suspended member from a caller without a clinic.
 */
#include "rpc/clinic_access.h"

namespace veltrano::rpc {

core::result<nlohmann::json> clinic_access(rest::rpc_context& ctx, const nlohmann::json&) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  // The scope holds the active memberships alone.
  if (!ctx.scope.memberships.empty()) return nlohmann::json("member");
  // One membership with access off is enough, since no active one is left at this point.
  auto suspended = ctx.conn.query(
      "SELECT 1 FROM \"clinic_members\" AS m JOIN \"staff\" AS s ON s.\"user_id\" = m.\"user_id\" "
      "AND s.\"clinic_id\" = m.\"clinic_id\" WHERE m.\"user_id\" = ? AND s.\"is_active\" = 0 "
      "LIMIT 1",
      {*ctx.scope.user_id});
  if (!suspended) return std::move(suspended).err();
  return nlohmann::json(suspended->data.empty() ? "none" : "suspended");
}

}  // namespace veltrano::rpc
