/*
 * Moves the caller's is_current mark from one clinic_members row to another. The id argument is
 * checked for type, lower-cased and looked up among the caller's memberships before the first
 * write, so a refused call changes nothing. Two updates on ctx.conn then clear the other marks and
 * set the chosen one.
 */
#include "rpc/switch_current_clinic.h"

#include <algorithm>
#include <cctype>

namespace veltrano::rpc {

core::result<nlohmann::json> switch_current_clinic(rest::rpc_context& ctx,
                                                   const nlohmann::json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto it = args.find("p_clinic_id");
  if (it == args.end() || !it->is_string()) {
    return core::bad_request("p_clinic_id must be a clinic id.", "22P02");
  }
  std::string clinic_id = it->get<std::string>();
  std::transform(clinic_id.begin(), clinic_id.end(), clinic_id.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // The scope holds only active memberships, so a deactivated one cannot be switched to.
  if (!ctx.scope.is_member(clinic_id)) {
    return core::forbidden("You are not a member of that clinic.");
  }
  const std::string& user = *ctx.scope.user_id;
  // Skipping the chosen clinic here leaves its mark at 1 when the caller switches to the clinic
  // already current.
  auto cleared = ctx.conn.execute(
      "UPDATE \"clinic_members\" SET \"is_current\" = 0 WHERE \"user_id\" = ? AND "
      "\"clinic_id\" <> ? AND \"is_current\" = 1",
      {user, clinic_id});
  if (!cleared.ok()) return std::move(cleared).err();
  auto set = ctx.conn.execute(
      "UPDATE \"clinic_members\" SET \"is_current\" = 1 WHERE \"user_id\" = ? AND \"clinic_id\" = "
      "?",
      {user, clinic_id});
  if (!set.ok()) return std::move(set).err();
  return nlohmann::json(true);
}

}  // namespace veltrano::rpc
