#pragma once

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::operations {

// Applies a stock change to an inventory item and logs it, in the procedure's transaction:
// the count becomes max(0, stored + p_delta) and the movement row records the change made.
core::result<nlohmann::json> apply_stock_movement(rest::rpc_context& ctx,
                                                  const nlohmann::json& args);

// Counts one download of a generated report (download_count + 1 in one statement).
core::result<nlohmann::json> increment_report_download(rest::rpc_context& ctx,
                                                       const nlohmann::json& args);

// Adds the stock and report procedures to the registry.
void register_procedures(rest::rpc_registry& registry);

}  // namespace veltrano::operations
