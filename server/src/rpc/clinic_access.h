#pragma once

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// `clinic_access`: whether the caller reaches a clinic: "member" with an active membership,
// "suspended" when every membership they hold has had its staff row's access turned off, and
// "none" without any membership. Lets the client tell a suspended member so instead of
// showing pages they have no rights to. Takes no arguments; signed-in callers only.
core::result<nlohmann::json> clinic_access(rest::rpc_context& ctx, const nlohmann::json& args);

}  // namespace veltrano::rpc
