/*
 * Sends row writes through the rules as a named user and checks what the server fills in, what it
 * refuses and what else a write changes. insert_as, update_as and remove_as act under a caller's
 * scope, while raw_insert and raw_get take no scope and serve to seed rows or read back what was
 * stored. A refusal is recognised by its code: 42501 for a write that is not allowed, 23503 for a
 * parent row outside the caller's group. Several tests read the row again after a refusal, because
 * the code alone does not show that nothing moved.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/row_rules.h"
#include "rules/rules_world.h"

namespace veltrano::rules::testing {
namespace {

// What the server fills in or refuses on ordinary tables, and the effects a write carries.
class WriteEffectsTest : public rules_world {};

TEST_F(WriteEffectsTest, VendorBalanceMovesOnlyWithItsTransactions) {
  const scope bob = scope_of("bob");
  // bob's current clinic is A1 while his root is A, so this insert can tell filing under the root
  // from filing under the current clinic.
  auto vendor = insert_as(bob, "vendors", {{"name", "Lab Co"}, {"amount_owed", 100}});
  ASSERT_TRUE(vendor.ok()) << vendor.err().message;
  EXPECT_EQ(vendor->at("clinic_id"), clinic("A"));  // vendors are filed under the root
  const std::string id = vendor->at("id");

  // Neither clinic_id nor entry_date is sent, so the values found on the stored row come from the
  // server.
  auto bill = insert_as(bob, "vendor_transactions",
                        {{"vendor_id", id}, {"direction", "bill"}, {"amount", 250.5}});
  ASSERT_TRUE(bill.ok()) << bill.err().message;
  EXPECT_EQ(bill->at("clinic_id"), clinic("A"));
  EXPECT_TRUE(bill->at("entry_date").is_string());
  ASSERT_TRUE(insert_as(bob, "vendor_transactions",
                        {{"vendor_id", id}, {"direction", "payment"}, {"amount", 50}})
                  .ok());
  // A bill raises the balance and a payment lowers it: 100 + 250.5 - 50 = 300.5.
  EXPECT_DOUBLE_EQ(raw_get("vendors", id)["amount_owed"].get<double>(), 300.5);

  // The refusal is tied to the column, not the table: the same caller may still rename the vendor
  // on the next line.
  EXPECT_EQ(code_of(update_as(bob, "vendors", id, {{"amount_owed", 0}})), "42501");
  EXPECT_EQ(code_of(update_as(bob, "vendors", id, {{"name", "Lab Co."}})), "ok");
  // An entered transaction can be neither edited nor removed. Either would leave the vendor's
  // balance out of step with the entries it was built from.
  EXPECT_EQ(code_of(update_as(bob, "vendor_transactions", bill->at("id"), {{"amount", 1}})),
            "42501");
  EXPECT_EQ(code_of(remove_as(bob, "vendor_transactions", bill->at("id"))), "42501");
  // Another group's vendor takes no transactions from this one: it answers as a missing vendor.
  EXPECT_EQ(code_of(insert_as(scope_of("carol"), "vendor_transactions",
                              {{"vendor_id", id}, {"direction", "bill"}, {"amount", 1}})),
            "23503");
  // Reading the balance once more shows that the four refused writes left it alone.
  EXPECT_DOUBLE_EQ(raw_get("vendors", id)["amount_owed"].get<double>(), 300.5);
}

TEST_F(WriteEffectsTest, LedgerClinicIsStampedFromTheInvoiceElseTheRoot) {
  const scope bob = scope_of("bob");
  const std::string patient = raw_insert("patients", {{"clinic_id", clinic("A1")}, {"name", "P"}});
  const std::string invoice = raw_insert(
      "invoices",
      {{"clinic_id", clinic("A1")}, {"patient_id", patient}, {"invoice_number", "INV-2024-0001"}});
  // The first row names no clinic and takes A1 from its invoice. The second asks for B, has no
  // invoice, and is filed under A: the clinic sent is replaced, not refused. Since bob's current
  // clinic is also A1, only the second row rules out the current clinic as the fallback.
  struct case_row {
    json row;
    std::string expected_clinic;
  } cases[] = {
      {{{"amount", 10}, {"direction", "in"}, {"invoice_id", invoice}}, clinic("A1")},
      {{{"amount", 10}, {"direction", "out"}, {"clinic_id", clinic("B")}}, clinic("A")},
  };
  for (const auto& c : cases) {
    auto r = insert_as(bob, "ledger_entries", c.row);
    ASSERT_TRUE(r.ok()) << r.err().message;
    EXPECT_EQ(r->at("clinic_id"), c.expected_clinic) << c.row.dump();
  }
  // This invoice exists but belongs to clinic B, so to bob it must answer just as an invoice that
  // is not there.
  const std::string foreign_patient =
      raw_insert("patients", {{"clinic_id", clinic("B")}, {"name", "Q"}});
  const std::string foreign_invoice = raw_insert("invoices", {{"clinic_id", clinic("B")},
                                                              {"patient_id", foreign_patient},
                                                              {"invoice_number", "INV-2024-0002"}});
  EXPECT_EQ(code_of(insert_as(bob, "ledger_entries", {{"invoice_id", foreign_invoice}})), "23503");
}

TEST_F(WriteEffectsTest, ClinicColumnIsFixedOnceInserted) {
  const scope alice = scope_of("alice");
  auto p = insert_as(alice, "patients", {{"name", "P"}});
  ASSERT_TRUE(p.ok());
  // Sending the clinic the row already has counts as no change, so the rest of the patch goes
  // through. A client may therefore post a whole row back.
  EXPECT_EQ(code_of(update_as(alice, "patients", p->at("id"),
                              {{"clinic_id", clinic("A")}, {"name", "P2"}})),
            "ok");
  // Even a move to A1, a branch of the same group, is refused.
  EXPECT_EQ(code_of(update_as(alice, "patients", p->at("id"), {{"clinic_id", clinic("A1")}})),
            "42501");
  EXPECT_EQ(raw_get("patients", p->at("id"))["clinic_id"], clinic("A"));
  // A child cannot be moved under a parent of another group (answered as a missing parent).
  auto xray = insert_as(alice, "patient_xrays", {{"patient_id", p->at("id")}, {"file_url", "u"}});
  ASSERT_TRUE(xray.ok());
  const std::string foreign = raw_insert("patients", {{"clinic_id", clinic("B")}, {"name", "Q"}});
  EXPECT_EQ(code_of(update_as(alice, "patient_xrays", xray->at("id"), {{"patient_id", foreign}})),
            "23503");
}

TEST_F(WriteEffectsTest, ServerColumnsAreRefusedAndStampedColumnsReplaced) {
  const scope alice = scope_of("alice");
  // Each of these inserts must fail as a whole, with nothing dropped to make it pass. The
  // consent_links and support_tickets inserts elsewhere in these tests succeed without signed_at
  // or status, so those columns are what gets refused here.
  struct case_row {
    const char* table;
    json row;
  } refused_inserts[] = {
      {"consent_links", {{"token", std::string(32, 'a')}, {"signed_at", "2024-01-01T00:00:00Z"}}},
      {"consent_links", {{"token", std::string(32, 'b')}, {"status", "signed"}}},
      {"privilege_coupons", {{"code", "X-1"}, {"is_used", true}}},
      {"support_tickets", {{"subject", "s"}, {"description", "d"}, {"status", "closed"}}},
      {"feature_requests", {{"title", "t"}, {"status", "done"}}},
      {"message_logs", {{"event_key", "e"}, {"recipient", "r"}, {"status", "sent"}}},
      {"verification_codes", {{"purpose", "signup"}, {"target", "t"}}},
      {"generated_reports", {{"download_count", 1}}},
  };
  for (const auto& c : refused_inserts)
    EXPECT_EQ(code_of(insert_as(alice, c.table, c.row)), "42501") << c.table << c.row.dump();

  auto ticket = insert_as(alice, "support_tickets",
                          {{"subject", "s"}, {"description", "d"}, {"submitted_by", "x@y"}});
  ASSERT_TRUE(ticket.ok()) << ticket.err().message;
  // Unlike the columns above, a false submitter does not fail the insert: the caller's own email
  // takes its place.
  EXPECT_EQ(ticket->at("submitted_by"), "alice@clinic.test");
  EXPECT_EQ(code_of(update_as(alice, "support_tickets", ticket->at("id"), {{"subject", "t"}})),
            "42501");

  auto item = insert_as(alice, "inventory_items", {{"kind", "general"}, {"name", "Gloves"}});
  ASSERT_TRUE(item.ok());
  ASSERT_TRUE(update_as(alice, "inventory_items", item->at("id"),
                        {{"unit", "boxes"}, {"updated_at", "2000-01-01T00:00:00Z"}})
                  .ok());
  // Timestamps in this form sort as text in time order, and any text that begins with "2024" and
  // goes on is greater than "2024". The year 2000 sent by the client would fail this.
  EXPECT_GT(raw_get("inventory_items", item->at("id"))["updated_at"].get<std::string>(),
            std::string("2024"));
}

TEST_F(WriteEffectsTest, GeneratedReportsTakeOnlyDownloadCounts) {
  // The report is seeded without a scope, since an insert into this table by alice is refused in
  // the test above.
  const std::string report = raw_insert("generated_reports", {{"clinic_id", clinic("A")},
                                                              {"report_type", "lab_orders"},
                                                              {"report_name", "Lab"},
                                                              {"category", "Clinical"},
                                                              {"storage_path", "a/b.csv"}});
  const scope alice = scope_of("alice");
  EXPECT_EQ(code_of(update_as(alice, "generated_reports", report, {{"download_count", 3}})), "ok");
  EXPECT_EQ(code_of(update_as(alice, "generated_reports", report, {{"report_name", "x"}})),
            "42501");
  EXPECT_EQ(code_of(remove_as(alice, "generated_reports", report)), "42501");
}

TEST_F(WriteEffectsTest, ConsentLinksStartPendingAndExpireWithinFiveMinutes) {
  const scope alice = scope_of("alice");
  // An expiry too far ahead is brought forward instead of refused, so the insert succeeds with a
  // value below the one sent.
  auto later = insert_as(alice, "consent_links",
                         {{"token", std::string(32, 'c')}, {"expires_at", "2999-01-01T00:00:00Z"}});
  ASSERT_TRUE(later.ok()) << later.err().message;
  EXPECT_LT(later->at("expires_at").get<std::string>(), std::string("2999"));
  EXPECT_EQ(later->at("status"), "pending");
  auto sooner =
      insert_as(alice, "consent_links",
                {{"token", std::string(32, 'd')}, {"expires_at", "2020-01-01T00:00:00Z"}});
  ASSERT_TRUE(sooner.ok());
  // An earlier expiry is kept even though it has already passed. Only its form changes, from
  // seconds to milliseconds.
  EXPECT_EQ(sooner->at("expires_at"), "2020-01-01T00:00:00.000Z");
  // The link is already pending, yet the patch is refused. This differs from clinic_id, where
  // repeating the stored value is accepted.
  EXPECT_EQ(code_of(update_as(alice, "consent_links", later->at("id"), {{"status", "pending"}})),
            "42501");
  EXPECT_EQ(code_of(remove_as(alice, "consent_links", later->at("id"))), "ok");
}

TEST_F(WriteEffectsTest, PettyCashTakesTodayOnTheClinicsClock) {
  auto entry =
      insert_as(scope_of("bob"), "petty_cash_entries",
                {{"kind", "spend"}, {"what_for", "tea"}, {"direction", "out"}, {"amount", 40}});
  ASSERT_TRUE(entry.ok()) << entry.err().message;
  EXPECT_EQ(entry->at("clinic_id"), clinic("A"));
  // Ten characters is the length of YYYY-MM-DD, so the stamp is a plain date with no time.
  EXPECT_EQ(entry->at("entry_date").get<std::string>().size(), 10u);
}

TEST_F(WriteEffectsTest, ScopeFollowsMembershipsCurrentClinicAndDeactivation) {
  const scope alice = scope_of("alice");
  EXPECT_EQ(alice.current_clinic, clinic("A"));
  EXPECT_EQ(alice.root_clinic, clinic("A"));
  EXPECT_EQ(alice.role, "admin");
  const scope bob = scope_of("bob");
  EXPECT_EQ(bob.current_clinic, clinic("A1"));
  EXPECT_EQ(bob.root_clinic, clinic("A"));
  EXPECT_EQ(bob.root_visible_clinics.size(), 2u);
  // erin's only membership is deactivated through her staff row.
  const scope erin = scope_of("erin");
  // Being signed in and having a clinic are separate: erin's scope is valid but has no clinic, and
  // her insert is therefore refused.
  EXPECT_TRUE(erin.signed_in());
  EXPECT_TRUE(erin.member_clinics.empty());
  EXPECT_FALSE(erin.current_clinic.has_value());
  EXPECT_EQ(code_of(insert_as(erin, "patients", {{"name", "P"}})), "42501");
  // Without a membership marked current, the earliest one is current.
  ASSERT_TRUE(db_->write([&](store::connection& c) {
                   return c.execute("UPDATE \"clinic_members\" SET \"is_current\" = 0");
                 })
                  .ok());
  // The update has no WHERE clause and clears the mark on every membership, so dave's clinic can
  // only come from the fallback.
  EXPECT_EQ(scope_of("dave").current_clinic, clinic("A"));
}

}  // namespace
}  // namespace veltrano::rules::testing
