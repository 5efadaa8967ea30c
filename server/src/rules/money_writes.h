#pragma once

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/row_rules.h"
#include "store/connection.h"

namespace veltrano::rules {

// Invoices, their lines and their discounts as the table API writes them. An invoice's
// paid_amount and status follow its payments and what is due; clients create drafts (or the
// visit's pending invoice), finalise a draft, and change lines, totals and discounts, and the
// server keeps the rest in step in the same transaction.

// Before the write, on the row the client sent: refuses what only the payments decide and
// stamps finalized_at from the server's clock; a discount must be a positive amount, a line's
// quantity and price are not below zero.
core::status prepare_money_write(const catalog::table& t, operation op, nlohmann::json& row);

// After each written row: a status change other than finalising a draft is refused, a discount
// on a draft is refused, a discount, total or line change that leaves less due than is paid, or
// the discounts together above the total, is refused, and the invoice's paid_amount and status
// are rewritten from its rows. A payment's
// cash-book row is neither deleted nor changed in its amount, date, kind or invoice by itself,
// and no hand-written row poses as one.
core::status after_money_write(store::connection& conn, const catalog::table& t, operation op,
                               const nlohmann::json& new_row, const nlohmann::json& old_row);

}  // namespace veltrano::rules
