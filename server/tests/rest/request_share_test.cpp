#include "rest/request_share.h"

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
    raw("UPDATE clinics SET slug = 'smile-a1' WHERE id = ?", {clinics_["A1"]});
    raw("INSERT INTO consent_links (clinic_id, token) VALUES (?, ?)",
        {clinics_["B"], std::string(32, 'b')});
    auto noted = db_->write([&](store::connection& c) {
      return auth::remember_address(c, users_["alice"], "10.0.0.1", 1'800'000'000);
    });
    ASSERT_TRUE(noted.ok()) << noted.err().message;
  }

  http::share share_of(const std::string& target, const json& body, const std::string& from) {
    http::request req;
    req.method = "POST";
    auto q = target.find('?');
    req.path = target.substr(0, q);
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    req.body = body.dump();
    req.client_address = from;
    return request_share(*db_, *cat_, *verifier_)(req);
  }
};

TEST_F(request_share_test, CallsWithoutAClinicsTokenCountWhereTheyBelong) {
  const auto sign_in = [](const char* email) {
    return json{{"email", email}, {"password", "whatever"}};
  };
  const std::string a = "clinic " + clinics_["A"];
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
      {"a booking, a write",
       "/rest/v1/rpc/create_public_booking",
       {{"p_clinic_id", clinics_["B"]}},
       "10.0.0.9",
       "public pages " + clinics_["B"],
       true,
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

}  // namespace
}  // namespace veltrano::rest::testing
