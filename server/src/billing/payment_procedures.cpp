/*
 * Records and removes invoice payments, keeping three things in step: the payment row, its
 * cash-book row, and the invoice's paid amount and status. Both procedures check their arguments
 * first, load the invoice through one visibility filter, and then check the caller's right against
 * the clinic found on that row. Then come the payment change, the rewrite of the invoice's figures
 * and the notice to other screens, in that order. The rewrite has to follow the payment change
 * because the answer is built from the figures it returns.
 */
#include "billing/payment_procedures.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "catalog/value_codec.h"
#include "money/decimal_amount.h"
#include "money/invoice_figures.h"
#include "rest/procedure_arguments.h"
#include "rest/procedure_changes.h"
#include "rules/module_rights.h"
#include "rules/stored_value.h"
#include "security/guarded_delete.h"

namespace veltrano::billing {
namespace {

using money::decimal;
using money::decimal_json;
using money::decimal_of;
using money::decimal_text;
using money::read_invoice_figures;
using money::rewrite_paid_and_status;
using money::status_for;
using money::to_paise;
using nlohmann::json;

inline constexpr std::string_view invoice_gone = "This invoice no longer exists.";
inline constexpr std::string_view payment_gone = "This payment no longer exists.";
inline constexpr std::string_view draft_refused =
    "Finalize the invoice to start recording payments.";
inline constexpr std::string_view invalid_amount = "Enter a valid payment amount.";
inline constexpr std::string_view over_balance = "Payment cannot exceed the balance due.";
// Matched exactly, case included, so "upi" is turned down. The refusal text in
// record_invoice_payment lists the same four and has to change with them.
inline constexpr std::array<std::string_view, 4> payment_methods{"Cash", "UPI", "Card",
                                                                 "Bank Transfer"};

// Refusals of a well-formed request carry status 400 and P0001, the code PostgreSQL gives to
// exceptions raised by a procedure. Malformed arguments go through bad_argument instead.
core::error refusal(std::string_view message) {
  return core::error{400, "P0001", std::string(message)};
}

using core::bad_argument;

// A required argument read as the column it is stored in (uuid, date), so its checks are the
// table's.
core::result<std::string> column_argument(const rest::rpc_context& ctx, const json& args,
                                          const char* name, const char* table, const char* column,
                                          std::string_view what) {
  auto v = rest::stored_form_argument(ctx, args, name, table, column, what);
  if (!v) return std::move(v).err();
  // An empty optional is refused here, so callers get a plain string and treat the argument as
  // required.
  if (!*v) return bad_argument(name, what);
  return std::move(**v);
}

// Filled by position in invoice_for, so the order of these fields matters there.
struct invoice_row {
  std::string clinic_id, status, number, patient_name;
  store::value total;
};

// The invoice as its rows hold it, when the caller is a member of its clinic (or of one of
// that clinic's branches: invoices are shared by a root and its branches). Another clinic's
// invoice reads as missing, so its id can be neither used nor probed.
core::result<std::optional<invoice_row>> invoice_for(rest::rpc_context& ctx,
                                                     const std::string& invoice_id) {
  // The left join keeps an invoice whose patient row is missing. Its name then comes back null and
  // the cash book falls back to "Patient".
  auto rows = ctx.conn.query(
      "SELECT i.\"clinic_id\", i.\"status\", i.\"invoice_number\", i.\"total_amount\", p.\"name\" "
      "FROM \"invoices\" i LEFT JOIN \"patients\" p ON p.\"id\" = i.\"patient_id\" "
      "WHERE i.\"id\" = ?",
      {invoice_id});
  if (!rows) return std::move(rows).err();
  if (rows->data.empty()) return std::optional<invoice_row>{};
  const auto& r = rows->data.front();
  // The name is column 4 and the total column 3, so they are swapped here to follow the struct's
  // field order. A change to the select list has to be carried over to these indexes.
  invoice_row row{rules::text_or_empty(r[0]), rules::text_or_empty(r[1]),
                  rules::text_or_empty(r[2]), rules::text_or_empty(r[4]), r[3]};
  const auto& visible = ctx.scope.root_visible_clinics;
  if (std::find(visible.begin(), visible.end(), row.clinic_id) == visible.end())
    return std::optional<invoice_row>{};
  return std::optional<invoice_row>{std::move(row)};
}

// Runs from the cheapest checks to the writes: arguments, invoice, right, draft status, amount
// against balance, then payment row, cash-book row and invoice figures. An error at any step
// returns at once, so the later writes are not attempted.
core::result<json> record_invoice_payment(rest::rpc_context& ctx, const json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto invoice_id =
      column_argument(ctx, args, "p_invoice_id", "invoice_payments", "invoice_id", "an invoice id");
  if (!invoice_id) return std::move(invoice_id).err();
  const auto amount_arg = args.find("p_amount");
  // A missing p_amount and one that decimal_of cannot read end the same way, as a bad argument.
  // Zero and negative numbers pass here and are refused after rounding.
  const std::optional<decimal> typed =
      amount_arg == args.end() ? std::nullopt : decimal_of(*amount_arg);
  if (!typed) return bad_argument("p_amount", "a number");
  auto paid_on = column_argument(ctx, args, "p_paid_on", "ledger_entries", "entry_date",
                                 "a date (YYYY-MM-DD)");
  if (!paid_on) return std::move(paid_on).err();
  // A missing or null method means Cash.
  std::string method = "Cash";
  if (auto it = args.find("p_payment_method"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || std::find(payment_methods.begin(), payment_methods.end(),
                                      it->get<std::string>()) == payment_methods.end())
      return bad_argument("p_payment_method", "Cash, UPI, Card or Bank Transfer");
    method = it->get<std::string>();
  }
  // A missing, null or empty note is stored as null and adds nothing to the cash-book description.
  std::optional<std::string> note;
  if (auto it = args.find("p_note"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return bad_argument("p_note", "text");
    if (!it->get<std::string>().empty()) note = it->get<std::string>();
  }

  auto invoice = invoice_for(ctx, *invoice_id);
  if (!invoice) return std::move(invoice).err();
  if (!*invoice) return refusal(invoice_gone);
  // The clinic comes from the invoice's row, not from the arguments, so the right is checked where
  // the money is filed. It follows the visibility filter, so an invoice out of reach answers as
  // gone and not as forbidden.
  if (auto st = rules::require_call_right(ctx.scope, (*invoice)->clinic_id,
                                          "record_invoice_payment", true);
      !st.ok())
    return std::move(st).err();
  if ((*invoice)->status == "draft") return refusal(draft_refused);

  // Read before the insert, so the balance does not yet count this payment.
  auto figures = read_invoice_figures(ctx.conn, *invoice_id, (*invoice)->total);
  if (!figures) return std::move(figures).err();
  // Money changes hands in whole paise: the typed amount is rounded half up at the paisa, and
  // one that rounds to nothing is no payment. The balance is in paise too, so paying what the
  // screens show settles the invoice however many decimals its total has.
  const decimal amount = to_paise(*typed);
  // Both tests use the rounded amount. With a balance of 500.00, a typed 500.004 becomes 500.00
  // and is accepted, while 500.006 becomes 500.01 and is refused. A typed 0.004 becomes 0 and is
  // refused as invalid.
  if (amount <= 0) return refusal(invalid_amount);
  if (amount > figures->balance) return refusal(over_balance);

  // The payment column holds an instant, so the chosen date is stored as midnight UTC. The
  // cash-book row below takes the plain date.
  const std::string paid_at = *paid_on + "T00:00:00.000Z";
  auto payment = ctx.conn.query(
      "INSERT INTO \"invoice_payments\" (\"invoice_id\", \"amount\", \"payment_method\", "
      "\"paid_at\", \"note\") VALUES (?, ?, ?, ?, ?) RETURNING \"id\"",
      {*invoice_id, decimal_text(amount), method, paid_at,
       note ? store::value{*note} : store::value{}});
  if (!payment) return std::move(payment).err();
  // The cash-book row stores this id as its link to the payment, so the payment has to be inserted
  // first.
  const std::string payment_id = rules::text_or_empty(payment->data.at(0).at(0));

  // Without an invoice number the text reads "Payment for invoice", and a note such as "advance"
  // is added after a dash.
  const std::string number = (*invoice)->number.empty() ? "invoice" : (*invoice)->number;
  const std::string description = "Payment for " + number + (note ? " \u2014 " + *note : "");
  const std::string payer =
      (*invoice)->patient_name.empty() ? std::string("Patient") : (*invoice)->patient_name;
  // Takes the same rounded amount, method and date as the payment row, so the receipt and the cash
  // book agree. It is filed under the invoice's clinic, which may differ from the caller's current
  // one when a root and its branches share invoices.
  auto ledger = ctx.conn.execute(
      "INSERT INTO \"ledger_entries\" (\"clinic_id\", \"entry_date\", \"entity_type\", "
      "\"entity_name\", \"description\", \"category\", \"amount\", \"direction\", "
      "\"payment_method\", \"invoice_id\", \"payment_id\") VALUES (?, ?, 'invoice', ?, ?, "
      "'Patient Payment', ?, 'in', ?, ?, ?)",
      {(*invoice)->clinic_id, *paid_on, payer, description, decimal_text(amount), method,
       *invoice_id, payment_id});
  if (!ledger) return std::move(ledger).err();

  // Has to run after the insert so that the new payment counts towards the paid amount and status.
  auto after = rewrite_paid_and_status(ctx.conn, *invoice_id);
  if (!after) return std::move(after).err();
  // Called after the rewrite, once the row holds its new paid amount and status.
  if (auto st = rest::publish_update(ctx, "invoices", *invoice_id); !st.ok())
    return std::move(st).err();
  return json{{"payment_id", payment_id},
              {"paid_amount", decimal_json(after->paid)},
              {"status", status_for(*after)}};
}

// Starts from the payment id alone: the payment gives the invoice, and the invoice gives the
// clinic whose right is checked. The guard has to agree before the row is deleted, and the
// invoice's figures are rewritten from what remains.
core::result<json> remove_invoice_payment(rest::rpc_context& ctx, const json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto payment_id =
      column_argument(ctx, args, "p_payment_id", "invoice_payments", "id", "a payment id");
  if (!payment_id) return std::move(payment_id).err();
  auto rows = ctx.conn.query("SELECT \"invoice_id\" FROM \"invoice_payments\" WHERE \"id\" = ?",
                             {*payment_id});
  if (!rows) return std::move(rows).err();
  if (rows->data.empty()) return refusal(payment_gone);
  const std::string invoice_id = rules::text_or_empty(rows->data[0][0]);
  auto invoice = invoice_for(ctx, invoice_id);
  if (!invoice) return std::move(invoice).err();
  // Answers with the same words as a payment that does not exist, so a caller cannot tell that the
  // id belongs to another clinic.
  if (!*invoice) return refusal(payment_gone);

  if (auto st = rules::require_call_right(ctx.scope, (*invoice)->clinic_id,
                                          "remove_invoice_payment", true);
      !st.ok())
    return std::move(st).err();
  // The guard needs the table's catalog entry, so a schema without it stops the removal before
  // anything is deleted.
  const catalog::table* payments = ctx.schema.find("invoice_payments");
  if (payments == nullptr) return core::internal("billing: no invoice_payments table");
  // Removing a receipt is a guarded delete: it needs the caller's live master-password grant.
  if (auto st = security::guarded_row_delete_allowed(
          ctx.conn, *payments, ctx.scope, json{{"id", *payment_id}, {"invoice_id", invoice_id}});
      !st.ok())
    return std::move(st).err();
  auto removed =
      ctx.conn.execute("DELETE FROM \"invoice_payments\" WHERE \"id\" = ?", {*payment_id});
  if (!removed) return std::move(removed).err();

  // The payment's cash-book row goes with it (its link cascades).
  auto after = rewrite_paid_and_status(ctx.conn, invoice_id);
  if (!after) return std::move(after).err();
  if (auto st = rest::publish_update(ctx, "invoices", invoice_id); !st.ok())
    return std::move(st).err();
  return json{{"paid_amount", decimal_json(after->paid)}, {"status", status_for(*after)}};
}

}  // namespace

// These names are also the ones the two functions pass to require_call_right, so a rename has to
// cover both places.
void register_payment_procedures(rest::rpc_registry& registry) {
  registry.add("record_invoice_payment", record_invoice_payment, false, rest::rpc_access::write);
  registry.add("remove_invoice_payment", remove_invoice_payment, false, rest::rpc_access::write);
}

}  // namespace veltrano::billing
