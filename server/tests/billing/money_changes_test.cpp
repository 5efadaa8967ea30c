/*
 * Checks what the payment procedures report to a change sink. call() runs a procedure as the owner
 * in a write transaction with `changes_` as its sink, and the tests then read the recorded events
 * in order. The sink is not emptied between calls, so counts add up within a test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "billing/payment_procedures.h"
#include "recorded_changes.h"
#include "rest/rpc_registry.h"
#include "security/clinic_world.h"
#include "security/guarded_delete.h"

namespace veltrano::billing {
namespace {

using nlohmann::json;

// A payment's procedure writes its rows itself: the invoice it moves is told to the change
// sink as an update after the commit, so other devices' finance screens follow it.
class money_changes : public testing::clinic_world {
 protected:
  void SetUp() override {
    clinic_world::SetUp();
    register_payment_procedures(registry_);
    const std::string patient = insert(
        "INSERT INTO patients (clinic_id, name) VALUES (?, 'Asha') RETURNING id", {clinic("A")});
    invoice_ = insert(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, status) "
        "VALUES (?, ?, 'INV-1', 1000, 'pending') RETURNING id",
        {clinic("A"), patient});
  }

  core::result<json> call(const std::string& name, const json& args) {
    const rules::scope s = scope_of("owner");
    return db().write([&](store::connection& c) -> core::result<json> {
      rest::rpc_context ctx{c, s, "127.0.0.1", schema(), changes_};
      return registry_.find(name)->fn(ctx, args);
    });
  }

  rest::rpc_registry registry_;
  testkit::recorded_changes changes_;
  std::string invoice_;
};

TEST_F(money_changes, a_payment_and_its_removal_each_tell_the_invoice_as_it_now_stands) {
  auto paid = call("record_invoice_payment",
                   {{"p_invoice_id", invoice_}, {"p_amount", 400}, {"p_paid_on", "2030-01-07"}});
  ASSERT_TRUE(paid.ok()) << paid.err().message;
  // One event only: the invoice is told, while the payment's other rows are not.
  ASSERT_EQ(changes_.seen.size(), 1u);
  EXPECT_EQ(changes_.seen[0]["table"], "invoices");
  EXPECT_EQ(changes_.seen[0]["event"], "UPDATE");
  EXPECT_EQ(changes_.seen[0]["record"]["id"], invoice_);
  EXPECT_EQ(changes_.seen[0]["record"]["status"], "partial");
  // 400 of 1000 is paid, so the event has to carry the figures as they stand after the payment.
  EXPECT_EQ(changes_.seen[0]["record"]["paid_amount"], 400);

  // The removal is run under a delete grant for this user and clinic, so the grant is written
  // first, in a transaction of its own.
  ASSERT_TRUE(db().write([&](store::connection& c) {
                    return security::give_delete_grant(c, user("owner"), clinic("A"), now());
                  })
                  .ok());
  auto removed = call("remove_invoice_payment", {{"p_payment_id", (*paid)["payment_id"]}});
  ASSERT_TRUE(removed.ok()) << removed.err().message;
  ASSERT_EQ(changes_.seen.size(), 2u);
  // With the only payment gone nothing is paid, so the invoice falls back from partial to pending.
  EXPECT_EQ(changes_.seen[1]["record"]["status"], "pending");
}

TEST_F(money_changes, a_refused_payment_tells_nothing) {
  auto refused =
      call("record_invoice_payment",
           {{"p_invoice_id", invoice_}, {"p_amount", 5000}, {"p_paid_on", "2030-01-07"}});
  // 5000 is more than the 1000 due; a refused write must leave no event behind.
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(changes_.seen.empty());
}

}  // namespace
}  // namespace veltrano::billing
