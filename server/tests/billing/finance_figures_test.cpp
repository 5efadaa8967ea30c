/*
 * Runs the finance read procedures against a small seeded clinic and compares their totals and
 * pages with figures worked out by hand. SetUp() registers the procedures and writes the rows,
 * call() runs one procedure by name inside a read transaction under a chosen user's scope, and
 * numbers() reduces an invoice page to its invoice numbers. Clinic B's rows are there to show up
 * as wrong totals if the clinic filter slips. Changing a seeded amount or date means working out
 * the expected figures again.
 */
#include "billing/finance_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rest/change_sink.h"
#include "rest/rpc_registry.h"
#include "security/clinic_world.h"

namespace veltrano::billing {
namespace {

using nlohmann::json;

// Clinic A's four invoices for three patients, two of them named Asha:
//   I1 Asha   1,000, nothing paid                       2030-01-01
//   I2 Asha   2,000 less a 300 discount, 500 paid        2030-01-05  (owes 1,200)
//   I3 Ravi     500, paid                                2030-01-10
//   I4 Ravi   1,000 less 10 %, nothing paid              2030-01-12  (owes 900)
// and its cash book (in 1,000 and 500.5, out 200); clinic B has an invoice and a row of its own.
class finance_figures : public testing::clinic_world {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the inserts below need its database and clinics.
    clinic_world::SetUp();
    register_finance_figures(registry_);
    // Two separate patient rows share the name Asha, so grouping by name instead of by id would
    // give a wrong patient count.
    const std::string asha = patient("A", "Asha"), namesake = patient("A", "Asha"),
                      ravi = patient("A", "Ravi");
    // The creation times are given, not left to the clock, because page order and the p_since
    // filter depend on them.
    i1_ = invoice("A", asha, "INV-1", "1000", "0", "pending", "2030-01-01T10:00:00.000Z");
    i2_ = invoice("A", namesake, "INV-2", "2000", "500", "partial", "2030-01-05T10:00:00.000Z");
    i3_ = invoice("A", ravi, "INV-3", "500", "500", "paid", "2030-01-10T10:00:00.000Z");
    i4_ = invoice("A", ravi, "INV-4", "1000", "0", "pending", "2030-01-12T10:00:00.000Z");
    invoice("B", patient("B", "Asha"), "INV-1", "700", "0", "pending", "2030-01-03T10:00:00.000Z");
    // The fixed discount is stored in amount and the percent one below in discount_value, so the
    // figures must read both columns.
    exec(
        "INSERT INTO invoice_discounts (invoice_id, amount, discount_type) VALUES (?, 300, "
        "'fixed')",
        {i2_});
    exec(
        "INSERT INTO invoice_discounts (invoice_id, discount_value, discount_type) VALUES (?, "
        "10, 'percent')",
        {i4_});
    ledger("A", "2030-01-05", "1000", "in");
    ledger("A", "2030-01-10", "500.5", "in");
    ledger("A", "2030-01-11", "200", "out");
    ledger("B", "2030-01-10", "999", "in");
  }

  std::string patient(const std::string& where, const std::string& name) {
    return insert("INSERT INTO patients (clinic_id, name) VALUES (?, ?) RETURNING id",
                  {clinic(where), name});
  }

  std::string invoice(const std::string& where, const std::string& patient,
                      const std::string& number, const std::string& total, const std::string& paid,
                      const std::string& status, const std::string& created) {
    return insert(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, paid_amount, "
        "status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
        {clinic(where), patient, number, total, paid, status, created});
  }

  void ledger(const std::string& where, const std::string& day, const std::string& amount,
              const std::string& direction) {
    exec(
        "INSERT INTO ledger_entries (clinic_id, entry_date, amount, direction) VALUES (?, ?, ?, "
        "?)",
        {clinic(where), day, amount, direction});
  }

  core::result<json> call(const std::string& who, const std::string& name, const json& args = {}) {
    const rules::scope s = scope_of(who);
    return db().read([&](store::connection& c) -> core::result<json> {
      rest::rpc_context ctx{c, s, "127.0.0.1", schema(), changes_};
      // Left out, args is a JSON null; the procedure is handed an empty object instead, so it can
      // look up keys.
      return registry_.find(name)->fn(ctx, args.is_null() ? json::object() : args);
    });
  }

  std::vector<std::string> numbers(const json& page) {
    std::vector<std::string> out;
    for (const auto& row : page) out.push_back(row["invoice_number"]);
    return out;
  }

  rest::rpc_registry registry_;
  rest::no_change_sink changes_;
  std::string i1_, i2_, i3_, i4_;
};

TEST_F(finance_figures, invoice_figures_are_counted_from_the_rows) {
  auto all = call("owner", "finance_invoice_figures");
  ASSERT_TRUE(all.ok()) << all.err().message;
  // Billed is the sum before discounts: 1000 + 2000 + 500 + 1000 = 4500. Owed takes off discounts
  // and payments: 1000 + 1200 + 0 + 900 = 3100. Three patients owe, since the two Ashas count
  // apart.
  EXPECT_EQ(*all, (json{{"collected", 1000},
                        {"billed", 4500},
                        {"outstanding", 3100},
                        {"count", 4},
                        {"paid_count", 1},
                        {"paid_billed", 500},
                        {"owed", 3100},
                        {"owing_invoices", 3},
                        {"owing_patients", 3}}));

  // From the 6th on only INV-3 and INV-4 remain: 500 collected on the first, 900 owed on the
  // second.
  auto recent = call("owner", "finance_invoice_figures", {{"p_since", "2030-01-06T00:00:00.000Z"}});
  ASSERT_TRUE(recent.ok()) << recent.err().message;
  EXPECT_EQ((*recent)["count"], 2);
  EXPECT_EQ((*recent)["collected"], 500);
  EXPECT_EQ((*recent)["owed"], 900);
  EXPECT_EQ((*recent)["owing_patients"], 1);

  // A branch member reads the invoices filed under its root; clinic B only its own.
  EXPECT_EQ((*call("branch", "finance_invoice_figures"))["count"], 4);
  EXPECT_EQ((*call("other", "finance_invoice_figures"))["billed"], 700);
}

TEST_F(finance_figures, invoice_pages_follow_one_another_and_the_search) {
  auto first = call("owner", "finance_invoice_page", {{"p_limit", 2}});
  ASSERT_TRUE(first.ok()) << first.err().message;
  // Newest first: the 12th, then the 10th.
  EXPECT_EQ(numbers(*first), (std::vector<std::string>{"INV-4", "INV-3"}));
  EXPECT_EQ((*first)[0]["owed"], 900);
  EXPECT_EQ((*first)[0]["patients"]["name"], "Ravi");

  // The cursor is the creation time and id of the last row shown, so the next page starts right
  // after it, with no row repeated or skipped.
  const json& last = first->back();
  auto second = call(
      "owner", "finance_invoice_page",
      {{"p_limit", 2}, {"p_after_created_at", last["created_at"]}, {"p_after_id", last["id"]}});
  ASSERT_TRUE(second.ok()) << second.err().message;
  EXPECT_EQ(numbers(*second), (std::vector<std::string>{"INV-2", "INV-1"}));
  EXPECT_EQ((*second)[0]["owed"], 1200);

  struct search_case {
    json args;
    std::vector<std::string> numbers;
  };
  // The search ignores case and looks at patient names and invoice numbers. A percent sign finds
  // nothing, so it is matched as a plain character and not as a LIKE wildcard. The unpaid filter
  // includes the partly paid INV-2.
  for (const auto& c : std::vector<search_case>{
           {{{"p_search", "aSHA"}}, {"INV-2", "INV-1"}},
           {{{"p_search", "inv-3"}}, {"INV-3"}},
           {{{"p_search", "%"}}, {}},
           {{{"p_filter", "unpaid"}, {"p_oldest_first", true}}, {"INV-1", "INV-2", "INV-4"}},
           {{{"p_filter", "paid"}}, {"INV-3"}},
           {{{"p_since", "2030-01-06T00:00:00.000Z"}}, {"INV-4", "INV-3"}},
       }) {
    auto page = call("owner", "finance_invoice_page", c.args);
    ASSERT_TRUE(page.ok()) << c.args.dump() << ": " << page.err().message;
    EXPECT_EQ(numbers(*page), c.numbers) << c.args.dump();
  }
}

TEST_F(finance_figures, ledger_totals_are_counted_from_the_rows) {
  auto all = call("owner", "finance_ledger_totals");
  ASSERT_TRUE(all.ok()) << all.err().message;
  // 1000 + 500.5 came in and 200 went out, which nets 1300.5; the 999 of clinic B must not appear.
  EXPECT_EQ(*all, (json{{"money_in", 1500.5}, {"money_out", 200}, {"net", 1300.5}, {"count", 3}}));
  // The start day itself counts, so the 500.5 of the 10th stays in and only the 1000 of the 5th
  // drops out.
  auto recent = call("owner", "finance_ledger_totals", {{"p_since", "2030-01-10"}});
  ASSERT_TRUE(recent.ok()) << recent.err().message;
  EXPECT_EQ(*recent, (json{{"money_in", 500.5}, {"money_out", 200}, {"net", 300.5}, {"count", 2}}));
}

TEST_F(finance_figures, ledger_pages_follow_one_another_and_the_filters) {
  auto first = call("owner", "finance_ledger_page", {{"p_limit", 2}});
  ASSERT_TRUE(first.ok()) << first.err().message;
  ASSERT_EQ(first->size(), 2u);
  auto rest = call(
      "owner", "finance_ledger_page",
      {{"p_after_created_at", first->back()["created_at"]}, {"p_after_id", first->back()["id"]}});
  ASSERT_TRUE(rest.ok()) << rest.err().message;
  ASSERT_EQ(rest->size(), 1u);
  // ledger() sets no created_at, so the test does not know which row lands on which page. It
  // gathers both pages and sorts them, which still catches a row that is lost or given twice.
  std::vector<json> amounts;
  for (const auto* page : {&*first, &*rest})
    for (const auto& row : *page) amounts.push_back(row["amount"]);
  std::sort(amounts.begin(), amounts.end());
  EXPECT_EQ(amounts, (std::vector<json>{200, 500.5, 1000}));

  auto out = call("owner", "finance_ledger_page", {{"p_direction", "out"}});
  ASSERT_EQ(out->size(), 1u);
  EXPECT_EQ((*out)[0]["amount"], 200);
  // Both ends are inclusive: the 10th is in, the 5th and the 11th are out.
  auto range =
      call("owner", "finance_ledger_page", {{"p_since", "2030-01-06"}, {"p_until", "2030-01-10"}});
  ASSERT_EQ(range->size(), 1u);
  EXPECT_EQ((*range)[0]["amount"], 500.5);
}

TEST_F(finance_figures, refuses_callers_without_the_finance_read_right_and_bad_arguments) {
  // Taking the module's rows away for the whole clinic leaves the nurse without the right, which
  // gives 42501. A caller with no user at all gets 401 instead.
  exec("DELETE FROM staff_permissions WHERE module = 'finance' AND clinic_id = ?", {clinic("A")});
  for (const char* name : {"finance_invoice_figures", "finance_invoice_page", "finance_ledger_page",
                           "finance_ledger_totals"}) {
    auto refused = call("nurse", name);
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.err().code, "42501") << name;
    auto anonymous = call("", name);
    ASSERT_FALSE(anonymous.ok()) << name;
    EXPECT_EQ(anonymous.err().http_status, 401) << name;
  }
  // Each set breaks one argument: a page size of 0 or 501, an unknown filter, a search of 101
  // characters, a malformed id or date. The last gives a cursor time without its id, and a page
  // cannot be continued from half a cursor.
  for (const json& args :
       {json{{"p_limit", 0}}, json{{"p_limit", 501}}, json{{"p_filter", "owing"}},
        json{{"p_search", std::string(101, 'a')}}, json{{"p_after_id", "not an id"}},
        json{{"p_since", "yesterday"}}, json{{"p_after_created_at", "2030-01-05T10:00:00.000Z"}}}) {
    auto bad = call("owner", "finance_invoice_page", args);
    ASSERT_FALSE(bad.ok()) << args.dump();
    EXPECT_EQ(bad.err().code, "22P02") << args.dump();
  }
}

}  // namespace
}  // namespace veltrano::billing
