#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "auth/time_text.h"
#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::security {

// Deletes that nothing can undo (patients, case_papers, invoices, invoice_payments) need a
// grant: a correct master-password check gives its caller one for the checked clinic and its
// root, valid for grant_seconds. A guarded row a cascade removes with the deleted one is asked
// about as if the caller deleted it.
inline constexpr std::int64_t grant_seconds = 5 * 60;

// True for the tables whose deletes need a grant.
bool is_guarded_table(std::string_view table);

// Records (or renews) the caller's grant for the clinic and its root, valid from `now`.
core::status give_delete_grant(store::connection& c, std::string_view user_id,
                               std::string_view clinic_id, std::int64_t now);

// Before a delete on `t`: ok for tables without the guard; for guarded tables, ok only while
// the caller holds a live grant for some clinic; otherwise 42501 "Master password required.".
core::status guarded_delete_allowed(store::connection& c, const catalog::table& t,
                                    const rules::scope& s, std::int64_t now = auth::unix_now());

// For each row a delete on `t` removes, inside the delete's transaction: ok for tables without
// the guard; for guarded tables, ok only while the caller holds a live grant for the row's
// clinic (an invoice payment's is its invoice's); otherwise 42501 "Master password
// required.", which rolls the whole delete back. `old_row` is the row as stored (decoded).
core::status guarded_row_delete_allowed(store::connection& c, const catalog::table& t,
                                        const rules::scope& s, const nlohmann::json& old_row,
                                        std::int64_t now = auth::unix_now());

}  // namespace veltrano::security
