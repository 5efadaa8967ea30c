#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// The dashboard's drill-down sheets: the figures of a sheet counted over every row of the
// caller's current clinic, and one page of the sheet's list (server/PROTOCOL.md,
// `dashboard_sheet`).
core::result<nlohmann::json> dashboard_sheet(rest::rpc_context& ctx, const nlohmann::json& args);

void register_dashboard_procedures(rest::rpc_registry& registry);

}  // namespace veltrano::rpc
