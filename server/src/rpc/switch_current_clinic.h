#pragma once

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// `{p_clinic_id}` → true: makes that clinic the caller's current one. Runs in one write
// transaction, so the caller is never left without a current clinic. Only an active
// membership can become current (42501 otherwise).
core::result<nlohmann::json> switch_current_clinic(rest::rpc_context& ctx,
                                                   const nlohmann::json& args);

}  // namespace veltrano::rpc
