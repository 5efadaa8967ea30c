#pragma once

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// `clinic_role`: the caller's clinic_members.role at their current clinic, or null without
// one. Takes no arguments; signed-in callers only.
core::result<nlohmann::json> clinic_role(rest::rpc_context& ctx, const nlohmann::json& args);

}  // namespace veltrano::rpc
