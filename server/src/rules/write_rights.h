#pragma once

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/row_rules.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rules {

// After a client writes one row, inside the write's transaction (rows as stored; for insert
// `old_row` is null, for remove `new_row` is null):
// - the module right the map lists for the table and action, held in the row's clinic (a child
//   row's clinic is its parent's), else 42501 "You do not have permission to do this.";
// - every foreign key the write sets names a row the writer may reach under the row rules,
//   else 23503, the answer of a missing row, so other clinics' ids can be neither used nor
//   probed. Keys to clinics and users are the clinic column's and the privilege rules' to check.
core::status check_write_rights(store::connection& conn, const catalog::table& t, operation op,
                                const scope& s, const nlohmann::json& new_row,
                                const nlohmann::json& old_row);

}  // namespace veltrano::rules
