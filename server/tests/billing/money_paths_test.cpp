// Money and stock as the table API and the payment procedures answer them together: the
// stored figures of an invoice, its payments, its discounts and the cash book always agree.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "auth/time_text.h"
#include "billing/payment_procedures.h"
#include "rest/rest_world.h"
#include "rules/module_rights.h"
#include "rules/server_time.h"
#include "security/guarded_delete.h"

namespace veltrano::billing {
namespace {

using rest::testing::json;

// Clinic A's pending invoice of 315 for Asha; alice is A's admin.
class money_paths : public rest::testing::rest_world {
 protected:
  // The base fixture comes first because patient() and invoice() need its database and clinics.
  // `invoice_` is the invoice that state() and pay() fall back on, so a test can point both at
  // another one by assigning to it.
  void SetUp() override {
    rest_world::SetUp();
    register_payment_procedures(procedures_);
    patient_ = patient("A", "Asha", "9800000001");
    invoice_ = invoice("315", "pending", "INV-2030-0001");
  }

  std::string invoice(const std::string& total, const std::string& status,
                      const std::string& number) {
    // Written straight to the table and not through the API, so a test can start from a total and
    // status of its choice. A total of "0" stands for an invoice whose amount comes from its
    // lines.
    return raw(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, status) "
        "VALUES (?, ?, ?, ?, ?) RETURNING id",
        {clinics_["A"], patient_, number, total, status});
  }

  // A staff member of A holding only `rights`, e.g. {{"finance", "read"}}.
  void staff(const std::string& who,
             const std::vector<std::pair<std::string, std::string>>& rights) {
    // A member needs several rows: the user, a current membership of clinic A, a staff record, and
    // one permission row per module. `who` is also the key under which call() later finds the
    // user.
    users_[who] = raw("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
                      {who + "@clinic.test"});
    raw("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, "
        "'receptionist', 1)",
        {clinics_["A"], users_[who]});
    const std::string staff_id =
        raw("INSERT INTO staff (user_id, clinic_id, name, role, is_active) VALUES (?, ?, ?, "
            "'receptionist', 1) RETURNING id",
            {users_[who], clinics_["A"], who});
    // The right becomes part of a column name, which SQL cannot take as a bound parameter, so it
    // must be a plain suffix such as read. Two rights on one module share a row: {patients, read}
    // inserts it with can_read, then {patients, write} hits the conflict and sets can_write
    // without clearing can_read.
    for (const auto& [module, right] : rights)
      raw("INSERT INTO staff_permissions (staff_id, clinic_id, module, can_" + right +
              ") VALUES (?, ?, ?, 1) ON CONFLICT (staff_id, module) DO UPDATE SET can_" + right +
              " = 1",
          {staff_id, clinics_["A"], module});
  }

  // The query is wrapped as a scalar and cast to text, so sums, amounts and joined strings can all
  // be compared with a string literal. Only the first row counts; a query that may give several
  // needs an aggregate.
  std::string cell(const std::string& sql, std::vector<store::value> params = {}) {
    return raw("SELECT CAST((" + sql + ") AS TEXT)", std::move(params));
  }

  // Paid amount and status come back as one string, such as "300 partial", so a single comparison
  // catches either of them drifting from the other.
  std::string state(const std::string& id = "") {
    return cell("SELECT paid_amount || ' ' || status FROM invoices WHERE id = ?",
                {id.empty() ? invoice_ : id});
  }

  // Payments go in through the HTTP route, so the caller's rights and the reading of the amount
  // are tested too. The amount is JSON because a test may send a number or a text, such as 0.004
  // or "0.004".
  http::response pay(const json& amount, const std::string& who = "alice",
                     const std::string& id = "") {
    return call("POST", "/rest/v1/rpc/record_invoice_payment", who,
                json{{"p_invoice_id", id.empty() ? invoice_ : id},
                     {"p_amount", amount},
                     {"p_payment_method", "Cash"},
                     {"p_paid_on", "2030-01-07"}}
                    .dump());
  }

  // An ASSERT in a helper ends the helper only, not the test that called it; after a failed grant
  // the test runs on and fails again at the removal.
  void grant_delete(const std::string& who) {
    ASSERT_TRUE(db_->write([&](store::connection& c) {
                     return security::give_delete_grant(c, users_[who], clinics_["A"],
                                                        auth::unix_now());
                   })
                    .ok());
  }

  std::string patient_, invoice_;
};

TEST_F(money_paths, the_table_api_takes_no_payment_and_no_paid_figure) {
  // Each entry tries to move an invoice's money without a payment procedure. The discount of -900
  // would raise what is due on 315 to 1215, which would make room for an oversized payment.
  const struct {
    std::string method, target, body, message;
  } roads[] = {
      {"POST", "/rest/v1/invoice_payments", json{{"invoice_id", invoice_}, {"amount", 5000}}.dump(),
       "Payments are recorded with record_invoice_payment and removed with "
       "remove_invoice_payment."},
      {"POST", "/rest/v1/invoice_discounts",
       json{{"invoice_id", invoice_}, {"amount", -900}, {"discount_type", "fixed"}}.dump(),
       "A discount must be an amount above zero."},
      {"PATCH", "/rest/v1/invoices?id=eq." + invoice_,
       json{{"paid_amount", 999999}, {"status", "paid"}}.dump(),
       "An invoice's paid amount follows its payments: record or remove a payment instead."},
      {"PATCH", "/rest/v1/invoices?id=eq." + invoice_, json{{"status", "paid"}}.dump(),
       "An invoice's status follows its payments: record or remove a payment instead."},
      {"POST", "/rest/v1/invoices",
       json{{"patient_id", patient_}, {"invoice_number", "INV-2030-0009"}, {"status", "paid"}}
           .dump(),
       "A new invoice starts as a draft or pending; its payments decide the rest."},
  };
  for (const auto& road : roads) {
    auto r = call(road.method, road.target, "alice", road.body);
    EXPECT_EQ(r.status, 403) << road.target << " " << road.body;
    EXPECT_EQ(body(r).value("message", ""), road.message) << road.body;
  }
  // A refusal must also leave nothing behind: no payment, no discount, no second invoice, and the
  // first one unmoved.
  EXPECT_EQ(count("SELECT count(*) FROM invoice_payments"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM invoice_discounts"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM invoices"), 1);
  EXPECT_EQ(state(), "0 pending");
  // With no negative discount behind it, 1,000 on a 315 invoice is more than is due.
  EXPECT_EQ(pay(1000).status, 400);
}

TEST_F(money_paths, a_discount_that_settles_the_invoice_makes_it_paid_until_it_is_removed) {
  auto added =
      call("POST", "/rest/v1/invoice_discounts", "alice",
           json{{"invoice_id", invoice_}, {"amount", 315}, {"discount_type", "fixed"}}.dump(),
           "return=representation");
  ASSERT_EQ(added.status, 201) << added.body;
  // 315 off a total of 315 leaves nothing due, so the invoice counts as paid although no money
  // came in.
  EXPECT_EQ(state(), "0 paid");
  const std::string discount = body(added)[0]["id"];
  ASSERT_EQ(call("PATCH", "/rest/v1/invoice_discounts?id=eq." + discount, "alice",
                 json{{"amount", 15}}.dump())
                .status,
            204);
  // Cut to 15, the discount leaves 300 due and nothing paid, so the status goes back to pending.
  // The payment of 300 then settles it exactly.
  EXPECT_EQ(state(), "0 pending");
  ASSERT_EQ(pay(300).status, 200);
  EXPECT_EQ(state(), "300 paid");
  ASSERT_EQ(call("DELETE", "/rest/v1/invoice_discounts?id=eq." + discount, "alice").status, 204);
  // Without the discount 315 is due again, and the 300 already paid no longer covers it.
  EXPECT_EQ(state(), "300 partial");

  // No discount may leave less due than is paid: 100 off a 315 invoice paid 300 is refused.
  auto over = call("POST", "/rest/v1/invoice_discounts", "alice",
                   json{{"invoice_id", invoice_}, {"amount", 100}}.dump());
  EXPECT_EQ(over.status, 403);
  EXPECT_EQ(body(over)["message"],
            "This discount would leave less due than has already been paid.");
  EXPECT_EQ(count("SELECT count(*) FROM invoice_discounts"), 0);
  EXPECT_EQ(state(), "300 partial");

  // The draft's total is 0, so a discount of 10 would be too large as well; the answer names the
  // draft state, which is the reason the user can act on.
  const std::string draft = invoice("0", "draft", "INV-2030-0002");
  auto on_draft = call("POST", "/rest/v1/invoice_discounts", "alice",
                       json{{"invoice_id", draft}, {"amount", 10}}.dump());
  EXPECT_EQ(on_draft.status, 403);
  EXPECT_EQ(body(on_draft)["message"], "Finalize the invoice before granting a discount.");
}

TEST_F(money_paths, a_discount_takes_at_most_the_whole_invoice) {
  // The size of a discount may arrive in amount, discount_value or discount_amount, and the limit
  // has to hold for each. The case with discount_amount names no type and is held to the total as
  // a sum of money. Exactly 100% and exactly 315 are still allowed.
  const struct {
    json discount;
    std::string refusal;  // empty: taken
  } cases[] = {
      {{{"amount", 101}, {"discount_type", "percent"}},
       "A percent discount cannot be more than 100%."},
      {{{"discount_value", "100.01"}, {"discount_type", "percent"}},
       "A percent discount cannot be more than 100%."},
      {{{"amount", 100}, {"discount_type", "percent"}}, ""},
      {{{"amount", 316}, {"discount_type", "fixed"}},
       "A discount cannot be more than the invoice's total of 315."},
      {{{"discount_amount", 400}}, "A discount cannot be more than the invoice's total of 315."},
      {{{"amount", 315}, {"discount_type", "fixed"}}, ""},
  };
  for (const auto& c : cases) {
    json row = c.discount;
    row["invoice_id"] = invoice_;
    auto r =
        call("POST", "/rest/v1/invoice_discounts", "alice", row.dump(), "return=representation");
    if (c.refusal.empty()) {
      // The taken discounts both cover the whole invoice, so it reads paid at once. Each is
      // deleted again because the cases share one invoice, and a leftover would change what the
      // next case may take.
      ASSERT_EQ(r.status, 201) << row.dump() << r.body;
      EXPECT_EQ(state(), "0 paid") << row.dump();
      const std::string id = body(r)[0]["id"];
      ASSERT_EQ(call("DELETE", "/rest/v1/invoice_discounts?id=eq." + id, "alice").status, 204);
    } else {
      EXPECT_EQ(r.status, 403) << row.dump();
      EXPECT_EQ(body(r).value("message", ""), c.refusal) << row.dump();
    }
    // Checked after both branches: each case ends with no discount and a pending invoice, either
    // by refusal or by the delete.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_discounts"), 0) << row.dump();
    EXPECT_EQ(state(), "0 pending") << row.dump();
  }

  // A change that makes a taken discount too large is refused as a new one would be.
  auto taken =
      call("POST", "/rest/v1/invoice_discounts", "alice",
           json{{"invoice_id", invoice_}, {"amount", 10}, {"discount_type", "percent"}}.dump(),
           "return=representation");
  ASSERT_EQ(taken.status, 201) << taken.body;
  const std::string id = body(taken)[0]["id"];
  auto raised = call("PATCH", "/rest/v1/invoice_discounts?id=eq." + id, "alice",
                     json{{"amount", 150}}.dump());
  EXPECT_EQ(raised.status, 403);
  EXPECT_EQ(body(raised).value("message", ""), "A percent discount cannot be more than 100%.");

  // One stored before the rule still counts as it did: the whole total, and no more.
  raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_type) VALUES (?, 150, "
      "'percent')",
      {invoice_});
  // The stored 150% of 315 would be 472.50 but counts as 315, so the due amount stops at 0 and the
  // status is paid. This PATCH changes only a reason, and it is taken although the 10% (31.50) and
  // the capped 315 together pass the total.
  ASSERT_EQ(call("PATCH", "/rest/v1/invoice_discounts?id=eq." + id, "alice",
                 json{{"reason", "loyalty"}}.dump())
                .status,
            204);
  EXPECT_EQ(state(), "0 paid");
}

// The discounts of an invoice together take at most its total: a new one, a raised one or a
// bulk insert that would pass it is refused, and so is a total or a line that falls below them.
TEST_F(money_paths, an_invoices_discounts_together_never_pass_its_total) {
  const std::string lines_total = "This change to the invoice's lines would leave the invoice's ";
  // The message names the sum the change would have led to, so the cases check the arithmetic and
  // not just the refusal.
  const auto brings = [](const char* sum) {
    return "This discount would bring the invoice's discounts to " + std::string(sum) +
           ", more than its total of 1000.";
  };
  // Examples on a total of 1000: 600 stored plus 600 new makes 1200, and two rows of 700 in one
  // insert make 1400, so rows of a bulk insert count together. Raising 300 to 500 beside 600 makes
  // 1100, so the old value is replaced and not added to. A 90% discount survives a total of 500
  // because it shrinks with it to 450, while a fixed 900 does not.
  const struct {
    const char* total;  // "0": the lines make it (one line of 1000)
    // Discounts already on the invoice before the request, as amount and type.
    std::vector<std::pair<int, const char*>> taken;
    const char* method;
    const char* target;  // discounts, invoice or line
    json body;
    std::string refusal;  // empty: taken
  } cases[] = {
      {"1000", {{600, "fixed"}}, "POST", "discounts", {{"amount", 600}}, brings("1200")},
      {"1000",
       {{60, "percent"}},
       "POST",
       "discounts",
       {{"amount", 60}, {"discount_type", "percent"}},
       brings("1200")},
      {"1000",
       {},
       "POST",
       "discounts",
       json::parse(R"([{"amount": 700}, {"amount": 700}])"),
       brings("1400")},
      {"1000", {{600, "fixed"}}, "POST", "discounts", {{"amount", 400}}, ""},
      {"1000",
       {{600, "fixed"}, {300, "fixed"}},
       "PATCH",
       "discounts",
       {{"amount", 500}},
       brings("1100")},
      {"1000",
       {{900, "fixed"}},
       "PATCH",
       "invoice",
       {{"total_amount", 500}},
       "This total would leave the invoice's discounts of 900 above its total of 500."},
      {"1000", {{90, "percent"}}, "PATCH", "invoice", {{"total_amount", 500}}, ""},
      {"1000", {{900, "fixed"}}, "PATCH", "invoice", {{"total_amount", 900}}, ""},
      {"0",
       {{900, "fixed"}},
       "PATCH",
       "line",
       {{"unit_price", 100}},
       lines_total + "discounts of 900 above its total of 100."},
      {"0",
       {{900, "fixed"}},
       "DELETE",
       "line",
       nullptr,
       lines_total + "discounts of 900 above its total of 0."},
      {"0", {{900, "fixed"}}, "PATCH", "line", {{"qty", 2}}, ""},
      {"1000", {{900, "fixed"}}, "PATCH", "line", {{"unit_price", 100}}, ""},  // the total stays
  };
  // The counter gives each case an invoice number of its own, from INV-2030-0041 up to 0052. It
  // has to keep two digits for the number to keep its shape.
  int n = 40;
  for (const auto& c : cases) {
    const std::string id = invoice(c.total, "pending", "INV-2030-00" + std::to_string(++n));
    // Every case gets the line, even where the total is set on the invoice. That is what the last
    // case needs: its line drops to 100, but the total of 1000 holds, so the 900 discount still
    // fits.
    const std::string line =
        raw("INSERT INTO invoice_items (invoice_id, description, qty, unit_price) VALUES (?, "
            "'Crown', 1, 1000) RETURNING id",
            {id});
    // Inserted directly, so the starting discounts do not depend on the rule under test.
    for (const auto& [amount, type] : c.taken)
      raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_type) VALUES (?, ?, ?)",
          {id, std::int64_t{amount}, std::string(type)});
    const std::string target = c.target;
    std::string path = "/rest/v1/invoice_items?id=eq." + line;
    json row = c.body;
    if (target == "invoice") path = "/rest/v1/invoices?id=eq." + id;
    // A PATCH picks the row by its amount of 300, so where 600 and 300 are stored only the smaller
    // one is raised.
    if (target == "discounts")
      path = std::string(c.method) == "POST"
                 ? "/rest/v1/invoice_discounts"
                 : "/rest/v1/invoice_discounts?invoice_id=eq." + id + "&amount=eq.300";
    if (target == "discounts" && std::string(c.method) == "POST") {
      // A single object is wrapped into an array so that one loop can add the invoice's id to
      // every row; the id is not known when the table is written.
      if (!row.is_array()) row = json::array({row});
      for (auto& one : row) one["invoice_id"] = id;
    }
    // Total, lines, discounts and status in one string. Each list is coalesced to an empty string,
    // because joining a NULL would turn the whole result into NULL and hide the rest.
    const auto fingerprint = [&] {
      return cell(
          "SELECT i.total_amount || '|' || coalesce((SELECT group_concat(qty || 'x' || "
          "unit_price) FROM invoice_items WHERE invoice_id = i.id), '') || '|' || "
          "coalesce((SELECT group_concat(amount) FROM invoice_discounts WHERE invoice_id = i.id), "
          "'') || '|' || i.status FROM invoices AS i WHERE i.id = ?",
          {id});
    };
    const std::string before = fingerprint();
    auto r = call(c.method, path, "alice", row.is_null() ? "" : row.dump());
    const std::string what = std::string(c.method) + " " + target + " " + row.dump();
    // A taken change may answer 201 or 204, so only the range is checked. The fingerprint must
    // differ, or a request that matched no row would pass as a success.
    if (c.refusal.empty()) {
      EXPECT_LT(r.status, 300) << what << " " << r.body;
      EXPECT_NE(fingerprint(), before) << what;
      continue;
    }
    EXPECT_EQ(r.status, 403) << what << " " << r.body;
    EXPECT_EQ(body(r).value("message", ""), c.refusal) << what;
    EXPECT_EQ(fingerprint(), before) << what;
  }
}

TEST_F(money_paths, a_removed_payment_takes_its_cash_book_row_with_it) {
  ASSERT_EQ(pay(100).status, 200);
  ASSERT_EQ(pay(215).status, 200);
  // Each payment writes an incoming row to the cash book, so 100 + 215 gives 315 there too.
  EXPECT_EQ(cell("SELECT sum(amount) FROM ledger_entries WHERE direction = 'in'"), "315");
  const std::string first = raw("SELECT id FROM invoice_payments WHERE amount = 100");
  // The grant has to be in place before the removal is asked for.
  grant_delete("alice");
  auto removed = call("POST", "/rest/v1/rpc/remove_invoice_payment", "alice",
                      json{{"p_payment_id", first}}.dump());
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(state(), "215 partial");
  // Both sides are 215 now. Comparing the two sums, not a fixed number, states the rule itself:
  // what the cash book took in is what the invoices count as paid.
  EXPECT_EQ(cell("SELECT sum(amount) FROM ledger_entries WHERE direction = 'in'"),
            cell("SELECT sum(paid_amount) FROM invoices"));

  // The cash book's own delete leaves a payment's row alone: the payment is removed instead.
  const std::string row = raw("SELECT id FROM ledger_entries");
  EXPECT_EQ(call("DELETE", "/rest/v1/ledger_entries?id=eq." + row, "alice").status, 403);
  EXPECT_EQ(count("SELECT count(*) FROM ledger_entries"), 1);

  // Deleting the invoice takes its payment's cash book row along, so no income stays behind for an
  // invoice that is gone.
  ASSERT_EQ(call("DELETE", "/rest/v1/invoices?id=eq." + invoice_, "alice").status, 204);
  EXPECT_EQ(count("SELECT count(*) FROM ledger_entries"), 0);
}

TEST_F(money_paths, amounts_are_whole_paise_exactly) {
  // The total is large so that the small payments below never run into the balance.
  invoice_ = invoice("99999999.99", "pending", "INV-2030-0003");
  const std::string fifty_thousand_digits(50'000, '7');
  // Amounts are rounded to two decimals with halves going up: 0.005 becomes 0.01 and 12.345
  // becomes 12.35, while 0.004 rounds to nothing and is refused. The exponents of 2147483648 lie
  // one past the largest 32-bit integer; the negative amount is still refused as invalid and the
  // positive one as above the balance.
  const struct {
    json amount;
    int status;
    std::string stored_or_message;
  } cases[] = {
      {"0.001", 400, "Enter a valid payment amount."},
      {"0.004", 400, "Enter a valid payment amount."},
      {0.004, 400, "Enter a valid payment amount."},
      {"1e-31", 400, "Enter a valid payment amount."},
      {"-1e2147483648", 400, "Enter a valid payment amount."},
      {"1e2147483648", 400, "Payment cannot exceed the balance due."},
      {fifty_thousand_digits, 400, "The argument p_amount must be a number."},
      {"0.005", 200, "0.01"},
      {" 12.344 ", 200, "12.34"},
      {"1.2345e1", 200, "12.35"},
  };
  for (const auto& c : cases) {
    auto r = pay(c.amount);
    // The output is cut short because one of the amounts is fifty thousand digits long.
    EXPECT_EQ(r.status, c.status) << c.amount.dump().substr(0, 40) << ": " << r.body.substr(0, 200);
    if (c.status != 200) {
      EXPECT_EQ(body(r)["message"], c.stored_or_message);
      continue;
    }
    // The newest payment is the one just made, and its stored text shows how the amount was
    // rounded.
    EXPECT_EQ(cell("SELECT amount FROM invoice_payments ORDER BY rowid DESC LIMIT 1"),
              c.stored_or_message);
  }
  // The three accepted payments came to 0.01 + 12.34 + 12.35 = 24.70, so 99999975.29 is exactly
  // what was left. A drift of one paisa would refuse this payment or leave the invoice partial.
  ASSERT_EQ(pay("99999975.29").status, 200);
  EXPECT_EQ(state(), "99999999.99 paid");

  // 333.33 paid in three payments of 111.11 adds up to the total, to the paisa.
  invoice_ = invoice("333.33", "pending", "INV-2030-0004");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(pay(111.11).status, 200);
  EXPECT_EQ(state(), "333.33 paid");
  EXPECT_EQ(cell("SELECT group_concat(amount, ' ') FROM invoice_payments WHERE invoice_id = ?",
                 {invoice_}),
            "111.11 111.11 111.11");
  EXPECT_EQ(cell("SELECT sum(amount) FROM ledger_entries WHERE invoice_id = ?", {invoice_}),
            "333.33");

  // A total with more decimals than paise is settled by its balance to the paisa.
  invoice_ = invoice("1456.7808", "pending", "INV-2030-0005");
  // The balance of 1456.7808 is 1456.78 in whole paise. One paisa more is refused, and paying
  // 1456.78 settles the invoice although 0.0008 is never collected.
  EXPECT_EQ(pay(1456.79).status, 400);
  ASSERT_EQ(pay(1456.78).status, 200);
  EXPECT_EQ(state(), "1456.78 paid");
}

TEST_F(money_paths, twenty_full_balance_payments_at_once_land_once) {
  // The count is atomic because the threads raise it at the same time. It is read only after every
  // thread is joined.
  std::atomic<int> landed{0};
  std::vector<std::thread> desks;
  for (int i = 0; i < 20; ++i)
    desks.emplace_back([&] {
      if (pay(315).status == 200) ++landed;
    });
  for (auto& t : desks) t.join();
  // The first payment uses up the balance, so the other nineteen must find nothing due. The row
  // counts show that none of them left half its work behind, such as a cash book row without a
  // payment.
  EXPECT_EQ(landed.load(), 1);
  EXPECT_EQ(state(), "315 paid");
  EXPECT_EQ(count("SELECT count(*) FROM invoice_payments"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM ledger_entries"), 1);
}

TEST_F(money_paths, a_changed_total_rewrites_the_status_from_the_payments) {
  // With 10% off, a total of 200 leaves 180 due, so 180 is paid in full; a total of 250 leaves
  // 225, so 200 is partial. Raising 315 to 400 reopens an invoice that was settled.
  const struct {
    std::string paid, discount, new_total, expected;
  } cases[] = {
      {"315", "", "400", "315 partial"}, {"200", "", "200", "200 paid"},
      {"180", "10%", "200", "180 paid"}, {"200", "10%", "250", "200 partial"},
      {"0", "", "100", "0 pending"},
  };
  int n = 10;
  for (const auto& c : cases) {
    const std::string id = invoice("315", "pending", "INV-2030-00" + std::to_string(++n));
    // An amount of 0 is not a payment, so the unpaid case skips the call.
    if (c.paid != "0") {
      ASSERT_EQ(pay(c.paid, "alice", id).status, 200) << c.paid;
    }
    // The discount text is only a switch and a label: a non-empty one adds 10 percent, whatever it
    // says. The row is written directly after the payment, and the PATCH below has to take it into
    // account.
    if (!c.discount.empty())
      raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_type) VALUES (?, 10, "
          "'percent')",
          {id});
    ASSERT_EQ(call("PATCH", "/rest/v1/invoices?id=eq." + id, "alice",
                   json{{"total_amount", std::stod(c.new_total)}}.dump())
                  .status,
              204);
    EXPECT_EQ(state(id), c.expected) << c.paid << " " << c.discount << " " << c.new_total;
  }
}

// Lowering what is due below what is paid is refused by every road, with the paid figure named.
TEST_F(money_paths, no_total_or_line_change_leaves_less_due_than_is_paid) {
  const std::string total_set = invoice("1000", "pending", "INV-2030-0031");
  ASSERT_EQ(pay(800, "alice", total_set).status, 200);
  // This invoice stores a total of 0 and gets its amount from the lines: 600 + 2 x 200 = 1000. The
  // payment of 1000 below is taken, so the balance is worked out from the lines as well.
  const std::string by_lines = invoice("0", "pending", "INV-2030-0032");
  const std::string crown =
      raw("INSERT INTO invoice_items (invoice_id, description, qty, unit_price) VALUES (?, "
          "'Crown', 1, 600) RETURNING id",
          {by_lines});
  raw("INSERT INTO invoice_items (invoice_id, description, qty, unit_price) VALUES (?, 'Scaling', "
      "2, 200)",
      {by_lines});
  ASSERT_EQ(pay(1000, "alice", by_lines).status, 200);
  // Covers every invoice and every line, so a refused change is caught even if it moved the other
  // invoice. The lines are read in id order to keep the string the same between the two calls.
  auto snapshot = [&] {
    return cell(
               "SELECT group_concat(total_amount || ' ' || paid_amount || ' ' || status, '; ') "
               "FROM invoices") +
           " | " +
           cell(
               "SELECT group_concat(id || ' ' || qty || ' ' || unit_price, '; ') FROM "
               "(SELECT * FROM invoice_items ORDER BY id)");
  };
  const std::string before = snapshot();

  // The total of 100 falls below the 800 paid. Repricing the crown to 100 leaves 500 of lines
  // against 1000 paid, and moving or deleting it leaves 400. The negative lines are turned away
  // earlier, with 400, because their own values are not allowed.
  const struct {
    std::string method, target, body;
    int status;
    std::string message;
  } roads[] = {
      {"PATCH", "/rest/v1/invoices?id=eq." + total_set, json{{"total_amount", 100}}.dump(), 403,
       "This total would leave less due than the 800 already paid."},
      {"PATCH", "/rest/v1/invoice_items?id=eq." + crown, json{{"unit_price", 100}}.dump(), 403,
       "This change to the invoice's lines would leave less due than the 1000 already paid."},
      {"PATCH", "/rest/v1/invoice_items?id=eq." + crown, json{{"invoice_id", total_set}}.dump(),
       403, "This change to the invoice's lines would leave less due than the 1000 already paid."},
      {"DELETE", "/rest/v1/invoice_items?id=eq." + crown, "", 403,
       "This change to the invoice's lines would leave less due than the 1000 already paid."},
      {"POST", "/rest/v1/invoice_items",
       json{{"invoice_id", by_lines}, {"description", "Refund"}, {"unit_price", -500}}.dump(), 400,
       "A line's quantity and price cannot be below zero."},
      {"POST", "/rest/v1/invoice_items",
       json{{"invoice_id", by_lines}, {"description", "Refund"}, {"qty", -1}, {"unit_price", 5}}
           .dump(),
       400, "A line's quantity and price cannot be below zero."},
  };
  for (const auto& road : roads) {
    auto r = call(road.method, road.target, "alice", road.body);
    EXPECT_EQ(r.status, road.status) << road.method << " " << road.body << ": " << r.body;
    EXPECT_EQ(body(r).value("message", ""), road.message) << road.method << " " << road.body;
  }
  EXPECT_EQ(snapshot(), before) << "nothing changed";

  // Down to what is paid, and up again, the status follows.
  ASSERT_EQ(call("PATCH", "/rest/v1/invoices?id=eq." + total_set, "alice",
                 json{{"total_amount", 800}}.dump())
                .status,
            204);
  // Lowering the total to exactly what is paid is allowed, and it turns partial into paid.
  EXPECT_EQ(state(total_set), "800 paid");
  ASSERT_EQ(
      call("POST", "/rest/v1/invoice_items", "alice",
           json{{"invoice_id", by_lines}, {"description", "X-ray"}, {"unit_price", 150}}.dump())
          .status,
      201);
  // The new line lifts the due amount above the 1000 paid, so a settled invoice becomes partial
  // again.
  EXPECT_EQ(state(by_lines), "1000 partial");
}

TEST_F(money_paths, twenty_races_of_a_payment_against_a_line_change_never_end_over_paid) {
  for (int i = 0; i < 20; ++i) {
    // Each round uses a fresh invoice, numbered 0110 to 0129, so an earlier result cannot decide a
    // later race.
    const std::string id = invoice("0", "pending", "INV-2030-01" + std::to_string(10 + i));
    const std::string line =
        raw("INSERT INTO invoice_items (invoice_id, description, qty, unit_price) VALUES (?, "
            "'Implant', 1, 1000) RETURNING id",
            {id});
    // Both threads count into this by reference, so it has to outlive them; the joins at the end
    // of the round see to that.
    std::atomic<int> landed{0};
    std::thread desk([&] {
      if (pay(1000, "alice", id).status == 200) ++landed;
    });
    std::thread editor([&] {
      if (call("PATCH", "/rest/v1/invoice_items?id=eq." + line, "alice",
               json{{"unit_price", 100}}.dump())
              .status == 204)
        ++landed;
    });
    desk.join();
    editor.join();
    // If the payment lands first, 1000 is paid and a line of 100 would leave less due than that.
    // If the line change lands first, only 100 is due and a payment of 1000 is too much. Two
    // successes would mean that one side checked figures the other had already changed.
    EXPECT_EQ(landed.load(), 1) << "one of the two wins, the other is refused";
    // Compares the paid amount with the sum of the lines, so it catches an overpaid invoice
    // whatever the status says.
    EXPECT_EQ(count("SELECT count(*) FROM invoices i WHERE i.id = ? AND i.paid_amount > "
                    "(SELECT sum(qty * unit_price) FROM invoice_items WHERE invoice_id = i.id)",
                    {id}),
              0)
        << state(id);
  }
}

TEST_F(money_paths, a_payments_cash_book_row_moves_only_with_its_payment) {
  ASSERT_EQ(pay(40).status, 200);
  const std::string row = raw("SELECT id FROM ledger_entries");
  const std::string payment = raw("SELECT id FROM invoice_payments");
  const std::string other = invoice("500", "pending", "INV-2030-0041");
  // The links are coalesced because a NULL would turn the row's whole string into NULL, and
  // group_concat leaves NULLs out, so the row would vanish from the comparison.
  auto ledger = [&] {
    return cell(
        "SELECT group_concat(amount || entry_date || direction || entity_type || category || "
        "payment_method || coalesce(invoice_id, '-') || coalesce(payment_id, '-'), ';') FROM "
        "ledger_entries");
  };
  const std::string before = ledger();
  // The answer for changes to the payment's own row; `faked` below is for new rows that pose as a
  // payment.
  const std::string fixed =
      "This row is a patient payment: its amount, date, kind and invoice follow the payment. "
      "Payments are recorded with record_invoice_payment and removed with "
      "remove_invoice_payment.";
  const std::string faked =
      "Patient payments are recorded with record_invoice_payment and removed with "
      "remove_invoice_payment.";
  // The PATCH entries each touch one field that belongs to the payment, including cutting the link
  // to the invoice with a null. The POST entries try to add income that looks like a payment by
  // its entity type, its category or a payment id.
  const struct {
    std::string method, target;
    json body;
    std::string message;
  } roads[] = {
      {"PATCH", "/rest/v1/ledger_entries?id=eq." + row, {{"amount", 4000}}, fixed},
      {"PATCH", "/rest/v1/ledger_entries?id=eq." + row, {{"entry_date", "2030-02-01"}}, fixed},
      {"PATCH", "/rest/v1/ledger_entries?id=eq." + row, {{"direction", "out"}}, fixed},
      {"PATCH", "/rest/v1/ledger_entries?id=eq." + row, {{"category", "Misc"}}, fixed},
      {"PATCH", "/rest/v1/ledger_entries?id=eq." + row, {{"invoice_id", other}}, fixed},
      {"PATCH", "/rest/v1/ledger_entries?id=eq." + row, {{"invoice_id", nullptr}}, fixed},
      {"DELETE", "/rest/v1/ledger_entries?id=eq." + row, nullptr,
       "This row is a patient payment: remove the payment from its invoice instead."},
      {"POST",
       "/rest/v1/ledger_entries",
       {{"invoice_id", invoice_},
        {"entity_type", "invoice"},
        {"amount", 4000},
        {"direction", "in"}},
       faked},
      {"POST",
       "/rest/v1/ledger_entries",
       {{"invoice_id", invoice_}, {"category", "Patient Payment"}, {"amount", 9}},
       faked},
      {"POST",
       "/rest/v1/ledger_entries",
       {{"payment_id", payment}, {"amount", 4000}, {"direction", "in"}},
       "permission denied for column \"payment_id\" of relation \"ledger_entries\""},
  };
  for (const auto& road : roads) {
    auto r = call(road.method, road.target, "alice", road.body.is_null() ? "" : road.body.dump());
    EXPECT_EQ(r.status, 403) << road.method << " " << road.body.dump() << ": " << r.body;
    EXPECT_EQ(body(r).value("message", ""), road.message) << road.body.dump();
  }
  EXPECT_EQ(ledger(), before) << "nothing changed";
  EXPECT_EQ(count("SELECT count(*) FROM ledger_entries"), 1);

  // What is not the payment's stays editable on its row, and hand-written rows stay editable.
  EXPECT_EQ(call("PATCH", "/rest/v1/ledger_entries?id=eq." + row, "alice",
                 json{{"notes", "paid at the desk"}}.dump())
                .status,
            204);
  // A row with no payment behind it. The edits below change the same kinds of fields that were
  // refused on the payment's row, which shows that the lock depends on the row and not on the
  // column.
  auto added = call("POST", "/rest/v1/ledger_entries", "alice",
                    json{{"entity_type", "expense"},
                         {"entity_name", "Depot"},
                         {"category", "Supplies"},
                         {"amount", 50},
                         {"direction", "out"}}
                        .dump(),
                    "return=representation");
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string own = body(added)[0]["id"];
  ASSERT_EQ(call("PATCH", "/rest/v1/ledger_entries?id=eq." + own, "alice",
                 json{{"amount", 75}, {"entry_date", "2030-01-08"}, {"category", "Rent"}}.dump())
                .status,
            204);
  EXPECT_EQ(cell("SELECT amount || ' ' || category FROM ledger_entries WHERE id = ?", {own}),
            "75 Rent");
  EXPECT_EQ(call("DELETE", "/rest/v1/ledger_entries?id=eq." + own, "alice").status, 204);
}

TEST_F(money_paths, finalising_takes_the_servers_clock) {
  auto created = call("POST", "/rest/v1/invoices", "alice",
                      json{{"patient_id", patient_},
                           {"invoice_number", "INV-1999-0002"},
                           {"status", "draft"},
                           {"finalized_at", "1999-12-31T23:00:00.000Z"}}
                          .dump(),
                      "return=representation");
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string draft = body(created)[0]["id"];
  // The date sent by the client is dropped without an error, and a draft has none yet.
  EXPECT_TRUE(body(created)[0]["finalized_at"].is_null());

  // Read before the request, so the server's own stamp cannot be earlier.
  const std::string before = rules::utc_timestamp();
  ASSERT_EQ(call("PATCH", "/rest/v1/invoices?id=eq." + draft, "alice",
                 json{{"status", "pending"},
                      {"total_amount", 500},
                      {"finalized_at", "1999-12-31T23:00:00.000Z"}}
                     .dump())
                .status,
            204);
  // This compares text, which follows time order because the timestamps are written from the year
  // down in one format. The client's 1999 date would sort lower and fail.
  EXPECT_GE(raw("SELECT finalized_at FROM invoices WHERE id = ?", {draft}), before);
  EXPECT_EQ(state(draft), "0 pending");
  // Once issued it stays issued.
  EXPECT_EQ(
      call("PATCH", "/rest/v1/invoices?id=eq." + draft, "alice", json{{"status", "draft"}}.dump())
          .status,
      403);
}

TEST_F(money_paths, stock_moves_only_with_its_movements) {
  // The opening quantity of 40 is recorded as a movement too, as the last check on this item
  // shows.
  auto added = call("POST", "/rest/v1/inventory_items", "alice",
                    json{{"name", "Gloves"}, {"kind", "general"}, {"quantity", 40}}.dump(),
                    "return=representation");
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string item = body(added)[0]["id"];
  // Put into clinic B directly, since alice's requests act for clinic A.
  const std::string foreign_item =
      raw("INSERT INTO inventory_items (clinic_id, name, kind, quantity) VALUES (?, 'Burs', "
          "'general', 5) RETURNING id",
          {clinics_["B"]});
  // One request books a movement on another clinic's item, the other sets a quantity with no
  // movement. The first entry spells out the tuple type, which lets the second be written with
  // bare braces.
  for (const auto& [method, target, payload] : {
           std::tuple<std::string, std::string, json>{"POST",
                                                      "/rest/v1/inventory_movements",
                                                      {{"item_id", foreign_item},
                                                       {"item_name", "Burs"},
                                                       {"change_type", "used"},
                                                       {"quantity_delta", -500}}},
           {"PATCH", "/rest/v1/inventory_items?id=eq." + item, {{"quantity", 4000}}},
       }) {
    auto r = call(method, target, "alice", payload.dump());
    EXPECT_EQ(r.status, 403) << target << ": " << r.body;
  }
  EXPECT_EQ(cell("SELECT quantity FROM inventory_items WHERE id = ?", {item}), "40");
  ASSERT_EQ(call("DELETE", "/rest/v1/inventory_items?id=eq." + item, "alice").status, 204);
  // Deleting the item books the remaining 40 out, so its movements add up to 0, and they outlast
  // the item they describe.
  EXPECT_EQ(cell("SELECT group_concat(change_type || ' ' || quantity_delta || ' ' || note, '; ') "
                 "FROM inventory_movements WHERE item_id = ?",
                 {item}),
            "created 40 Item added; deleted -40 Item removed");
  EXPECT_EQ(count("SELECT count(*) FROM inventory_movements WHERE item_id = ?", {foreign_item}), 0);
}

// Money rows are written under the finance module's rights whichever screen asks.
TEST_F(money_paths, money_needs_the_finance_rights_whatever_else_is_held) {
  // The desk can read finance and write in other modules, so a refusal shows that those rights do
  // not carry over to money. The cashier has finance write but not edit, which separates creating
  // from changing.
  staff("desk", {{"finance", "read"},
                 {"patients", "read"},
                 {"patients", "write"},
                 {"patients", "edit"},
                 {"lab", "write"}});
  staff("cashier", {{"finance", "read"}, {"finance", "write"}});
  // A real vendor of the clinic, so the vendor request cannot fail merely because the vendor does
  // not exist.
  const std::string vendor =
      raw("INSERT INTO vendors (clinic_id, name) VALUES (?, 'Dental Lab') RETURNING id",
          {clinics_["A"]});
  const struct {
    std::string who, method, target, body;
  } refused[] = {
      {"desk", "POST", "/rest/v1/ledger_entries",
       json{{"entity_type", "expense"}, {"amount", 50}, {"direction", "out"}}.dump()},
      {"desk", "POST", "/rest/v1/invoices",
       json{{"patient_id", patient_}, {"invoice_number", "INV-2030-0007"}, {"status", "pending"}}
           .dump()},
      {"desk", "POST", "/rest/v1/invoice_items",
       json{{"invoice_id", invoice_}, {"description", "Scaling"}}.dump()},
      {"desk", "PATCH", "/rest/v1/invoices?id=eq." + invoice_, json{{"total_amount", 1}}.dump()},
      {"desk", "POST", "/rest/v1/vendor_transactions",
       json{{"vendor_id", vendor}, {"direction", "bill"}, {"amount", 5}}.dump()},
      {"desk", "POST", "/rest/v1/petty_cash_entries",
       json{{"kind", "topup"}, {"what_for", "x"}, {"direction", "in"}, {"amount", 5}}.dump()},
      {"desk", "POST", "/rest/v1/rpc/record_invoice_payment",
       json{{"p_invoice_id", invoice_}, {"p_amount", 5}, {"p_paid_on", "2030-01-07"}}.dump()},
      {"cashier", "PATCH", "/rest/v1/invoices?id=eq." + invoice_, json{{"total_amount", 1}}.dump()},
  };
  for (const auto& r : refused) {
    auto answer = call(r.method, r.target, r.who, r.body);
    EXPECT_EQ(answer.status, 403) << r.who << " " << r.method << " " << r.target << ": "
                                  << answer.body;
  }
  // The answers alone would not show a row written before the refusal, so the tables are checked
  // as well, and the invoice must keep its 315.
  EXPECT_EQ(count("SELECT count(*) FROM ledger_entries"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM invoice_items"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM petty_cash_entries"), 0);
  EXPECT_EQ(cell("SELECT total_amount FROM invoices WHERE id = ?", {invoice_}), "315");
  // Finance write alone creates an invoice and takes a payment.
  EXPECT_EQ(call("POST", "/rest/v1/invoices", "cashier",
                 json{{"patient_id", patient_}, {"invoice_number", "INV-2030-0008"}}.dump())
                .status,
            201);
  EXPECT_EQ(pay(15, "cashier").status, 200);
}

}  // namespace
}  // namespace veltrano::billing
