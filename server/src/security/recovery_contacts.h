#pragma once

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "rest/rpc_registry.h"
#include "security/service.h"

namespace veltrano::security {

// The clinic's recovery phone and recovery e-mail, each stored only once a code confirms it.
class recovery_contacts {
 public:
  // verify_recovery_phone {p_settings_id, p_phone (10 digits), p_code} -> "ok" or "refused",
  // for an admin of the row's clinic: the provider must confirm the code for "91" + p_phone.
  // A refused code is counted (throttled).
  static core::result<nlohmann::json> verify_phone(service& svc, rest::rpc_context& ctx,
                                                   const nlohmann::json& args);
  // verify_recovery_email {p_settings_id, p_email, p_code, p_purpose} -> "no_match", "used",
  // "expired" or "success", for an admin of the row's clinic, against the newest code mailed
  // for that address, purpose and clinic. A code that matches nothing is counted (throttled).
  static core::result<nlohmann::json> verify_email(service& svc, rest::rpc_context& ctx,
                                                   const nlohmann::json& args);
};

}  // namespace veltrano::security
