#include "rest/request_share.h"

#include <optional>

#include "auth/known_addresses.h"
#include "rest/rest_world.h"

namespace veltrano::rest::testing {
namespace {

using namespace std::chrono_literals;

// Who a call without a clinic's token counts against: a member's sign-in from an address they
// signed in from before counts against their clinic, a patient's call on a clinic's public page
// against that clinic's pages, and the rest against the client's address.
class request_share_test : public rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    rules.emplace(*db_, *cat_, *verifier_);
    raw("UPDATE clinics SET slug = 'smile-a1' WHERE id = ?", {clinics_["A1"]});
    raw("INSERT INTO consent_links (clinic_id, token) VALUES (?, ?)",
        {clinics_["B"], std::string(32, 'b')});
    auto noted = db_->write([&](store::connection& c) {
      return auth::remember_address(c, users_["alice"], "10.0.0.1", 1'800'000'000);
    });
    ASSERT_TRUE(noted.ok()) << noted.err().message;
  }

  // What a signed-in user's request counts against.
  http::share share_of_user(const std::string& who) {
    http::request req;
    req.method = "GET";
    req.path = "/rest/v1/patients";
    req.headers.set("Authorization", "Bearer " + token(who));
    req.client_address = "10.0.0.5";
    return (*rules)(req);
  }

  http::share share_of(const std::string& target, const json& body, const std::string& from) {
    http::request req;
    req.method = "POST";
    auto q = target.find('?');
    req.path = target.substr(0, q);
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    req.body = body.dump();
    req.client_address = from;
    return (*rules)(req);
  }

  // One rule for the whole test, as the server keeps one.
  std::optional<request_share> rules;
};

TEST_F(request_share_test, CallsWithoutAClinicsTokenCountWhereTheyBelong) {
  const auto sign_in = [](const char* email) {
    return json{{"email", email}, {"password", "whatever"}};
  };
  const std::string a = "clinic " + clinics_["A"];
  const json booking = {
      {"p_clinic_id", clinics_["B"]}, {"p_name", "Asha"},  {"p_phone", "9876543210"},
      {"p_date", "2027-01-04"},       {"p_time", "10:00"}, {"p_duration_minutes", 30}};
  struct row {
    const char* what;
    std::string target;
    json body;
    const char* from;
    std::string group;
    bool clinic;
    std::chrono::microseconds cost;
  };
  const row rows[] = {
      {"a member from a known address", "/auth/v1/token?grant_type=password",
       sign_in(" Alice@Clinic.Test "), "10.0.0.1", a, true, 0us},
      {"the member from a new address", "/auth/v1/token?grant_type=password",
       sign_in("alice@clinic.test"), "10.0.0.2", "address 10.0.0.2", false, 0us},
      {"another account from the member's address", "/auth/v1/token?grant_type=password",
       sign_in("carol@clinic.test"), "10.0.0.1", "address 10.0.0.1", false, 0us},
      {"a sign-up", "/auth/v1/signup", sign_in("alice@clinic.test"), "10.0.0.1", "address 10.0.0.1",
       false, 0us},
      {"a branch's booking page, by slug",
       "/rest/v1/rpc/get_clinic_booking_info",
       {{"p_slug", "smile-a1"}},
       "10.0.0.9",
       "public pages " + clinics_["A"],
       true,
       5ms},
      {"busy slots, by clinic id",
       "/rest/v1/rpc/get_public_busy_slots",
       {{"p_clinic_id", clinics_["B"]}, {"p_date", "2027-01-04"}},
       "10.0.0.9",
       "public pages " + clinics_["B"],
       true,
       5ms},
      {"a consent link",
       "/rest/v1/rpc/get_consent_link",
       {{"p_token", std::string(32, 'b')}},
       "10.0.0.9",
       "public pages " + clinics_["B"],
       true,
       5ms},
      {"a booking, a write, apart from the page's look-ups", "/rest/v1/rpc/create_public_booking",
       booking, "10.0.0.9", "public page writes " + clinics_["B"], true, 0us},
      {"a booking without its patient's name",
       "/rest/v1/rpc/create_public_booking",
       {{"p_clinic_id", clinics_["B"]}, {"p_phone", "9876543210"}},
       "10.0.0.9",
       "address 10.0.0.9",
       false,
       0us},
      {"a coupon check without a code",
       "/rest/v1/rpc/check_privilege_coupon",
       {{"p_slug", "smile-a1"}},
       "10.0.0.9",
       "address 10.0.0.9",
       false,
       0us},
      {"a made-up token",
       "/rest/v1/rpc/get_consent_link",
       {{"p_token", std::string(32, 'c')}},
       "10.0.0.9",
       "address 10.0.0.9",
       false,
       0us},
      {"a procedure of no public page",
       "/rest/v1/rpc/clinic_role",
       {{"p_slug", "smile-a1"}},
       "10.0.0.9",
       "address 10.0.0.9",
       false,
       0us},
  };
  for (const auto& r : rows) {
    const auto got = share_of(r.target, r.body, r.from);
    EXPECT_EQ(got.group, r.group) << r.what;
    EXPECT_EQ(got.clinic, r.clinic) << r.what;
    EXPECT_EQ(got.cost, r.cost) << r.what;
  }
  EXPECT_EQ(share_of("/auth/v1/token?grant_type=password", sign_in("alice@clinic.test"), "10.0.0.1")
                .caller,
            "user " + users_["alice"]);
}

// An address's calls take places in a clinic's public pages up to its bound, quick look-ups
// and writes counted apart; past it they wait by the address, and another address's calls are
// still the clinic's.
TEST_F(request_share_test, AnAddressPastItsBoundOnPublicCallsCountsByItsAddress) {
  const json look_up = {{"p_slug", "smile-a1"}};
  const std::string pages = "public pages " + clinics_["A"];
  int of_clinic = 0;
  for (int i = 0; i < 200; ++i)
    of_clinic +=
        share_of("/rest/v1/rpc/get_clinic_booking_info", look_up, "10.0.0.7").group == pages;
  EXPECT_EQ(of_clinic, 120);
  EXPECT_EQ(share_of("/rest/v1/rpc/get_clinic_booking_info", look_up, "10.0.0.8").group, pages);

  const json redeem = {{"p_slug", "smile-a1"}, {"p_code", "NOPE-1"}, {"p_phone", "9876543210"}};
  const std::string writes = "public page writes " + clinics_["A"];
  int written = 0;
  for (int i = 0; i < 30; ++i)
    written += share_of("/rest/v1/rpc/redeem_privilege_coupon", redeem, "10.0.0.7").group == writes;
  EXPECT_EQ(written, 20);
  EXPECT_EQ(share_of("/rest/v1/rpc/redeem_privilege_coupon", redeem, "10.0.0.7").group,
            "address 10.0.0.7");
}

// A user's clinic is the one of their latest membership from their first request after it is
// written: one of no clinic is looked up every time, and a membership written moves a known one.
TEST_F(request_share_test, ANewMembershipCountsFromTheNextRequest) {
  users_["dave"] =
      raw("INSERT INTO users (email, password_hash) VALUES ('dave@clinic.test', 'x') RETURNING id");
  const auto none = share_of_user("dave");
  EXPECT_EQ(none.group, "user " + users_["dave"]);
  EXPECT_FALSE(none.clinic);
  member("dave", "B", true);
  const auto joined = share_of_user("dave");
  EXPECT_EQ(joined.group, "clinic " + clinics_["B"]);
  EXPECT_TRUE(joined.clinic);
  raw("DELETE FROM clinic_members WHERE user_id = ?", {users_["dave"]});
  member("dave", "A", true);
  EXPECT_EQ(share_of_user("dave").group, "clinic " + clinics_["A"]);
}

}  // namespace
}  // namespace veltrano::rest::testing
