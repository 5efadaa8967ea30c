#pragma once

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/row_rules.h"
#include "store/connection.h"

namespace veltrano::rules {

// A stock item's count moves only through apply_stock_movement once the item exists; adding
// and deleting an item through the table API logs its movement here, in the same transaction,
// so an item's movements always add up to its count.
core::status log_stock_write(store::connection& conn, const catalog::table& t, operation op,
                             const nlohmann::json& new_row, const nlohmann::json& old_row);

}  // namespace veltrano::rules
