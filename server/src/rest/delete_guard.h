#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rest {

// Asked for every row a client delete removes, inside the delete's transaction, with the row
// as stored; an error refuses the whole delete. Modules above rest (the master-password
// grants) provide it; empty, every delete the row rules allow goes ahead.
using delete_guard = std::function<core::status(
    store::connection&, const catalog::table&, const rules::scope&, const nlohmann::json& old_row)>;

}  // namespace veltrano::rest
