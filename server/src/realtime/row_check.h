#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "catalog/catalog.h"
#include "core/result.h"
#include "realtime/change_request.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::realtime {

// Evaluates the table's read rule and the subscription's filter against one changed row
// (given as stored, decoded to JSON) without reading the table: the row may already be gone.
// Answers the row with its columns masked as table reads mask them, or nullopt when the
// subscriber may not read it.
core::result<std::optional<nlohmann::json>> visible_row(store::connection& conn,
                                                        const change_request& request,
                                                        const rules::scope& s,
                                                        const nlohmann::json& row);

// The row masked for this scope, with no rule check (the old row of an update).
core::result<nlohmann::json> masked_row(store::connection& conn, const catalog::table& t,
                                        const rules::scope& s, const nlohmann::json& row);

}  // namespace veltrano::realtime
