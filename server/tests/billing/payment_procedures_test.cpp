/*
 * Runs the registered payment procedures against a seeded clinic database and checks both the JSON
 * they return and the rows they leave behind. A payment goes from pay to call, which opens one
 * write transaction, looks the procedure up by name and runs it with the user's scope. The tests
 * then read invoices, invoice_payments and ledger_entries back with SQL, so the stored state is
 * checked apart from the reply. The last test calls no procedure: there, plain SQL on petty cash
 * entries is enough to change the ledger.
 */
#include "billing/payment_procedures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "rest/change_sink.h"
#include "rest/rpc_registry.h"
#include "security/clinic_world.h"
#include "security/guarded_delete.h"

namespace veltrano::billing {
namespace {

using nlohmann::json;

// The rpc context takes a change sink; this one drops what it is given, so the tests judge a call
// by its result and the stored rows.
class no_changes final : public rest::change_sink {
 public:
  void on_change(const catalog::table&, std::string, json, json) override {}
};

// Clinic A's invoice of 1,180 (9 + 9 % GST) for Asha, and a patient and invoice of clinic B.
class invoice_payments : public testing::clinic_world {
 protected:
  // The patient is inserted before the invoice because the invoice row stores the patient's id.
  void SetUp() override {
    clinic_world::SetUp();
    register_payment_procedures(registry_);
    patient_ = insert("INSERT INTO patients (clinic_id, name) VALUES (?, 'Asha') RETURNING id",
                      {clinic("A")});
    invoice_ = invoice("A", patient_, "INV-2030-0001", "1180", "pending");
    const std::string other_patient = insert(
        "INSERT INTO patients (clinic_id, name) VALUES (?, 'Ravi') RETURNING id", {clinic("B")});
    // Same number as clinic A's invoice, so an invoice number does not identify a row across
    // clinics; the id does.
    other_invoice_ = invoice("B", other_patient, "INV-2030-0001", "500", "pending");
  }

  // Writes the status straight into the row, so a test can start from a draft or a pending invoice
  // without running the steps that lead there.
  std::string invoice(const std::string& where, const std::string& patient,
                      const std::string& number, const std::string& total,
                      const std::string& status) {
    return insert(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, status) "
        "VALUES (?, ?, ?, ?, ?) RETURNING id",
        {clinic(where), patient, number, total, status});
  }

  // The lookup result is used unchecked, so name must be a procedure that SetUp registered. The
  // procedure's error, if it has one, comes back as the result of the write.
  core::result<json> call(const std::string& who, const std::string& name, const json& args) {
    const rules::scope s = scope_of(who);
    return db().write([&](store::connection& c) -> core::result<json> {
      rest::rpc_context ctx{c, s, "127.0.0.1", schema(), changes_};
      return registry_.find(name)->fn(ctx, args);
    });
  }

  // An empty invoice_id stands for the fixture's own invoice, since a default argument cannot name
  // a non-static member. The amount is json so that tests can also send strings, null or an array.
  core::result<json> pay(const json& amount, const std::string& invoice_id = "",
                         const std::string& who = "nurse") {
    return call(who, "record_invoice_payment",
                {{"p_invoice_id", invoice_id.empty() ? invoice_ : invoice_id},
                 {"p_amount", amount},
                 {"p_payment_method", "UPI"},
                 {"p_paid_on", "2030-01-07"},
                 {"p_note", "first visit"}});
  }

  // Gives text such as "500 partial". The comparisons rely on whole amounts being stored so that
  // they print without a decimal part.
  std::string invoice_state() {
    return text("SELECT paid_amount || ' ' || status FROM invoices WHERE id = ?", {invoice_});
  }

  rest::rpc_registry registry_;
  no_changes changes_;
  std::string patient_, invoice_, other_invoice_;
};

TEST_F(invoice_payments, part_payments_then_the_rest_settle_the_invoice) {
  auto first = pay(500);
  ASSERT_TRUE(first.ok()) << first.err().message;
  EXPECT_EQ((*first)["status"], "partial");
  EXPECT_EQ((*first)["paid_amount"], 500);
  EXPECT_EQ(invoice_state(), "500 partial");
  // The second amount is a JSON string, which must count like a number: 500 + 680 = 1180 clears
  // the balance.
  auto rest = pay("680");
  ASSERT_TRUE(rest.ok()) << rest.err().message;
  EXPECT_EQ((*rest)["status"], "paid");
  EXPECT_EQ(invoice_state(), "1180 paid");

  // group_concat has no set order here, which does no harm because both payments give the same
  // text.
  EXPECT_EQ(text("SELECT group_concat(paid_at || '|' || payment_method || '|' || note, ';') FROM "
                 "invoice_payments WHERE invoice_id = ?",
                 {invoice_}),
            "2030-01-07T00:00:00.000Z|UPI|first visit;2030-01-07T00:00:00.000Z|UPI|first visit");
  // min(clinic_id = ?) is 1 only if each ledger row belongs to clinic A. The clinic is bound
  // before the invoice, following the order of the placeholders.
  EXPECT_EQ(text("SELECT count(*) || ' ' || min(clinic_id = ?) || ' ' || min(entry_date) || ' ' || "
                 "min(description) || ' ' || min(category) || ' ' || min(direction) || ' ' || "
                 "min(entity_name) FROM ledger_entries WHERE invoice_id = ?",
                 {clinic("A"), invoice_}),
            "2 1 2030-01-07 Payment for INV-2030-0001 \u2014 first visit Patient Payment in Asha");
}

TEST_F(invoice_payments, refusals_write_nothing) {
  // A payment of 100 also exceeds this draft's total of 0, so the expected message shows that the
  // status is judged before the balance.
  const std::string draft = invoice("A", patient_, "INV-2030-0002", "0", "draft");
  // Another clinic's invoice and an id that does not exist share one message, so the reply does
  // not reveal that the other invoice exists.
  const struct {
    json amount;
    std::string invoice_id, who, message;
  } cases[] = {
      {0, invoice_, "nurse", "Enter a valid payment amount."},
      {-5, invoice_, "nurse", "Enter a valid payment amount."},
      {1180.01, invoice_, "nurse", "Payment cannot exceed the balance due."},
      {100, draft, "nurse", "Finalize the invoice to start recording payments."},
      {100, other_invoice_, "nurse", "This invoice no longer exists."},
      {100, "00000000-0000-4000-8000-000000000000", "nurse", "This invoice no longer exists."},
  };
  for (const auto& c : cases) {
    auto r = pay(c.amount, c.invoice_id, c.who);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.err().code, "P0001");
    EXPECT_EQ(r.err().message, c.message);
  }
  // Values that cannot be read as an amount get 22P02, unlike readable amounts that break a
  // payment rule, which get P0001.
  for (const json& bad : {json("abc"), json(nullptr), json::array()}) {
    auto r = pay(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.err().code, "22P02");
  }
  // The date is well formed but not in the calendar, so checking its shape alone would let it
  // through. It uses call directly because pay fixes the date.
  auto bad_date = call("nurse", "record_invoice_payment",
                       {{"p_invoice_id", invoice_}, {"p_amount", 10}, {"p_paid_on", "2030-02-30"}});
  ASSERT_FALSE(bad_date.ok());
  EXPECT_EQ(bad_date.err().code, "22P02");
  // These counts cover whole tables, so a row left by any refused call above would show.
  EXPECT_EQ(text("SELECT count(*) FROM invoice_payments", {}), "0");
  EXPECT_EQ(text("SELECT count(*) FROM ledger_entries", {}), "0");
  EXPECT_EQ(invoice_state(), "0 pending");
}

// The balance of 1456.7808 is shown as 1456.78. Paying that leaves 0.0008, which must still count
// as paid, while 1456.79 is one paisa too much.
TEST_F(invoice_payments, the_balance_shown_to_the_paisa_settles_a_balance_with_more_decimals) {
  exec("UPDATE invoices SET total_amount = 1456.7808 WHERE id = ?", {invoice_});
  auto over = pay(1456.79);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.err().message, "Payment cannot exceed the balance due.");
  auto settled = pay(1456.78);
  ASSERT_TRUE(settled.ok()) << settled.err().message;
  EXPECT_EQ((*settled)["status"], "paid");
  EXPECT_EQ(text("SELECT CAST(amount AS TEXT) FROM invoice_payments", {}), "1456.78")
      << "payments are whole paise";
}

// Ten percent off 1180 is 118, leaving 1062 due, so 1062.01 is refused and 1062 settles the
// invoice.
TEST_F(invoice_payments, later_discounts_and_lines_decide_what_is_due) {
  exec(
      "INSERT INTO invoice_discounts (invoice_id, amount, discount_type) VALUES (?, 10, "
      "'percent')",
      {invoice_});
  auto r = pay(1062.01);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(pay(1062).ok());
  EXPECT_EQ(invoice_state(), "1062 paid");

  // Created with a total of 0; its lines come to 2 × 0.1 + 0.2 = 0.4, and that sum is what can be
  // paid.
  const std::string lines_only = invoice("A", patient_, "INV-2030-0003", "0", "pending");
  exec(
      "INSERT INTO invoice_items (invoice_id, description, qty, unit_price) VALUES (?, 'Scaling', "
      "2, 0.1), (?, 'Polish', 1, 0.2)",
      {lines_only, lines_only});
  auto exact = pay(0.4, lines_only);
  ASSERT_TRUE(exact.ok()) << exact.err().message;
  EXPECT_EQ((*exact)["status"], "paid");
  EXPECT_EQ((*exact)["paid_amount"], 0.4);
}

// Whichever payment runs second must see the first one's result and find nothing due. If both read
// the balance before either wrote, both would land and the ledger would hold two rows.
TEST_F(invoice_payments, two_full_balance_payments_at_once_pay_the_balance_once) {
  std::atomic<int> landed{0};
  std::vector<std::thread> cashiers;
  for (int i = 0; i < 2; ++i)
    cashiers.emplace_back([&] {
      if (pay(1180).ok()) ++landed;
    });
  // Both threads must be joined before the results are read, and before the vector is destroyed,
  // since destroying a joinable thread ends the program.
  for (auto& t : cashiers) t.join();
  EXPECT_EQ(landed.load(), 1);
  EXPECT_EQ(invoice_state(), "1180 paid");
  EXPECT_EQ(text("SELECT count(*) FROM ledger_entries", {}), "1");
}

TEST_F(invoice_payments, removing_a_payment_needs_the_master_password_grant) {
  ASSERT_TRUE(pay(500).ok());
  ASSERT_TRUE(pay(680).ok());
  // Two quick payments can share a created_at, so rowid breaks the tie and the 680 payment is
  // picked. Removing it later has to leave 500.
  const std::string last =
      text("SELECT id FROM invoice_payments ORDER BY created_at DESC, rowid DESC LIMIT 1", {});
  auto refused = call("nurse", "remove_invoice_payment", {{"p_payment_id", last}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err().message, "Master password required.");
  EXPECT_EQ(invoice_state(), "1180 paid");
  EXPECT_EQ(text("SELECT count(*) FROM invoice_payments", {}), "2");

  // One grant covers both removals below, so a removal does not use it up.
  ASSERT_TRUE(db().write([&](store::connection& c) {
                    return security::give_delete_grant(c, user("nurse"), clinic("A"), now());
                  })
                  .ok());
  auto removed = call("nurse", "remove_invoice_payment", {{"p_payment_id", last}});
  ASSERT_TRUE(removed.ok()) << removed.err().message;
  EXPECT_EQ((*removed)["status"], "partial");
  EXPECT_EQ(invoice_state(), "500 partial");
  // Only one payment is left, so the query needs no ordering.
  const std::string first = text("SELECT id FROM invoice_payments", {});
  auto emptied = call("nurse", "remove_invoice_payment", {{"p_payment_id", first}});
  ASSERT_TRUE(emptied.ok());
  EXPECT_EQ(invoice_state(), "0 pending");
  EXPECT_EQ(text("SELECT count(*) FROM ledger_entries", {}), "0")
      << "cash-book rows go with their payments";

  // This payment was deleted above, so the reply is about a missing payment and not about the
  // master password.
  auto other = call("other", "remove_invoice_payment", {{"p_payment_id", first}});
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.err().message, "This payment no longer exists.");
}

TEST_F(invoice_payments, a_spend_from_the_drawer_is_a_cash_expense_of_the_cash_book) {
  const std::string spend = insert(
      "INSERT INTO petty_cash_entries (clinic_id, kind, what_for, category, direction, amount, "
      "entry_date) VALUES (?, 'spend', 'Gloves', 'Dental materials', 'out', 250, '2030-01-07') "
      "RETURNING id",
      {clinic("A")});
  // A top-up moves money into the drawer and is no expense, so the ledger count below stays at 1.
  insert(
      "INSERT INTO petty_cash_entries (clinic_id, kind, what_for, direction, amount, "
      "entry_date) VALUES (?, 'topup', 'From bank', 'in', 1000, '2030-01-07') RETURNING id",
      {clinic("A")});
  // The plain columns beside count(*) are well defined only because the table holds a single row,
  // which the leading 1 confirms.
  EXPECT_EQ(text("SELECT count(*) || ' ' || entity_name || ' ' || description || ' ' || category "
                 "|| ' ' || amount || ' ' || direction || ' ' || payment_method || ' ' || "
                 "entry_date || ' ' || (clinic_id = ?) FROM ledger_entries",
                 {clinic("A")}),
            "1 Petty cash Gloves Dental materials 250 out Cash 2030-01-07 1");
  // The ledger row follows later edits of the spend, and its deletion too, without a separate
  // write to the ledger.
  exec("UPDATE petty_cash_entries SET amount = 300 WHERE id = ?", {spend});
  EXPECT_EQ(text("SELECT CAST(amount AS TEXT) FROM ledger_entries", {}), "300");
  exec("DELETE FROM petty_cash_entries WHERE id = ?", {spend});
  EXPECT_EQ(text("SELECT count(*) FROM ledger_entries", {}), "0");
}

}  // namespace
}  // namespace veltrano::billing
