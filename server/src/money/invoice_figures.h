#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "money/decimal_amount.h"
#include "store/connection.h"

namespace veltrano::money {

// What an issued invoice asks for and has received, from its stored rows:
//   total    the stored total_amount, or the sum of its lines when that is 0 or unreadable;
//   discounts the discounts granted after issue, added up (a percent one of the total);
//   due      total less the discounts, >= 0;
//   paid     the sum of its payments;
//   balance  due, rounded to paise, less paid, >= 0: what can still be paid, since payments are
//            whole paise.
struct invoice_figures {
  decimal total, discounts, due, paid, balance;
};

core::result<invoice_figures> read_invoice_figures(store::connection& c,
                                                   std::string_view invoice_id,
                                                   const store::value& stored_total);

// The status an issued invoice earns from its payments against what is due: "paid" when they
// reach it to the paisa, "partial" when some money came in, else "pending".
std::string status_for(const invoice_figures& f);

// Rewrites an issued invoice's paid_amount and status from its rows (a draft keeps both), so
// they follow every payment, discount and total change; answers the figures.
core::result<invoice_figures> rewrite_paid_and_status(store::connection& c,
                                                      std::string_view invoice_id);

}  // namespace veltrano::money
