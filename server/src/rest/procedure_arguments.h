#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::rest {

// An optional argument read as the column it is compared with or stored in (a date, an instant,
// an id), so its checks are the table's; none when it is missing or null. Anything else is
// refused as "The argument NAME must be WHAT.".
core::result<std::optional<std::string>> stored_form_argument(
    const rpc_context& ctx, const nlohmann::json& args, std::string_view name,
    std::string_view table, std::string_view column, std::string_view what);

}  // namespace veltrano::rest
