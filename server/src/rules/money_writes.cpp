#include "rules/money_writes.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "money/decimal_amount.h"
#include "money/invoice_figures.h"
#include "rules/refusal.h"
#include "rules/row_fields.h"
#include "rules/server_time.h"
#include "rules/stored_value.h"

namespace veltrano::rules {

namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, 4> discount_value_columns{"amount", "discount_amount",
                                                                 "discount_value", "value"};
// The ones the invoice's figures read a discount's value from, first to last.
constexpr auto discount_read_columns = std::span(discount_value_columns).first<3>();

core::status prepare_invoice(const catalog::table& t, operation op, json& row) {
  if (has_field(row, "paid_amount"))
    return refused(t,
                   "An invoice's paid amount follows its payments: record or remove a "
                   "payment instead.");
  if (op == operation::insert) {
    const auto status = field_text(row, "status");
    if (has_field(row, "status") && status != "draft" && status != "pending")
      return refused(t,
                     "A new invoice starts as a draft or pending; its payments decide the "
                     "rest.");
    if (status == "pending")
      row["finalized_at"] = utc_timestamp();
    else
      row.erase("finalized_at");
    return core::ok_v;
  }
  if (has_field(row, "finalized_at")) row["finalized_at"] = utc_timestamp();
  return core::ok_v;
}

// A line is a quantity of something at a price: neither is below zero.
core::status prepare_line(json& row) {
  for (const char* column : {"qty", "unit_price"}) {
    auto it = row.find(column);
    if (it == row.end() || it->is_null()) continue;
    const auto value = money::decimal_of(*it);
    if (value && *value < 0)
      return core::bad_request("A line's quantity and price cannot be below zero.", "23514");
  }
  return core::ok_v;
}

core::status prepare_discount(const catalog::table& t, json& row) {
  for (auto column : discount_value_columns) {
    auto it = row.find(std::string(column));
    if (it == row.end()) continue;
    const auto value = money::decimal_of(*it);
    if (!value || *value <= 0) return refused(t, "A discount must be an amount above zero.");
  }
  return core::ok_v;
}

struct invoice_state {
  std::string status;
};

core::result<std::optional<invoice_state>> stored_invoice(store::connection& conn,
                                                          const std::string& id) {
  auto r = conn.query("SELECT \"status\" FROM \"invoices\" WHERE \"id\" = ?", {id});
  if (!r.ok()) return r.err();
  if (r->data.empty()) return std::optional<invoice_state>();
  return std::optional<invoice_state>(invoice_state{text_or_empty(r->data[0][0])});
}

core::status settle(store::connection& conn, const std::string& invoice_id) {
  auto figures = money::rewrite_paid_and_status(conn, invoice_id);
  if (!figures.ok()) return figures.err();
  return core::ok_v;
}

// Settles the invoice after a change of what it is due, refusing the change when less would
// be due than is already paid. It runs in the writing transaction, after the write, so a
// payment recorded at the same moment is either counted here or checked against the new due.
core::result<money::invoice_figures> settle_within_paid(store::connection& conn,
                                                        const catalog::table& t,
                                                        const std::string& invoice_id,
                                                        std::string_view what) {
  auto figures = money::rewrite_paid_and_status(conn, invoice_id);
  if (!figures.ok()) return figures.err();
  if (figures->paid > money::to_paise(figures->due))
    return refused(t, std::string(what) + " would leave less due than the " +
                          money::decimal_text(figures->paid) + " already paid.");
  return figures;
}

// Refuses a total that the change left below the invoice's discounts.
core::status within_discounts(const catalog::table& t, const money::invoice_figures& f,
                              std::string_view what) {
  if (f.discounts <= f.total) return core::ok_v;
  return refused(t, std::string(what) + " would leave the invoice's discounts of " +
                        money::decimal_text(f.discounts) + " above its total of " +
                        money::decimal_text(f.total) + ".");
}

// Whether the invoice's total is the sum of its lines: its stored total is 0 or unreadable.
core::result<bool> total_from_lines(store::connection& conn, const std::string& invoice_id) {
  auto r = conn.query("SELECT \"total_amount\" FROM \"invoices\" WHERE \"id\" = ?", {invoice_id});
  if (!r.ok()) return r.err();
  if (r->data.empty()) return false;
  return money::decimal_of(r->data[0][0]).value_or(money::decimal(0)) == 0;
}

// Settles an invoice after a change of its lines. Where the lines make its total, the change may
// not leave the discounts above it.
core::status settle_lines(store::connection& conn, const catalog::table& t,
                          const std::string& invoice_id) {
  constexpr std::string_view what = "This change to the invoice's lines";
  auto figures = settle_within_paid(conn, t, invoice_id, what);
  if (!figures.ok()) return figures.err();
  if (figures->discounts <= figures->total) return core::ok_v;
  auto from_lines = total_from_lines(conn, invoice_id);
  if (!from_lines.ok()) return from_lines.err();
  return *from_lines ? within_discounts(t, *figures, what) : core::ok_v;
}

// The invoices a line belonged to before the write and belongs to after it.
core::status after_line(store::connection& conn, const catalog::table& t, operation op,
                        const json& new_row, const json& old_row) {
  const auto after = op == operation::remove ? std::nullopt : field_id(new_row, "invoice_id");
  const auto before = op == operation::insert ? std::nullopt : field_id(old_row, "invoice_id");
  if (after)
    if (auto st = settle_lines(conn, t, *after); !st.ok()) return st;
  if (before && before != after) return settle_lines(conn, t, *before);
  return core::ok_v;
}

// A discount takes at most the whole invoice: a percent one up to 100, a fixed one up to the
// total. Its value is read as the invoice's figures read it.
core::status check_discount_size(const catalog::table& t, const json& row,
                                 const money::decimal& total) {
  std::optional<money::decimal> value;
  for (auto column : discount_read_columns) {
    auto it = row.find(std::string(column));
    if (it != row.end() && !it->is_null() && (value = money::decimal_of(*it))) break;
  }
  if (!value) return core::ok_v;
  if (field_text(row, "discount_type") == "percent") {
    if (*value > 100) return refused(t, "A percent discount cannot be more than 100%.");
  } else if (*value > total) {
    return refused(t, "A discount cannot be more than the invoice's total of " +
                          money::decimal_text(total) + ".");
  }
  return core::ok_v;
}

// Whether a discount's write may have raised what the invoice's discounts take: a new one, or a
// change of its value, its kind or its invoice.
bool discount_grows(operation op, const json& new_row, const json& old_row) {
  if (op == operation::insert) return true;
  for (auto column : discount_value_columns)
    if (field_changed(new_row, old_row, column)) return true;
  return field_changed(new_row, old_row, "discount_type") ||
         field_changed(new_row, old_row, "invoice_id");
}

core::status after_discount(store::connection& conn, const catalog::table& t, operation op,
                            const json& new_row, const json& old_row) {
  const json& row = op == operation::remove ? old_row : new_row;
  const auto invoice_id = field_id(row, "invoice_id");
  if (!invoice_id) return core::ok_v;  // the store refuses the missing invoice
  if (op != operation::remove) {
    auto invoice = stored_invoice(conn, *invoice_id);
    if (!invoice.ok()) return invoice.err();
    if (*invoice && (*invoice)->status == "draft")
      return refused(t, "Finalize the invoice before granting a discount.");
    auto figures = money::rewrite_paid_and_status(conn, *invoice_id);
    if (!figures.ok()) return figures.err();
    if (auto st = check_discount_size(t, new_row, figures->total); !st.ok()) return st;
    // Together, too, the discounts take at most the whole invoice.
    if (figures->discounts > figures->total && discount_grows(op, new_row, old_row))
      return refused(t, "This discount would bring the invoice's discounts to " +
                            money::decimal_text(figures->discounts) + ", more than its total of " +
                            money::decimal_text(figures->total) + ".");
    if (figures->paid > money::to_paise(figures->due))
      return refused(t, "This discount would leave less due than has already been paid.");
  } else if (auto st = settle(conn, *invoice_id); !st.ok()) {
    return st;
  }
  // A discount moved to another invoice changes what is due on both.
  if (op == operation::update) {
    const auto before = field_id(old_row, "invoice_id");
    if (before && before != invoice_id) return settle(conn, *before);
  }
  return core::ok_v;
}

core::status after_invoice_update(store::connection& conn, const catalog::table& t,
                                  const json& new_row, const json& old_row) {
  const auto id = field_id(old_row, "id");
  if (!id) return core::internal("rules: invoice row without id");
  if (field_changed(new_row, old_row, "status")) {
    if (field_text(old_row, "status") != "draft" || field_text(new_row, "status") != "pending")
      return refused(t,
                     "An invoice's status follows its payments: record or remove a payment "
                     "instead.");
    if (!field_text(new_row, "finalized_at")) {
      auto r = conn.execute("UPDATE \"invoices\" SET \"finalized_at\" = ? WHERE \"id\" = ?",
                            {utc_timestamp(), *id});
      if (!r.ok()) return r.err();
    }
  }
  auto figures = settle_within_paid(conn, t, *id, "This total");
  if (!figures.ok()) return figures.err();
  if (!field_changed(new_row, old_row, "total_amount")) return core::ok_v;
  return within_discounts(t, *figures, "This total");
}

// Columns of a payment's cash-book row that are the payment's: they change only with it.
constexpr std::array<std::string_view, 7> payment_row_columns{
    "amount", "entry_date", "direction", "entity_type", "category", "payment_method", "invoice_id"};

// A hand-written row that would pass for a payment's: booked against an invoice as a patient
// payment.
bool passes_for_payment(const json& row) {
  return field_id(row, "invoice_id") && (field_text(row, "entity_type") == "invoice" ||
                                         field_text(row, "category") == "Patient Payment");
}

core::status after_ledger_write(const catalog::table& t, operation op, const json& new_row,
                                const json& old_row) {
  const bool payments_row = op != operation::insert && field_id(old_row, "payment_id");
  if (payments_row && op == operation::remove)
    return refused(t,
                   "This row is a patient payment: remove the payment from its invoice "
                   "instead.");
  if (payments_row) {
    for (auto column : payment_row_columns)
      if (field_changed(new_row, old_row, column))
        return refused(t,
                       "This row is a patient payment: its amount, date, kind and invoice "
                       "follow the payment. Payments are recorded with record_invoice_payment "
                       "and removed with remove_invoice_payment.");
    return core::ok_v;
  }
  if (op == operation::remove || !passes_for_payment(new_row)) return core::ok_v;
  if (op == operation::update && passes_for_payment(old_row)) return core::ok_v;
  return refused(t,
                 "Patient payments are recorded with record_invoice_payment and removed with "
                 "remove_invoice_payment.");
}

}  // namespace

core::status prepare_money_write(const catalog::table& t, operation op, json& row) {
  if (op == operation::remove || op == operation::read) return core::ok_v;
  if (t.name == "invoices") return prepare_invoice(t, op, row);
  if (t.name == "invoice_discounts") return prepare_discount(t, row);
  if (t.name == "invoice_items") return prepare_line(row);
  return core::ok_v;
}

core::status after_money_write(store::connection& conn, const catalog::table& t, operation op,
                               const json& new_row, const json& old_row) {
  if (t.name == "invoice_discounts") return after_discount(conn, t, op, new_row, old_row);
  // A payment's cash-book row goes with the payment, so the collections and the invoices'
  // paid amounts count the same money.
  if (t.name == "ledger_entries") return after_ledger_write(t, op, new_row, old_row);
  if (t.name == "invoices" && op == operation::update)
    return after_invoice_update(conn, t, new_row, old_row);
  // An issued invoice whose stored total is 0 is due the sum of its lines.
  if (t.name == "invoice_items" && op != operation::read)
    return after_line(conn, t, op, new_row, old_row);
  return core::ok_v;
}

}  // namespace veltrano::rules
