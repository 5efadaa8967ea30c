#pragma once

#include <cstddef>

#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// The longest bound of a dashboard period the sheets and the cards take: a stored day or UTC
// instant is shorter.
inline constexpr std::size_t max_bound_text = 40;

// The dashboard's drill-down sheets: the figures of a sheet counted over every row of the
// caller's current clinic, and one page of the sheet's list (server/PROTOCOL.md,
// `dashboard_sheet`).
core::result<nlohmann::json> dashboard_sheet(rest::rpc_context& ctx, const nlohmann::json& args);

void register_dashboard_procedures(rest::rpc_registry& registry);

}  // namespace veltrano::rpc
