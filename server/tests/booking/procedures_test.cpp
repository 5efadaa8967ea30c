/*
 * Tests the booking calls as registered and as answered through the RPC endpoint. Set-up fills the
 * registry once per test from the fixture's limits and clock; the first test inspects the entries,
 * the second sends JSON requests and reads status and body. The helper hands the request straight
 * to the endpoint, so these tests cover the wire format of answers, refusals and rate limits, not
 * the routing of paths.
 */
#include "booking/procedures.h"

#include "auth/token_verifier.h"
#include "booking/public_messages.h"
#include "booking_world.h"
#include "rest/rpc_endpoint.h"
#include "rest/service.h"

namespace veltrano::booking::testing {
namespace {

class Procedures : public booking_world {
 protected:
  void SetUp() override {
    booking_world::SetUp();
    // The limits are passed on as the base fixture leaves them, because the wire test below counts
    // calls up to one of them.
    register_procedures(registry_, env_.limits, env_.now);
  }

  // Builds a new service around the fixture's members for each call, so the database and the
  // registry carry over between calls. The request carries no authorization header; client_address
  // is its only sign of who is calling.
  http::response post(const std::string& name, const json& body,
                      const std::string& address = "203.0.113.7") {
    rest::service svc{*db_, *schema_, tokens_, registry_, changes_};
    http::request req;
    req.method = "POST";
    req.path = "/rest/v1/rpc/" + name;
    req.raw_path = req.path;
    req.body = body.dump();
    req.client_address = address;
    return rest::rpc_endpoint(svc).handle(req, name);
  }

  rest::rpc_registry registry_;
  auth::token_verifier tokens_{"booking-test-secret-booking-test-secret"};
};

// All nine are anonymous; only the two that store something take the writer, so the page's
// reads never queue behind it.
TEST_F(Procedures, AllNineAreAnonymousAndOnlyTheStoringOnesWrite) {
  const std::pair<const char*, rest::rpc_access> all[] = {
      {"get_clinic_booking_info", rest::rpc_access::read},
      {"get_clinic_booking_color", rest::rpc_access::read},
      {"get_clinic_booking_logo", rest::rpc_access::read},
      {"get_clinic_booking_alert_phone", rest::rpc_access::read},
      {"get_active_offer_campaign", rest::rpc_access::read},
      {"check_privilege_coupon", rest::rpc_access::read},
      {"get_public_busy_slots", rest::rpc_access::read},
      {"redeem_privilege_coupon", rest::rpc_access::write},
      {"create_public_booking", rest::rpc_access::write},
  };
  for (const auto& [name, access] : all) {
    const auto* entry = registry_.find(name);
    // ASSERT_NE stops the test here, since the next lines would dereference a null entry.
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_TRUE(entry->anonymous_ok) << name;
    EXPECT_EQ(entry->access, access) << name;
  }
}

TEST_F(Procedures, AnswersOverTheWire) {
  auto info = post("get_clinic_booking_info", {{"p_slug", "smile"}});
  EXPECT_EQ(info.status, 200);
  EXPECT_EQ(json::parse(info.body)[0]["clinic_id"], smile_);

  auto unknown = post("get_clinic_booking_logo", {{"p_slug", "nobody"}});
  EXPECT_EQ(unknown.status, 200);
  // An unknown slug is still a 200, with the JSON text null as its body.
  EXPECT_EQ(json::parse(unknown.body), nullptr);

  // A refusal is the protocol's error object with the sentence the page shows.
  auto refused = post("create_public_booking", {{"p_clinic_id", smile_},
                                                {"p_name", " "},
                                                {"p_phone", "9876543210"},
                                                {"p_age", 30},
                                                {"p_gender", nullptr},
                                                {"p_date", "2030-01-08"},
                                                {"p_time", "10:00"},
                                                {"p_duration_minutes", 30},
                                                {"p_notes", nullptr}});
  EXPECT_EQ(refused.status, 400);
  const json error = json::parse(refused.body);
  // The name is a single space, so it counts as blank. The other arguments are filled in with
  // plausible values, so the name sentence is the one expected.
  EXPECT_EQ(error["code"], "P0001");
  EXPECT_EQ(error["message"], message::name);

  // Sixty calls from the same address are answered and the 61st is refused. ASSERT_EQ ends the
  // test at the first early refusal instead of repeating the failure.
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(
        post("get_public_busy_slots", {{"p_clinic_id", smile_}, {"p_date", "2030-01-08"}}).status,
        200);
  }
  auto limited = post("get_public_busy_slots", {{"p_clinic_id", smile_}, {"p_date", "2030-01-08"}});
  EXPECT_EQ(limited.status, 429);
  // The limit has its own code and sentence, so a caller can tell it from a refused booking, which
  // is a 400 with P0001.
  EXPECT_EQ(json::parse(limited.body)["code"], "rate_limited");
  EXPECT_EQ(json::parse(limited.body)["message"], message::too_many);
}

}  // namespace
}  // namespace veltrano::booking::testing
