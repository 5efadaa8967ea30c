/*
 * Tests checking and redeeming of coupons against a seeded database and a clock the tests can
 * move. A check answers rows holding a validity flag and a reason, while a redemption answers a
 * bare true or false and marks the coupon row, so the tests read the table back to see its effect.
 * The campaign and its coupons are seeded for each test after the base fixture is set up.
 * Redeeming depends on an earlier booking, so a test that expects it to succeed books first.
 */
#include "booking/coupon_procedures.h"

#include "booking/public_booking.h"
#include "booking/public_messages.h"
#include "booking_world.h"

namespace veltrano::booking::testing {
namespace {

class CouponProcedures : public booking_world {
 protected:
  void SetUp() override {
    booking_world::SetUp();
    env_.limits.coupon_checks_per_minute.count = 1000;  // the limits have their own tests
    // The end is in UTC: 18:29:59 plus 5:30 is 23:59:59 in India, so the campaign covers the whole
    // of 31 January there.
    campaign_ = insert("offer_campaigns", {"clinic_id", "name", "valid_until"},
                       {smile_, "Privilege Card", "2030-01-31T18:29:59.000Z"});
    // A null valid_until gives the coupon no end date of its own; the campaign's end still
    // applies.
    coupon("PC-ABCDE", store::value(), false);
    coupon("PC-USED1", store::value(), true);
    // This coupon's own date passes while the campaign is still live, so a refusal must come from
    // the coupon's row.
    coupon("PC-OLD12", "2030-01-05T18:29:59.000Z", false);
    coupon("NEW-XYZ12", store::value(), false);  // renamed from an earlier prefix
    coupon("A-DUP11", store::value(), false);
    coupon("B-DUP11", store::value(), false);
  }

  // Needs campaign_ to be set, so SetUp inserts the campaign first. The flag is stored as an
  // integer, 1 or 0.
  std::string coupon(const char* code, store::value valid_until, bool used) {
    return insert("privilege_coupons",
                  {"clinic_id", "campaign_id", "code", "valid_until", "is_used"},
                  {smile_, campaign_, code, std::move(valid_until), std::int64_t{used ? 1 : 0}});
  }

  // EXPECT_TRUE does not stop the test, so a failed call returns a null json here instead of
  // dereferencing an error result.
  json check(const std::string& slug, const std::string& code) {
    auto r = call(check_privilege_coupon, {{"p_slug", slug}, {"p_code", code}});
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : json();
  }

  // The default phone and address equal those of book(), so book() followed by redeem() looks like
  // one client. The spaces around the name are deliberate: a later test expects the stored name
  // without them.
  json redeem(const std::string& code, const std::string& phone = "9876543210",
              const std::string& address = "203.0.113.7") {
    auto r =
        call(redeem_privilege_coupon,
             {{"p_slug", "smile"}, {"p_code", code}, {"p_name", " Asha Rao "}, {"p_phone", phone}},
             address);
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : json();
  }

  void book(const std::string& phone = "9876543210", const std::string& address = "203.0.113.7") {
    auto r = call(create_public_booking,
                  {{"p_clinic_id", smile_},
                   {"p_name", "Asha Rao"},
                   {"p_phone", phone},
                   {"p_age", 30},
                   {"p_gender", nullptr},
                   {"p_date", "2030-01-08"},
                   {"p_time", "11:00"},
                   {"p_duration_minutes", 30},
                   {"p_notes", nullptr}},
                  address);
    // ASSERT_TRUE leaves just this helper; the calling test goes on after a failed booking.
    ASSERT_TRUE(r.ok()) << r.err().message;
  }

  std::string campaign_;
};

TEST_F(CouponProcedures, CheckJudgesTheTypedCode) {
  struct case_t {
    const char* slug;
    const char* code;
    json reason;  // null: valid
  };
  const std::vector<case_t> cases = {
      {"smile", "PC-ABCDE", nullptr},
      {"smile", "  pc-abcde ", nullptr},              // trimmed and upper-cased
      {"smile-north", "PC-ABCDE", nullptr},           // a branch uses its root's campaign
      {"smile", "OLD-XYZ12", nullptr},                // the part after the prefix still matches
      {"smile", "A-DUP11", nullptr},                  // an exact match wins over the suffix rule
      {"smile", "C-DUP11", message::code_not_found},  // two coupons share the suffix
      {"smile", "PC-NOPE1", message::code_not_found},
      {"smile", "ABCDE", message::code_not_found},  // no prefix: only exact matches
      {"smile", "PC-", message::code_not_found},
      {"smile", "", message::code_not_found},
      {"smile", "PC-USED1", message::code_used},
      {"smile", "PC-OLD12", message::code_expired},
  };
  for (const auto& c : cases) {
    // The flag follows from the reason: a null reason expects valid true, while code_used for
    // PC-USED1 expects valid false with that sentence.
    json want = json::array({{{"valid", c.reason.is_null()}, {"reason", c.reason}}});
    EXPECT_EQ(check(c.slug, c.code), want) << c.slug << " " << c.code;
  }
}

TEST_F(CouponProcedures, CheckWithoutALiveCampaignOrClinic) {
  // An unknown slug gives no row at all, which differs from a row that says the code is not valid.
  EXPECT_EQ(check("nobody", "PC-ABCDE"), json::array());
  now_ms_ = at("2030-02-01", 0);  // the campaign has run out
  EXPECT_EQ(check("smile", "PC-ABCDE"),
            json::array({{{"valid", false}, {"reason", message::no_offer}}}));
  // A number in place of text fails the call itself, so this goes through call() rather than
  // check(), which expects success.
  auto bad = call(check_privilege_coupon, {{"p_slug", "smile"}, {"p_code", 12345}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.err().code, "22P02");
}

TEST_F(CouponProcedures, ACouponIsRedeemedOnce) {
  book();
  EXPECT_EQ(redeem("pc-abcde"), true);
  // A second redemption answers false and is not an error, because redeem() also expects the call
  // to succeed.
  EXPECT_EQ(redeem("PC-ABCDE"), false);
  // The lower-case code was redeemed, yet the change is looked for on the stored upper-case row.
  auto row = select(
      "SELECT \"is_used\", \"used_by_name\", \"used_by_phone\", \"used_at\" FROM "
      "\"privilege_coupons\" WHERE \"code\" = 'PC-ABCDE'");
  ASSERT_EQ(row.data.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(row.data[0][0]), 1);
  EXPECT_EQ(rules::text_or_empty(row.data[0][1]), "Asha Rao");
  EXPECT_EQ(rules::text_or_empty(row.data[0][2]), "9876543210");
  EXPECT_EQ(rules::text_or_empty(row.data[0][3]), utc_timestamp_text(now_ms_));
  EXPECT_EQ(check("smile", "PC-ABCDE"),
            json::array({{{"valid", false}, {"reason", message::code_used}}}));
}

TEST_F(CouponProcedures, RedeemNeedsARecentBookingFromTheSameClient) {
  EXPECT_EQ(redeem("PC-ABCDE"), false);  // no booking yet
  book();
  EXPECT_EQ(redeem("PC-ABCDE", "9000000000"), false);                  // another phone
  EXPECT_EQ(redeem("PC-ABCDE", "9876543210", "198.51.100.1"), false);  // another client
  // The booking now matches in phone and address, so these two refusals come from the coupons: one
  // already used, one expired.
  EXPECT_EQ(redeem("PC-USED1"), false);
  EXPECT_EQ(redeem("PC-OLD12"), false);
  // Moves only the clock; the booking keeps its time and becomes 11 minutes old.
  now_ms_ += 11 * 60 * 1000;
  EXPECT_EQ(redeem("PC-ABCDE"), false);  // the booking is more than 10 minutes old
  // The one used row is the seeded PC-USED1, so none of the refused calls marked a coupon.
  EXPECT_EQ(count("SELECT count(*) FROM \"privilege_coupons\" WHERE \"is_used\" = 1"), 1);
}

}  // namespace
}  // namespace veltrano::booking::testing
