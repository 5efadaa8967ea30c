/*
 * Works out what an invoice asks for and has received by reading its line, discount and payment
 * rows, then stores the paid sum and the resulting status. The steps build on one another: the
 * total must be settled before percent discounts, and the discounts before the due amount and the
 * balance. The first failing query ends the work and its error is passed to the caller.
 */
#include "money/invoice_figures.h"

#include <algorithm>

namespace veltrano::money {
namespace {

// A null or unreadable number counts as nothing, so it does not fail the whole sum.
decimal or_zero(const store::value& v) {
  return decimal_of(v).value_or(decimal(0));
}

}  // namespace

core::result<invoice_figures> read_invoice_figures(store::connection& c,
                                                   std::string_view invoice_id,
                                                   const store::value& stored_total) {
  const std::string id(invoice_id);
  invoice_figures f{};
  f.total = or_zero(stored_total);
  if (f.total == 0) {
    auto lines = c.query(
        "SELECT \"qty\", \"unit_price\" FROM \"invoice_items\" WHERE \"invoice_id\" = ?", {id});
    if (!lines) return std::move(lines).err();
    for (const auto& line : lines->data) f.total += or_zero(line[0]) * or_zero(line[1]);
  }

  // A discount's value is amount, else discount_amount, else discount_value: older rows may
  // carry only one of them.
  auto discounts = c.query(
      "SELECT COALESCE(\"amount\", \"discount_amount\", \"discount_value\"), \"discount_type\" "
      "FROM \"invoice_discounts\" WHERE \"invoice_id\" = ?",
      {id});
  if (!discounts) return std::move(discounts).err();
  f.discounts = 0;
  for (const auto& d : discounts->data) {
    const decimal value = or_zero(d[0]);
    const auto* type = std::get_if<std::string>(&d[1]);
    // Ten percent on a total of 2000 adds 200; a row with any other type, or none, adds its value
    // as it stands.
    f.discounts += (type && *type == "percent") ? f.total * value / 100 : value;
  }
  f.due = std::max(decimal(0), f.total - f.discounts);

  auto payments =
      c.query("SELECT \"amount\" FROM \"invoice_payments\" WHERE \"invoice_id\" = ?", {id});
  if (!payments) return std::move(payments).err();
  f.paid = 0;
  for (const auto& p : payments->data) f.paid += or_zero(p[0]);
  // A due of 1456.7808 rounds to 1456.78, so payments of 1456.78 leave a balance of 0, and
  // overpayment does not turn it negative.
  f.balance = std::max(decimal(0), to_paise(f.due) - f.paid);
  return f;
}

std::string status_for(const invoice_figures& f) {
  // With nothing due, an invoice without payments is already "paid", because 0 >= 0.
  if (f.paid >= to_paise(f.due)) return "paid";
  return f.paid > 0 ? "partial" : "pending";
}

core::result<invoice_figures> rewrite_paid_and_status(store::connection& c,
                                                      std::string_view invoice_id) {
  const std::string id(invoice_id);
  auto row =
      c.query("SELECT \"total_amount\", \"status\" FROM \"invoices\" WHERE \"id\" = ?", {id});
  if (!row) return std::move(row).err();
  // An unknown invoice id answers zero figures, not an error.
  if (row->data.empty()) return invoice_figures{};
  auto figures = read_invoice_figures(c, id, row->data[0][0]);
  if (!figures) return std::move(figures).err();
  const auto* stored_status = std::get_if<std::string>(&row->data[0][1]);
  // A draft still gets its figures computed and returned, but its row is left untouched.
  if (stored_status != nullptr && *stored_status == "draft") return figures;
  auto updated =
      c.execute("UPDATE \"invoices\" SET \"paid_amount\" = ?, \"status\" = ? WHERE \"id\" = ?",
                {decimal_text(figures->paid), status_for(*figures), id});
  if (!updated) return std::move(updated).err();
  return figures;
}

}  // namespace veltrano::money
