#pragma once

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "rest/rpc_registry.h"
#include "security/service.h"

namespace veltrano::security {

// The clinic's master password: six digits, stored as the digest of its text under the
// server secret.
class master_password {
 public:
  // verify_master_password {p_settings_id, p_password} -> boolean, for a member of the row's
  // clinic. False at once without a master password. A match gives the caller the delete
  // grant and clears the clinic's failures; a mismatch is counted (throttled).
  static core::result<nlohmann::json> verify(service& svc, rest::rpc_context& ctx,
                                             const nlohmann::json& args);
  // set_master_password {p_settings_id, p_password, p_otp_code, p_request_id?} -> "ok" or
  // "refused", for an admin of the row's clinic, once the provider confirms the code for the
  // clinic's phone or recovery phone. A refused code is counted (throttled).
  static core::result<nlohmann::json> set(service& svc, rest::rpc_context& ctx,
                                          const nlohmann::json& args);
};

// "91" followed by the last ten digits of `phone`; empty when it has fewer than ten digits.
std::string otp_identifier(std::string_view phone);

}  // namespace veltrano::security
