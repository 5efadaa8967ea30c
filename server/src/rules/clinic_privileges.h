#pragma once

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rules {

// The privilege rules of clinics and clinic_members.

// A root clinic by any signed-in user; a branch only by an admin of its parent.
core::status check_clinic_insert(const catalog::table& t, const scope& s,
                                 const nlohmann::json& row);
// slug by any member while it is empty, by admins at any time; name by admins.
core::status check_clinic_update(const catalog::table& t, const scope& s,
                                 const nlohmann::json& new_row, const nlohmann::json& old_row);

// Only the caller's own admin row: into a root clinic the caller created that has no members
// yet (sign-up), or into a branch whose root the caller is admin of (branch creation).
// Fills user_id with the caller when absent.
core::status check_membership_insert(store::connection& conn, const catalog::table& t,
                                     const scope& s, nlohmann::json& row);
// Own rows only (the columns were limited to is_current before the write).
core::status check_membership_update(const catalog::table& t, const scope& s,
                                     const nlohmann::json& old_row);

}  // namespace veltrano::rules
